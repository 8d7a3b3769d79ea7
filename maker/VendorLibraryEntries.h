/*
 * Keeps the signatures of both libraries as X-macro lists, so one edit reaches the function types
 * generated at the end and the exports that CommandEntries.cpp declares from the same list. A list
 * passes each parameter list in its own parentheses, which keeps the commas inside one macro
 * argument. The pretest lists are split by group and joined by QVX_PRETEST_ENTRIES, which leaves
 * out the second info-block forms, so a user that needs those must expand their list too. No state
 * lives here. The signatures must match the libraries exactly, because an address looked up by
 * name carries no type that could be checked.
 */
#pragma once
// The exported entries of the controller maker's two libraries, the pretest library
// ("HXPretestDll/HXPtest.so") and the command library ("QV5810RNDLL.so"), as the libraries'
// own header declares them. Every entry is a plain function exported under its name with a
// leading underscore ("_QvxPtestResetDrive"); results are 8-bit, nonzero on success, and values
// come back through the caller's buffers.
//
// Pretest entries that work on a drive take first the address of the caller's handle slot (one
// of the slots that _QvxNVMeOpenPCIeDrive filled) and last the caller's status table, whose
// bytes 0 and 1 tell why a call failed (maker/README.md). The calculation entries take no slot.
// Command-library entries take the library's drive index (the slot's position) first.
//
// Each list entry is X(Name, Result, (parameters)); a user defines X to declare, bind or
// export them.

#include <cstdint>

// A handle slot as the drive open fills it: 0 = no drive.
using QvxDriveHandle = uintptr_t;

// The handle slots of one drive open and its count byte.
inline constexpr int kQvxDriveHandleSlots = 20;

// Neither entry takes a handle slot or a status table, so the 8-bit result is the sole sign of
// failure and there are no reason bytes to read. The version entry gets its text buffer without a
// length, so the library cannot know how much room the caller has. An empty parameter list still
// needs its own parentheses, since X pastes it behind the result type: () gives the function type
// uint8_t (). The spelling, including QVX here against Qvx in most later lists, is part of the
// exported name, and a changed letter names another symbol.
#define QVX_PRETEST_INIT_ENTRIES(X)          \
  X(QVXInitHXPtestDll, uint8_t, ())          \
  X(QVXGetHXPtestDllVersion, uint8_t, (char* versionText, uint32_t kind))

