// The pretest library's step entries on a drive. Entries whose work is the library's own (the
// parameter and drive-setting tables it keeps in the caller's buffers) only check that the drive
// answers; the flash-level work goes to the controller through its vendor commands.

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "maker/common/MakerExport.h"
#include "maker/common/VendorSubCommands.h"
#include "maker/pretest/PretestDrives.h"

QVX_PRETEST_STEP_ENTRIES(MAKER_DECLARE_EXPORT)

using namespace maker;

namespace {
// The work of an entry that needs no more of the drive than an answer.
std::function<bool(SlotDrive&)> AnswersOnly(uint8_t* status) {
  // `status` is captured by value because the returned function outlives this call; a reference
  // would point to a parameter that is gone by the time the frame runs the work.
  return [status](SlotDrive& drive) { return drive.Answers(status); };
}

constexpr char kRomVersionText[] = "QV5813 ROM A2";
// 160 KiB, or 320 sectors of 512 bytes.
constexpr size_t kRdtResultBlockBytes = 163840;
constexpr uint8_t kRdtErrorNoBlock = 2;
// What the system-block dump reads of the drive's info block, and the caller's dump buffer.
constexpr size_t kDumpedInfoBlockBytes = 256 * 1024;
// The size that the caller's dump buffer must have. The drive's info block fills only the first
// 256 KiB; the rest matters because the RDT result may be placed anywhere up to this end.
constexpr size_t kInfoBlockDumpBytes = 4 * 1024 * 1024;
// The drive information's bytes that place the RDT result in the info block: page size in
// sectors x page.
constexpr size_t kDriveInfoPageSectors = 67, kDriveInfoRdtPage = 191;

// Judges by the first sector alone: erased NAND flash reads as FFh, so one other byte among the
// first 512 is enough to count the result as present. The block must hold at least one sector.
bool ErasedRdtResult(const uint8_t* block) {
  return std::all_of(block, block + kSectorBytes, [](uint8_t b) { return b == 0xFF; });
}

// The RDT result that the RDT firmware left on the flash stands in the drive's info block at the
// page that the drive information names; nothing when the flash keeps none or it would reach
// past the dump. `placed` tells whether it was put there.
bool PlaceRdtResultInDump(SlotDrive& drive, uint8_t* infoBlockDump, bool& placed, uint8_t* status) {
  // Both reads go to buffers of this function, so a failure of either leaves the caller's dump and
  // `placed` as they were.
  std::vector<uint8_t> driveInfo(kDriveInfoBytes), result(kRdtResultBlockBytes);
  if (!drive.Read(kSubDriveInfo, driveInfo.data(), driveInfo.size(), status) ||
      !drive.Read(kSubRdtReport, result.data(), result.size(), status)) {
    return false;
  }
  // The page size in sectors times the page number gives a sector offset, and the last factor
  // turns it into bytes: 32 sectors x page 10 x 512 = 163840. Both factors are single bytes, so
  // the product stays below 34 million and can't overflow, yet it can exceed the 4 MiB dump, which
  // the next line checks.
  const size_t offset = size_t{driveInfo[kDriveInfoPageSectors]} * driveInfo[kDriveInfoRdtPage] * kSectorBytes;
  // The whole result has to fit, not only its start. The highest offset that passes is 4194304 -
  // 163840 = 4030464: with pages of 32 sectors, page 246 still fits and page 247 doesn't.
  placed = !ErasedRdtResult(result.data()) && offset + result.size() <= kInfoBlockDumpBytes;
  if (placed) std::copy(result.begin(), result.end(), infoBlockDump + offset);
  // Success means that both reads worked. A result that is erased or wouldn't fit is no error;
  // `placed` is false then.
  return true;
}

// Common path of the two info-block save entries. The length is remembered only after the write
// succeeded, so a failed save leaves the previous infoSectors in place.
bool SaveInfoBlock(SlotDrive& drive, const uint8_t* infoBlock, uint32_t sectors, uint8_t* status) {
  if (!drive.Write(kSubSaveInfoBlock, infoBlock, SectorBytes(sectors), status)) return false;
  drive.State().infoSectors = sectors;
  return true;
}
}  // namespace