// A sector count stands directly behind the buffer it follows, as in eraseBadBlockStatus,
// eraseSectors, totalBadBlockStatus, totalSectors. Setting and parameter tables come without a
// count, so their size is a fixed agreement with the library. The order of these two tables
// varies: QvxPtestTranAdj and QvxPtestDownloadIsp take parameterTable first, QvxPtestSetChCeMap
// and QvxPtestGenDiffAddrTable take driveSettingTable first. Both are plain byte pointers, so a
// swapped pair compiles without a message. The two count calculations mix units, sectors for the
// status buffer and countBytes for the result. They and QvxPtestGenBadBlockBitMap are the entries
// here that start without a slot.
#define QVX_PRETEST_STEP_ENTRIES(X)                                                                              \
  X(QvxPtestGetFlashId, uint8_t, (QvxDriveHandle * slot, uint8_t * flashIdBlock, uint32_t sectors, uint8_t * status)) \
  X(QvxPtestResetDrive, uint8_t, (QvxDriveHandle * slot, uint32_t mode, uint8_t * status))                           \
  X(QvxPtestReadDriveInfo, uint8_t, (QvxDriveHandle * slot, uint8_t * driveInfo, uint32_t sectors, uint8_t * status)) \
  X(QvxPtestCheckRunMode, uint8_t, (QvxDriveHandle * slot, uint8_t * runMode, uint8_t * status))                     \
  X(QvxPtestDownloadMpisp, uint8_t, (QvxDriveHandle * slot, uint8_t * image, uint32_t sectors, uint8_t * status))    \
  X(QvxPtestDumpSysBlock, uint8_t,                                                                               \
    (QvxDriveHandle * slot, uint8_t * systemInfo, uint8_t * infoBlockDump, uint8_t * ispBlockDump,                \
     uint8_t * sideBuffer, uint8_t * badInfoBlockDump, uint8_t * dumpFlags, uint8_t * status))                     \
  X(QvxPtestSramTest, uint8_t, (QvxDriveHandle * slot, uint8_t * status))                                          \
  X(QvxPtestFlashConnectivityTest, uint8_t,                                                                     \
    (QvxDriveHandle * slot, uint8_t * driveSettingTable, uint8_t * chCeMap, uint32_t sectors, uint8_t * status))  \
  X(QvxPtestSetChCeMap, uint8_t,                                                                                \
    (QvxDriveHandle * slot, uint8_t * driveSettingTable, uint8_t * chCeMap, uint8_t * parameterTable,             \
     uint8_t * status))                                                                                          \
  X(QvxPtestTranDriveSettingTableToParamTable, uint8_t,                                                         \
    (QvxDriveHandle * slot, uint8_t * driveSettingTable, uint8_t * parameterTable, uint8_t * status))             \
  X(QvxPtestSetCardMode, uint8_t, (QvxDriveHandle * slot, uint8_t * cardMode, uint32_t sectors, uint8_t * status))   \
  X(QvxPtestTranAdj, uint8_t,                                                                                   \
    (QvxDriveHandle * slot, uint8_t * adjustment, uint8_t * parameterTable, uint8_t * driveSettingTable,          \
     uint8_t * status))                                                                                          \
  X(QVXPtestProgramDummyAll, uint8_t, (QvxDriveHandle * slot, uint8_t * parameterTable, uint8_t * status))          \
  X(QvxPtestScanOrgBadBlock, uint8_t,                                                                           \
    (QvxDriveHandle * slot, uint8_t * orgBadBlockStatus, uint32_t sectors, uint8_t * driveSettingTable,           \
     uint8_t * status))                                                                                          \
  X(QvxPtestScanEraseBadBlock, uint8_t,                                                                         \
    (QvxDriveHandle * slot, uint8_t * eraseBadBlockStatus, uint32_t eraseSectors, uint8_t * totalBadBlockStatus,  \
     uint32_t totalSectors, uint8_t * driveSettingTable, uint8_t * status))                                      \
  X(QvxPtestGenBadBlockBitMap, uint8_t,                                                                         \
    (uint8_t * parameterTable, uint8_t * orgStatus, uint32_t orgSectors, uint8_t * eraseStatus,                   \
     uint32_t eraseSectors, uint8_t * programStatus, uint32_t programSectors, uint8_t * totalStatus,             \
     uint32_t totalSectors, uint8_t * bitmap, uint32_t bitmapSectors, uint8_t * status))                         \
  X(QvxPtestCalBadBlockCnt, uint8_t,                                                                            \
    (uint8_t * badBlockStatus, uint32_t sectors, uint8_t * countInfo, uint32_t countBytes, uint8_t * status))      \
  X(QvxPtestCalBadBlockCnt2, uint8_t,                                                                           \
    (uint8_t * driveSettingTable, uint8_t * parameterTable, uint8_t * badBlockStatus, uint32_t sectors,           \
     uint8_t * countInfo, uint32_t countBytes, uint8_t * status))                                                \
  X(QvxPtestCheckRDTReport, uint8_t,                                                                            \
    (QvxDriveHandle * slot, uint8_t * rdtResult, uint8_t * totalBadBlockStatus, uint8_t * parameterTable,         \
     uint8_t * seedTable, uint8_t * status))                                                                     \
  X(QvxPtestSetSystemBlockAndBoundaryBlock, uint8_t,                                                            \
    (QvxDriveHandle * slot, uint8_t * driveSettingTable, uint8_t * parameterTable, uint8_t * totalBadBlockStatus, \
     uint32_t sectors, uint8_t * status))                                                                        \
  X(QvxPtestGenDiffAddrTable, uint8_t,                                                                          \
    (QvxDriveHandle * slot, uint8_t * driveSettingTable, uint8_t * parameterTable, uint8_t * totalBadBlockStatus, \
     uint8_t * bitmap, uint8_t * diffFullAddrTable, uint8_t * totalDiffAddrTable, uint8_t * status))              \
  X(QvxPtestSetDiskCapacity, uint8_t,                                                                           \
    (QvxDriveHandle * slot, uint8_t * driveSettingTable, uint8_t * parameterTable, uint8_t * bitmap,              \
     uint32_t bitmapSectors, uint8_t * status))                                                                  \
  X(QvxPtestSaveInfoBlock, uint8_t,                                                                             \
    (QvxDriveHandle * slot, uint8_t * dataType, uint8_t * infoBlock, uint32_t infoSectors,                        \
     uint8_t * parameterTable, uint8_t * status))                                                                \
  X(QvxPtestSaveInfoBlockOnly, uint8_t,                                                                         \
    (QvxDriveHandle * slot, uint8_t * infoBlock, uint32_t sectors, uint8_t * driveInfo, uint8_t * status))         \
  X(QvxPtestDownloadIsp, uint8_t,                                                                               \
    (QvxDriveHandle * slot, uint8_t * image, uint32_t sectors, uint8_t * parameterTable,                          \
     uint8_t * driveSettingTable, uint8_t * status))                                                             \
  X(QvxPtestCompareInfoCheckSum, uint8_t,                                                                       \
    (QvxDriveHandle * slot, uint8_t * parameterTable, uint8_t * infoBlock, uint32_t infoSectors,                  \
     uint8_t * status))                                                                                          \
  X(QvxPtestWriteMpInfo, uint8_t,                                                                               \
    (QvxDriveHandle * slot, uint8_t * mpInfo, uint32_t sectors, uint8_t * parameterTable, uint8_t * status))       \
  X(QvxPtestChkGPIOSetting, uint8_t,                                                                            \
    (QvxDriveHandle * slot, uint8_t * driveSettingTable, uint8_t * gpio, uint32_t sectors, uint8_t * status))      \
  X(QvxPtestTranRTC, uint8_t, (QvxDriveHandle * slot, uint8_t * parameterTable, uint8_t * status))                   \
  X(QvxPtestSetPMIC, uint8_t,                                                                                   \
    (QvxDriveHandle * slot, uint8_t * parameterTable, uint8_t * i2cTable, uint8_t * status))                      \
  X(QvxPtestReadRomVersion, uint8_t,                                                                            \
    (QvxDriveHandle * slot, uint8_t * romVersion, uint32_t sectors, uint8_t * romFlags, uint8_t * status))         \
  X(QvxDataInVendorCmdReadPhysicalPageForRDT, uint8_t,                                                          \
    (QvxDriveHandle * slot, uint8_t * page, uint32_t sectors, uint32_t block, uint32_t pageNumber,                \
     uint32_t readMode, uint8_t * status))                                                                       \
  X(QvxPtestRefRTLastBad, uint8_t,                                                                              \
    (QvxDriveHandle * slot, uint8_t * dumpFlags, uint8_t * badInfoBlockDump, uint8_t * systemInfo,                \
     uint8_t * infoBlockDump, uint8_t * driveSettingTable, uint8_t * totalBadBlockStatus, uint8_t * status))      \
  X(QVXPtestShallowEraseFix, uint8_t,                                                                           \
    (QvxDriveHandle * slot, uint8_t * shallowEraseMap, uint8_t * parameterTable, uint8_t * status))               \
  X(QvxPtestChkProgTime, uint8_t,                                                                               \
    (QvxDriveHandle * slot, uint8_t * programTimes, uint32_t sectors, uint8_t * parameterTable, uint8_t * status)) \
  X(QvxPtestDistinguishGrade, uint8_t,                                                                          \
    (QvxDriveHandle * slot, uint8_t * grade, uint32_t sectors, uint8_t * parameterTable, uint8_t * status))        \
  X(QvxPtestRomCodeTag, uint8_t,                                                                                \
    (QvxDriveHandle * slot, uint8_t * romFlags, uint8_t * parameterTable, uint8_t * status))

// The two info-block calculations, in the form the station calls them without the Halvard2
// layout.
#define QVX_PRETEST_INFO_BLOCK_ENTRIES(X)                                                                        \
  X(QvxPtestCalculateInfoBlockBufSize, uint8_t,                                                                 \
    (uint32_t * infoSectors, uint16_t * dataTypeBytes, uint8_t * parameterTable, uint8_t * infoBuffer,            \
     uint32_t bootIspBytes, uint32_t a, uint32_t seedBytes, uint32_t orgSectors, uint32_t eraseSectors,          \
     uint32_t programSectors, uint32_t totalSectors, uint32_t bitmapSectors, uint32_t diffAddrBytes,            \
     uint32_t infoDataBytes, uint32_t rdtSectors, uint32_t core0Sectors, uint32_t core1Sectors, uint8_t * status)) \
  X(QvxPtestGenInfoBlockBuf, uint8_t,                                                                           \
    (uint8_t * dataType, uint8_t * infoBuffer, uint8_t * infoBlock, uint32_t infoSectors, uint8_t * bootIsp,      \
     uint32_t bootIspBytes, uint8_t * parameterTable, uint32_t a, uint8_t * seed, uint32_t seedBytes,            \
     uint8_t * orgStatus, uint32_t orgSectors, uint8_t * eraseStatus, uint32_t eraseSectors,                     \
     uint8_t * programStatus, uint32_t programSectors, uint8_t * totalStatus, uint32_t totalSectors,             \
     uint8_t * bitmap, uint32_t bitmapSectors, uint8_t * totalDiffAddrTable, uint32_t diffAddrBytes,             \
     uint8_t * infoData, uint32_t infoDataBytes, uint8_t * rdtResult, uint32_t rdtSectors, uint8_t * isp,        \
     uint32_t ispSectors, uint8_t * status))