// Fills the caller's buffer with the same block that QvxPtestCheckRunMode reads for its one byte.
uint8_t QvxPtestGetFlashId(QvxDriveHandle* slot, uint8_t* flashIdBlock, uint32_t sectors, uint8_t* status) {
  return OnDrive(
      "QvxPtestGetFlashId", slot, status,
      [&](SlotDrive& drive) { return drive.Read(kSubReadFlashId, flashIdBlock, SectorBytes(sectors), status); }, slot,
      flashIdBlock, sectors, status);
}

// `mode` is recorded but not sent: each value leads to the same CPU reset command.
uint8_t QvxPtestResetDrive(QvxDriveHandle* slot, uint32_t mode, uint8_t* status) {
  return OnDrive(
      "QvxPtestResetDrive", slot, status, [&](SlotDrive& drive) { return drive.NoData(kSubResetCpu, status); }, slot,
      mode, status);
}

uint8_t QvxPtestReadDriveInfo(QvxDriveHandle* slot, uint8_t* driveInfo, uint32_t sectors, uint8_t* status) {
  return OnDrive(
      "QvxPtestReadDriveInfo", slot, status,
      [&](SlotDrive& drive) { return drive.Read(kSubDriveInfo, driveInfo, SectorBytes(sectors), status); }, slot,
      driveInfo, sectors, status);
}

// The run mode stands at byte 4 of the flash-ID block.
uint8_t QvxPtestCheckRunMode(QvxDriveHandle* slot, uint8_t* runMode, uint8_t* status) {
  return OnDrive(
      "QvxPtestCheckRunMode", slot, status,
      [&](SlotDrive& drive) {
        if (!runMode) {
          SetStatus(status, kStatusBadArgument, 0);
          return false;
        }
        // The whole block is read into a local buffer because the caller supplies room for one
        // byte only.
        std::vector<uint8_t> block(kFlashIdBlockBytes);
        // On failure both the caller's byte and the kept run mode stay as they were; on success
        // the two get the same value.
        if (!drive.Read(kSubReadFlashId, block.data(), block.size(), status)) return false;
        *runMode = drive.State().runMode = block[kFlashIdRunModeByte];
        return true;
      },
      slot, runMode, status);
}

// Two commands in a fixed order: && stops at the first failure, so no image is sent after a failed
// return to the ROM, and the status is that of the command that failed. The run mode kept in
// SlotState isn't updated here; it holds the earlier reading until QvxPtestCheckRunMode runs
// again.
uint8_t QvxPtestDownloadMpisp(QvxDriveHandle* slot, uint8_t* image, uint32_t sectors, uint8_t* status) {
  return OnDrive(
      "QvxPtestDownloadMpisp", slot, status,
      [&](SlotDrive& drive) {
        // Whatever firmware runs, the controller goes back to its ROM, which takes the download.
        return drive.NoData(kSubForceRom, status, kForceRomNow) &&
               drive.Write(kSubCodeDownload, image, SectorBytes(sectors), status);
      },
      slot, image, sectors, status);
}

// The drive's saved info block (its first kDumpedInfoBlockBytes) with the drive's RDT result in
// it into the info-block dump; dump flags bit 0 tells that the drive keeps one.
uint8_t QvxPtestDumpSysBlock(QvxDriveHandle* slot, uint8_t* systemInfo, uint8_t* infoBlockDump, uint8_t* ispBlockDump,
                             uint8_t* sideBuffer, uint8_t* badInfoBlockDump, uint8_t* dumpFlags, uint8_t* status) {
  return OnDrive(
      "QvxPtestDumpSysBlock", slot, status,
      [&](SlotDrive& drive) {
        // Only these two buffers are used; the other four are recorded and left alone.
        // `infoBlockDump` must have room for the full 4 MiB, since the RDT result may be copied
        // far beyond the part read from the drive.
        if (!infoBlockDump || !dumpFlags) {
          SetStatus(status, kStatusBadArgument, 0);
          return false;
        }
        bool rdtResultPlaced = false;
        // The order matters: the info block comes first and the RDT result is laid over it. The
        // other way round, a result at offset 163840 would lose its first 98304 bytes to the
        // 262144 bytes of the info block.
        if (!drive.Read(kSubReadInfoBlock, infoBlockDump, kDumpedInfoBlockBytes, status) ||
            !PlaceRdtResultInDump(drive, infoBlockDump, rdtResultPlaced, status)) {
          return false;
        }
        // The scan covers just the first 256 KiB, so `rdtResultPlaced` has to count on its own: a
        // result at 1 MiB would otherwise be overlooked when the saved block is all zeros. The
        // flags are written only on this path; after a failure the caller's byte is unchanged.
        const bool kept = rdtResultPlaced || std::any_of(infoBlockDump, infoBlockDump + kDumpedInfoBlockBytes,
                                                         [](uint8_t b) { return b != 0; });
        *dumpFlags = kept ? 0x01 : 0x00;
        return true;
      },
      slot, systemInfo, infoBlockDump, ispBlockDump, sideBuffer, badInfoBlockDump, dumpFlags, status);
}