// The second form of the two info-block entries that the station binds under a second name:
// one (size) and two (buffer) more arguments, for the Halvard2 layout.
#define QVX_PRETEST_INFO_BLOCK2_ENTRIES(X)                                                                       \
  X(QvxPtestCalculateInfoBlockBufSize2, uint8_t,                                                                \
    (uint32_t * infoSectors, uint16_t * dataTypeBytes, uint8_t * parameterTable, uint8_t * infoBuffer,            \
     uint32_t bootIspBytes, uint32_t a, uint32_t seedBytes, uint32_t orgSectors, uint32_t eraseSectors,          \
     uint32_t programSectors, uint32_t totalSectors, uint32_t bitmapSectors, uint32_t diffAddrBytes,            \
     uint32_t infoDataBytes, uint32_t badBlockListBytes, uint32_t rdtSectors, uint32_t core0Sectors,             \
     uint32_t core1Sectors, uint8_t * status))                                                                   \
  X(QvxPtestGenInfoBlockBuf2, uint8_t,                                                                          \
    (uint8_t * dataType, uint8_t * infoBuffer, uint8_t * infoBlock, uint32_t infoSectors, uint8_t * bootIsp,      \
     uint32_t bootIspBytes, uint8_t * parameterTable, uint32_t a, uint8_t * seed, uint32_t seedBytes,            \
     uint8_t * orgStatus, uint32_t orgSectors, uint8_t * eraseStatus, uint32_t eraseSectors,                     \
     uint8_t * programStatus, uint32_t programSectors, uint8_t * totalStatus, uint32_t totalSectors,             \
     uint8_t * bitmap, uint32_t bitmapSectors, uint8_t * totalDiffAddrTable, uint32_t diffAddrBytes,             \
     uint8_t * infoData, uint32_t infoDataBytes, uint8_t * badBlockList, uint32_t badBlockListBytes,             \
     uint8_t * rdtResult, uint32_t rdtSectors, uint8_t * isp, uint32_t ispSectors, uint8_t * status))

// The open entry takes the start of the slot array, while the drive entries take the address of
// one slot in it, so the array must stay in place while its drives are used. Close takes no slot
// and so cannot name a single drive. Format, WriteLba and ReadLba have no status table, and their
// result byte is all a caller learns. The two Lba entries end in timeoutMs where ReadSector and
// WriteSector end in the status pointer, and a literal 0 would compile for either. The first
// sector is 32 bits wide, which reaches 2 TiB if a sector has 512 bytes.
#define QVX_PRETEST_NVME_ENTRIES(X)                                                                              \
  X(QvxNVMeOpenPCIeDrive, uint8_t, (QvxDriveHandle * slots, uint8_t * count, uint8_t * status))                   \
  X(QvxNVMeClosePCIeDrive, uint8_t, (uint8_t * status))                                                           \
  X(QvxNVMePassThrough, uint8_t,                                                                                \
    (QvxDriveHandle * slot, uint8_t * buffer, uint32_t sectors, uint32_t opcode, uint32_t subCommand,             \
     uint32_t cdw13, uint32_t cdw14, uint32_t cdw15, uint8_t * status))                                          \
  X(QvxNVMeReadSector, uint8_t,                                                                                 \
    (QvxDriveHandle * slot, uint8_t * buffer, uint32_t firstSector, uint32_t sectors, uint8_t * status))           \
  X(QvxNVMeWriteSector, uint8_t,                                                                                \
    (QvxDriveHandle * slot, uint8_t * buffer, uint32_t firstSector, uint32_t sectors, uint8_t * status))           \
  X(QvxNVMeIdentifyDevice, uint8_t,                                                                             \
    (QvxDriveHandle * slot, uint8_t * buffer, uint32_t sectors, uint32_t nsid, uint32_t controller,              \
     uint8_t * status))                                                                                          \
  X(QvxNVMeStopDevDriver, uint8_t, (QvxDriveHandle * slot, uint8_t * status))                                     \
  X(QvxNVMeRecoveryDevDriver, uint8_t, (QvxDriveHandle * slot, uint8_t * status))                                 \
  X(QvxNVMeFormat, uint8_t, (QvxDriveHandle * slot))                                                              \
  X(QvxNVMeWriteLba, uint8_t,                                                                                   \
    (QvxDriveHandle * slot, uint8_t * buffer, uint32_t firstSector, uint32_t sectors, uint32_t timeoutMs))         \
  X(QvxNVMeReadLba, uint8_t,                                                                                    \
    (QvxDriveHandle * slot, uint8_t * buffer, uint32_t firstSector, uint32_t sectors, uint32_t timeoutMs))

// The common order is slot, buffer, its sector count, the operands of the command, then status.
// Operands and count are all uint32_t, so exchanging sectors and address in the RAM read compiles
// and asks for a wrong amount at a wrong place. The flash id and drive info entries have the same
// function type as QvxPtestGetFlashId and QvxPtestReadDriveInfo, so the compiler does not notice a
// pointer bound to the wrong one of them. The connectivity test differs from its QvxPtest
// namesake: it has no driveSettingTable before chCeMap, and the two types cannot stand in for each
// other.
#define QVX_PRETEST_DATA_IN_ENTRIES(X)                                                                           \
  X(QvxDataInVendorCmdReadFlashId, uint8_t,                                                                     \
    (QvxDriveHandle * slot, uint8_t * flashIdBlock, uint32_t sectors, uint8_t * status))                          \
  X(QvxDataInVendorCmdReadRam, uint8_t,                                                                         \
    (QvxDriveHandle * slot, uint8_t * buffer, uint32_t sectors, uint32_t address, uint8_t * status))               \
  X(QvxDataInVendorCmdFlashConnectivityTest, uint8_t,                                                           \
    (QvxDriveHandle * slot, uint8_t * chCeMap, uint32_t sectors, uint8_t * status))                               \
  X(QvxDataInVendorCmdReadPhysicalPage, uint8_t,                                                                \
    (QvxDriveHandle * slot, uint8_t * page, uint32_t sectors, uint32_t block, uint32_t pageNumber,                \
     uint32_t readMode, uint8_t * status))                                                                       \
  X(QvxDataInVendorCmdReadDriveInfo, uint8_t,                                                                   \
    (QvxDriveHandle * slot, uint8_t * driveInfo, uint32_t sectors, uint8_t * status))                             \
  X(QvxDataInVendorCmdReadGlobEraseCnt, uint8_t,                                                                \
    (QvxDriveHandle * slot, uint8_t * eraseCounts, uint32_t sectors, uint8_t * status))

// These signatures mirror the data-in list: the RAM write has the same function type as the RAM
// read, and the physical page write the same as the page read. DownloadFirmware and ProgSpiRom
// also share one type. A pointer bound to the wrong name therefore compiles and shows itself only
// on the drive, so the name is the thing to check when binding. The buffers are pointers to
// non-const bytes, even where they hold an image to send, so a caller with a const image needs a
// writable copy or a cast. Sizes are whole sectors, so an image of odd length must be padded
// first.
#define QVX_PRETEST_DATA_OUT_ENTRIES(X)                                                                          \
  X(QvxDataOutVendorCmdDownloadFirmware, uint8_t,                                                               \
    (QvxDriveHandle * slot, uint8_t * image, uint32_t sectors, uint8_t * status))                                 \
  X(QvxDataOutVendorCmdWriteRam, uint8_t,                                                                       \
    (QvxDriveHandle * slot, uint8_t * buffer, uint32_t sectors, uint32_t address, uint8_t * status))               \
  X(QvxDataOutVendorCmdWritePhysicalPage, uint8_t,                                                              \
    (QvxDriveHandle * slot, uint8_t * page, uint32_t sectors, uint32_t block, uint32_t pageNumber,                \
     uint32_t writeMode, uint8_t * status))                                                                      \
  X(QvxDataOutVendorCmdProgSpiRom, uint8_t,                                                                     \
    (QvxDriveHandle * slot, uint8_t * image, uint32_t sectors, uint8_t * status))