uint8_t QvxPtestSramTest(QvxDriveHandle* slot, uint8_t* status) {
  return OnDrive(
      "QvxPtestSramTest", slot, status, [&](SlotDrive& drive) { return drive.NoData(kSubSramTest, status); }, slot,
      status);
}

// The answer goes to `chCeMap`; the drive-setting table is recorded and not changed by it.
uint8_t QvxPtestFlashConnectivityTest(QvxDriveHandle* slot, uint8_t* driveSettingTable, uint8_t* chCeMap,
                                      uint32_t sectors, uint8_t* status) {
  return OnDrive(
      "QvxPtestFlashConnectivityTest", slot, status,
      [&](SlotDrive& drive) { return drive.Read(kSubConnectivity, chCeMap, SectorBytes(sectors), status); }, slot,
      driveSettingTable, chCeMap, sectors, status);
}

// None of the three tables is read or changed here. As in the other AnswersOnly entries, they
// appear only among the recorded arguments, and success tells no more than that the drive
// answered.
uint8_t QvxPtestSetChCeMap(QvxDriveHandle* slot, uint8_t* driveSettingTable, uint8_t* chCeMap,
                           uint8_t* parameterTable, uint8_t* status) {
  return OnDrive("QvxPtestSetChCeMap", slot, status, AnswersOnly(status), slot, driveSettingTable, chCeMap,
                 parameterTable, status);
}

uint8_t QvxPtestTranDriveSettingTableToParamTable(QvxDriveHandle* slot, uint8_t* driveSettingTable,
                                                  uint8_t* parameterTable, uint8_t* status) {
  return OnDrive("QvxPtestTranDriveSettingTableToParamTable", slot, status, AnswersOnly(status), slot,
                 driveSettingTable, parameterTable, status);
}

uint8_t QvxPtestSetCardMode(QvxDriveHandle* slot, uint8_t* cardMode, uint32_t sectors, uint8_t* status) {
  return OnDrive("QvxPtestSetCardMode", slot, status, AnswersOnly(status), slot, cardMode, sectors, status);
}

uint8_t QvxPtestTranAdj(QvxDriveHandle* slot, uint8_t* adjustment, uint8_t* parameterTable,
                        uint8_t* driveSettingTable, uint8_t* status) {
  return OnDrive("QvxPtestTranAdj", slot, status, AnswersOnly(status), slot, adjustment, parameterTable,
                 driveSettingTable, status);
}

uint8_t QVXPtestProgramDummyAll(QvxDriveHandle* slot, uint8_t* parameterTable, uint8_t* status) {
  return OnDrive("QVXPtestProgramDummyAll", slot, status, AnswersOnly(status), slot, parameterTable, status);
}

// The scans answer one bit per flash block (bit b of byte b / 8), set for a bad block.
uint8_t QvxPtestScanOrgBadBlock(QvxDriveHandle* slot, uint8_t* orgBadBlockStatus, uint32_t sectors,
                                uint8_t* driveSettingTable, uint8_t* status) {
  return OnDrive(
      "QvxPtestScanOrgBadBlock", slot, status,
      [&](SlotDrive& drive) {
        // kScanOriginal travels in cdw13 and selects which scan the shared command answers. Block
        // 21 is bit 5 of byte 2, and one sector covers 4096 blocks, so `sectors` has to follow
        // from the flash's block count.
        return drive.Read(kSubScanBadBlocks, orgBadBlockStatus, SectorBytes(sectors), status, kScanOriginal);
      },
      slot, orgBadBlockStatus, sectors, driveSettingTable, status);
}

uint8_t QvxPtestScanEraseBadBlock(QvxDriveHandle* slot, uint8_t* eraseBadBlockStatus, uint32_t eraseSectors,
                                  uint8_t* totalBadBlockStatus, uint32_t totalSectors, uint8_t* driveSettingTable,
                                  uint8_t* status) {
  return OnDrive(
      "QvxPtestScanEraseBadBlock", slot, status,
      [&](SlotDrive& drive) {
        // Two scans, one buffer each. When the erase scan fails, the total isn't asked for; when
        // the total fails, the erase buffer has already been filled although the entry returns 0.
        return drive.Read(kSubScanBadBlocks, eraseBadBlockStatus, SectorBytes(eraseSectors), status, kScanErase) &&
               drive.Read(kSubScanBadBlocks, totalBadBlockStatus, SectorBytes(totalSectors), status, kScanTotal);
      },
      slot, eraseBadBlockStatus, eraseSectors, totalBadBlockStatus, totalSectors, driveSettingTable, status);
}

// The RDT result block as the RDT firmware left it on the flash. Erased pages where the block
// would stand mean the drive keeps none: the library's RDT error 2, "Cannot Find RDT Block".
uint8_t QvxPtestCheckRDTReport(QvxDriveHandle* slot, uint8_t* rdtResult, uint8_t* totalBadBlockStatus,
                               uint8_t* parameterTable, uint8_t* seedTable, uint8_t* status) {
  return OnDrive(
      "QvxPtestCheckRDTReport", slot, status,
      [&](SlotDrive& drive) {
        // The length is fixed and not passed in, so `rdtResult` must hold 163840 bytes.
        if (!drive.Read(kSubRdtReport, rdtResult, kRdtResultBlockBytes, status)) return false;
        // The read can succeed with nothing to report, so the content decides. The caller's buffer
        // then holds the erased pages although the entry returns 0.
        if (ErasedRdtResult(rdtResult)) {
          SetStatus(status, kStatusCheckFailed, kRdtErrorNoBlock);
          return false;
        }
        return true;
      },
      slot, rdtResult, totalBadBlockStatus, parameterTable, seedTable, status);
}

uint8_t QvxPtestSetSystemBlockAndBoundaryBlock(QvxDriveHandle* slot, uint8_t* driveSettingTable,
                                               uint8_t* parameterTable, uint8_t* totalBadBlockStatus, uint32_t sectors,
                                               uint8_t* status) {
  return OnDrive("QvxPtestSetSystemBlockAndBoundaryBlock", slot, status, AnswersOnly(status), slot, driveSettingTable,
                 parameterTable, totalBadBlockStatus, sectors, status);
}

uint8_t QvxPtestGenDiffAddrTable(QvxDriveHandle* slot, uint8_t* driveSettingTable, uint8_t* parameterTable,
                                 uint8_t* totalBadBlockStatus, uint8_t* bitmap, uint8_t* diffFullAddrTable,
                                 uint8_t* totalDiffAddrTable, uint8_t* status) {
  return OnDrive("QvxPtestGenDiffAddrTable", slot, status, AnswersOnly(status), slot, driveSettingTable,
                 parameterTable, totalBadBlockStatus, bitmap, diffFullAddrTable, totalDiffAddrTable, status);
}

uint8_t QvxPtestSetDiskCapacity(QvxDriveHandle* slot, uint8_t* driveSettingTable, uint8_t* parameterTable,
                                uint8_t* bitmap, uint32_t bitmapSectors, uint8_t* status) {
  return OnDrive("QvxPtestSetDiskCapacity", slot, status, AnswersOnly(status), slot, driveSettingTable,
                 parameterTable, bitmap, bitmapSectors, status);
}

// `dataType` and `parameterTable` are recorded only, so the drive gets the same command as from
// QvxPtestSaveInfoBlockOnly.
uint8_t QvxPtestSaveInfoBlock(QvxDriveHandle* slot, uint8_t* dataType, uint8_t* infoBlock, uint32_t infoSectors,
                              uint8_t* parameterTable, uint8_t* status) {
  return OnDrive(
      "QvxPtestSaveInfoBlock", slot, status,
      [&](SlotDrive& drive) { return SaveInfoBlock(drive, infoBlock, infoSectors, status); },
      slot, dataType, infoBlock, infoSectors, parameterTable, status);
}