// No buffer and no sector count appear here, so the operands themselves carry the whole request.
// The erase entry takes six uint32_t values in a row, and the one named a comes after b, c and d,
// not before them. The names are dropped from the function type, which leaves position as the only
// guide: a call written in alphabetical order compiles and passes a in the place of b. The CPU
// reset has the same type as QvxPtestSramTest and the driver stop and recovery entries, so a wrong
// binding among them goes unnoticed by the compiler.
#define QVX_PRETEST_NON_DATA_ENTRIES(X)                                                                          \
  X(QvxNonDataVendorCmdErasePhysicalBlock, uint8_t,                                                             \
    (QvxDriveHandle * slot, uint32_t block, uint32_t b, uint32_t c, uint32_t d, uint32_t a, uint32_t eraseMode,   \
     uint8_t * status))                                                                                          \
  X(QvxNonDataVendorCmdResetCpu, uint8_t, (QvxDriveHandle * slot, uint8_t * status))

// Every entry of the pretest library under its exported name (the two second forms are bound
// from the first forms' names; the library takes the one of its layout).
#define QVX_PRETEST_ENTRIES(X)      \
  QVX_PRETEST_INIT_ENTRIES(X)       \
  QVX_PRETEST_STEP_ENTRIES(X)       \
  QVX_PRETEST_INFO_BLOCK_ENTRIES(X) \
  QVX_PRETEST_NVME_ENTRIES(X)       \
  QVX_PRETEST_DATA_IN_ENTRIES(X)    \
  QVX_PRETEST_DATA_OUT_ENTRIES(X)   \
  QVX_PRETEST_NON_DATA_ENTRIES(X)

// The command library. _NVMePassThruVendorIOCTL answers 0 on success and -1 on failure.
#define QVX_COMMAND_ENTRIES(X)                                                                                   \
  X(NVMePassThruVendor, uint8_t,                                                                                \
    (uint32_t index, uint8_t * command, uint8_t * buffer, uint32_t length, uint32_t direction))                   \
  X(NVMePassThruVendorIOCTL, int32_t, (uint32_t index, void* value, uint32_t length, uint32_t controlCode))        \
  X(SetDeviceTimeOutNVMe, uint8_t, (uint32_t index, uint32_t seconds))                                            \
  X(SCSICDBPassThru, uint8_t,                                                                                   \
    (uint32_t index, uint8_t * cdb, uint32_t cdbLength, uint8_t * buffer, uint32_t length, uint32_t direction))   \
  X(GetPhysicalId, uint8_t, (uint32_t index))

// The function type of each entry: QvxPtestResetDrive_t and so on.
#define QVX_DECLARE_ENTRY_TYPE(Name, Result, Parameters) using Name##_t = Result Parameters;
// Each line becomes an alias of a function type, not of a pointer, so a bound address is held as
// QvxPtestSramTest_t*. The second info-block forms need their own expansion because the joined
// list omits them. Their extra arguments sit in the middle: argument 15 of the size entry is
// rdtSectors in the first form and badBlockListBytes in the second, so calling one form through
// the other's type shifts everything behind it. The second buffer entry is the longest with 31
// arguments, which still fits the 32 that a MakerCallRecord holds. A name listed twice with
// different signatures fails to compile here.
QVX_PRETEST_ENTRIES(QVX_DECLARE_ENTRY_TYPE)
QVX_PRETEST_INFO_BLOCK2_ENTRIES(QVX_DECLARE_ENTRY_TYPE)
QVX_COMMAND_ENTRIES(QVX_DECLARE_ENTRY_TYPE)
#undef QVX_DECLARE_ENTRY_TYPE