uint8_t QvxPtestSaveInfoBlockOnly(QvxDriveHandle* slot, uint8_t* infoBlock, uint32_t sectors, uint8_t* driveInfo,
                                  uint8_t* status) {
  return OnDrive(
      "QvxPtestSaveInfoBlockOnly", slot, status,
      [&](SlotDrive& drive) { return SaveInfoBlock(drive, infoBlock, sectors, status); },
      slot, infoBlock, sectors, driveInfo, status);
}

uint8_t QvxPtestDownloadIsp(QvxDriveHandle* slot, uint8_t* image, uint32_t sectors, uint8_t* parameterTable,
                            uint8_t* driveSettingTable, uint8_t* status) {
  return OnDrive(
      "QvxPtestDownloadIsp", slot, status,
      [&](SlotDrive& drive) {
        // Unlike QvxPtestDownloadMpisp, this doesn't force the controller to its ROM first. The
        // length is kept only once the write has succeeded, so a failed download leaves the
        // previous ispSectors in place.
        if (!drive.Write(kSubDownloadIsp, image, SectorBytes(sectors), status)) return false;
        drive.State().ispSectors = sectors;
        return true;
      },
      slot, image, sectors, parameterTable, driveSettingTable, status);
}

// The info block as saved on the drive must equal the caller's.
uint8_t QvxPtestCompareInfoCheckSum(QvxDriveHandle* slot, uint8_t* parameterTable, uint8_t* infoBlock,
                                    uint32_t infoSectors, uint8_t* status) {
  return OnDrive(
      "QvxPtestCompareInfoCheckSum", slot, status,
      [&](SlotDrive& drive) {
        // No checksum is formed: the saved block is read back over the caller's length and
        // compared byte for byte. `infoBlock` must therefore hold that many sectors; saved data
        // beyond them isn't looked at.
        std::vector<uint8_t> saved(SectorBytes(infoSectors));
        // The null test comes first and keeps the read from being sent. Inside, only that case
        // sets a status, because a failed Read has already left its own, which would be
        // overwritten.
        if (!infoBlock || !drive.Read(kSubReadInfoBlock, saved.data(), saved.size(), status)) {
          if (!infoBlock) SetStatus(status, kStatusBadArgument, 0);
          return false;
        }
        if (std::equal(saved.begin(), saved.end(), infoBlock)) return true;
        SetStatus(status, kStatusCheckFailed, 0);
        return false;
      },
      slot, parameterTable, infoBlock, infoSectors, status);
}

uint8_t QvxPtestWriteMpInfo(QvxDriveHandle* slot, uint8_t* mpInfo, uint32_t sectors, uint8_t* parameterTable,
                            uint8_t* status) {
  return OnDrive(
      "QvxPtestWriteMpInfo", slot, status,
      [&](SlotDrive& drive) { return drive.Write(kSubWriteMpInfo, mpInfo, SectorBytes(sectors), status); }, slot, mpInfo,
      sectors, parameterTable, status);
}

uint8_t QvxPtestChkGPIOSetting(QvxDriveHandle* slot, uint8_t* driveSettingTable, uint8_t* gpio, uint32_t sectors,
                               uint8_t* status) {
  return OnDrive("QvxPtestChkGPIOSetting", slot, status, AnswersOnly(status), slot, driveSettingTable, gpio, sectors,
                 status);
}

uint8_t QvxPtestTranRTC(QvxDriveHandle* slot, uint8_t* parameterTable, uint8_t* status) {
  return OnDrive("QvxPtestTranRTC", slot, status, AnswersOnly(status), slot, parameterTable, status);
}

uint8_t QvxPtestSetPMIC(QvxDriveHandle* slot, uint8_t* parameterTable, uint8_t* i2cTable, uint8_t* status) {
  return OnDrive("QvxPtestSetPMIC", slot, status, AnswersOnly(status), slot, parameterTable, i2cTable, status);
}

// The ROM's version text into the buffer; no ROM flag is set.
uint8_t QvxPtestReadRomVersion(QvxDriveHandle* slot, uint8_t* romVersion, uint32_t sectors, uint8_t* romFlags,
                               uint8_t* status) {
  return OnDrive(
      "QvxPtestReadRomVersion", slot, status,
      [&](SlotDrive& drive) {
        // Asked first, so a drive that doesn't answer leaves both output buffers untouched.
        if (!drive.Answers(status)) return false;
        // One sector is enough for the 14 bytes of text and NUL, so any count above 0 makes the
        // copy fit; with 0 sectors no text is written. The buffer is cleared over its whole stated
        // length first, so that no old bytes follow the text.
        if (romVersion && sectors > 0) {
          std::memset(romVersion, 0, SectorBytes(sectors));
          std::memcpy(romVersion, kRomVersionText, sizeof kRomVersionText);
        }
        if (romFlags) *romFlags = 0;
        return true;
      },
      slot, romVersion, sectors, romFlags, status);
}

uint8_t QvxDataInVendorCmdReadPhysicalPageForRDT(QvxDriveHandle* slot, uint8_t* page, uint32_t sectors,
                                                 uint32_t block, uint32_t pageNumber, uint32_t readMode,
                                                 uint8_t* status) {
  return OnDrive(
      "QvxDataInVendorCmdReadPhysicalPageForRDT", slot, status,
      [&](SlotDrive& drive) {
        // The selector goes into the sub-command from bit 8 up. The address dword takes the block
        // in its low half and the page in its high half: block 5, page 3 gives 00030005h. The mask
        // keeps a block above FFFFh from spilling into the page, and `readMode` travels in cdw14.
        return drive.Read(kSubReadFlashPage | kStoredPageSelector << 8, page, SectorBytes(sectors), status,
                          (block & 0xFFFF) | pageNumber << 16, readMode);
      },
      slot, page, sectors, block, pageNumber, readMode, status);
}

uint8_t QvxPtestRefRTLastBad(QvxDriveHandle* slot, uint8_t* dumpFlags, uint8_t* badInfoBlockDump, uint8_t* systemInfo,
                             uint8_t* infoBlockDump, uint8_t* driveSettingTable, uint8_t* totalBadBlockStatus,
                             uint8_t* status) {
  return OnDrive("QvxPtestRefRTLastBad", slot, status, AnswersOnly(status), slot, dumpFlags, badInfoBlockDump,
                 systemInfo, infoBlockDump, driveSettingTable, totalBadBlockStatus, status);
}

uint8_t QVXPtestShallowEraseFix(QvxDriveHandle* slot, uint8_t* shallowEraseMap, uint8_t* parameterTable,
                                uint8_t* status) {
  return OnDrive("QVXPtestShallowEraseFix", slot, status, AnswersOnly(status), slot, shallowEraseMap, parameterTable,
                 status);
}

// Dword 0 the SLC and dword 1 the TLC page program time in microseconds.
uint8_t QvxPtestChkProgTime(QvxDriveHandle* slot, uint8_t* programTimes, uint32_t sectors, uint8_t* parameterTable,
                            uint8_t* status) {
  return OnDrive(
      "QvxPtestChkProgTime", slot, status,
      [&](SlotDrive& drive) { return drive.Read(kSubProgramTimes, programTimes, SectorBytes(sectors), status); }, slot,
      programTimes, sectors, parameterTable, status);
}

// Byte 0 the flash grade.
uint8_t QvxPtestDistinguishGrade(QvxDriveHandle* slot, uint8_t* grade, uint32_t sectors, uint8_t* parameterTable,
                                 uint8_t* status) {
  // `parameterTable` isn't consulted; the grade is the drive's own answer.
  return OnDrive(
      "QvxPtestDistinguishGrade", slot, status,
      [&](SlotDrive& drive) { return drive.Read(kSubGrade, grade, SectorBytes(sectors), status); }, slot, grade, sectors,
      parameterTable, status);
}

// `romFlags` is left as passed in; it is QvxPtestReadRomVersion that sets it to 0.
uint8_t QvxPtestRomCodeTag(QvxDriveHandle* slot, uint8_t* romFlags, uint8_t* parameterTable, uint8_t* status) {
  return OnDrive("QvxPtestRomCodeTag", slot, status, AnswersOnly(status), slot, romFlags, parameterTable, status);
}
