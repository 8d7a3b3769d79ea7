// The stand-ins' entries through the bound entry table: the main production flow's calls move a
// drive from its ROM to its ISP firmware, and every other entry works on its drive.

#include <cstring>
#include <functional>
#include <vector>

#include "tests/maker/StandInTest.h"

namespace maker_test {
namespace {

// Adds nothing to StandInTest and gives these tests a suite name. Most entries return 1 for
// success and 0 for failure, with the cause in the two status bytes; dll_NVMePassThruVendorIOCTL
// differs and returns 0 for success and -1 for failure.
class StandInEntriesTest : public StandInTest {};

TEST_F(StandInEntriesTest, InitialisesWithOneAndReportsItsDatedVersion) {
  EXPECT_EQ(DllEntryPoints.dll_QVXInitHXPtestDll(), 1);
  char version[512] = {};
  ASSERT_EQ(DllEntryPoints.dll_QVXGetHXPtestDllVersion(version, 1), 1);
  // The text has to stay within 15 characters, although the buffer offered here is far larger.
  EXPECT_LE(std::strlen(version), 15u);
  // The version text must yield a date; the check is a lower bound, so a later one passes too.
  EXPECT_GE(PretestLibraryDate(version), 20180713);
}

// The order of the calls matters: the MPISP download takes the drive from mode 0 to mode 1, the
// ISP and the info blocks are then stored, and mode 2 is read after the reset. The simulated drive
// is inspected directly to see what each call left on it.
TEST_F(StandInEntriesTest, MainFlowTakesTheDriveFromRomToIsp) {
  sim::Machine& bench = UseMiniportDrives(1, "RunMode=0\n");
  ASSERT_EQ(OpenDrives(), 1);
  sim::NvmeDrive& drive = *bench.NvmeDriveOfDisk(1);
  // Starts at a value that is no run mode used here, so that a mode of 0 must have been written by
  // the entry.
  uint8_t mode = 0xFF;
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(0), &mode, Status()), 1);
  EXPECT_EQ(mode, 0);

  // The entries take their lengths in sectors of 512 bytes: 3 for the MPISP, 8 for the ISP and 16
  // for the 8192 bytes of mpInfo. Each buffer has its own fill byte, so a mix-up would show in the
  // comparisons.
  std::vector<uint8_t> mpisp(3 * 512, 0x11), isp(8 * 512, 0x22), mpInfo(8192, 0x33);
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestDownloadMpisp(Slot(0), mpisp.data(), 3, Status()), 1);
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(0), &mode, Status()), 1);
  EXPECT_EQ(mode, 1);
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestDownloadIsp(Slot(0), isp.data(), 8, nullptr, nullptr, Status()), 1);
  EXPECT_EQ(drive.IspImage(), isp);

  uint32_t infoSectors = 0;
  uint16_t dataTypeBytes = 0;
  std::vector<uint8_t> parameterTable(1024), infoBuffer(256, 0x44), bitmap(512, 0x01);
  // Works out how large the info block will be, before any of it is built. The counts given here
  // (0, 2, 0, five times 1, 0x80, 80, 2, 8) have to be the ones given to the generating call
  // below, since the buffers are sized from this answer.
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestCalculateInfoBlockBufSize(&infoSectors, &dataTypeBytes, parameterTable.data(),
                                                                 infoBuffer.data(), 0, 2, 0, 1, 1, 1, 1, 1, 0x80, 80, 2,
                                                                 8, 0, Status()),
            1);
  ASSERT_GT(infoSectors, 0u);
  // Both sizes come from the calculation: the data type in bytes, the info block in sectors.
  std::vector<uint8_t> dataType(dataTypeBytes), infoBlock(infoSectors * 512);
  // Takes each piece as a pointer with its count, in the order of the size calculation. Some
  // pieces are passed as null with a count that is not zero, and the call must still succeed.
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestGenInfoBlockBuf(
                dataType.data(), infoBuffer.data(), infoBlock.data(), infoSectors, nullptr, 0, parameterTable.data(), 2,
                nullptr, 0, bitmap.data(), 1, bitmap.data(), 1, bitmap.data(), 1, bitmap.data(), 1, bitmap.data(), 1,
                nullptr, 0x80, nullptr, 80, nullptr, 2, isp.data(), 8, Status()),
            1);
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestSaveInfoBlock(Slot(0), dataType.data(), infoBlock.data(), infoSectors,
                                                     parameterTable.data(), Status()),
            1);
  EXPECT_EQ(drive.InfoBlock(), infoBlock);
  // Checks the block stored on the drive against the caller's buffer, which is still the one that
  // was saved.
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestCompareInfoCheckSum(Slot(0), parameterTable.data(), infoBlock.data(),
                                                           infoSectors, Status()),
            1);
  // Inverting one byte, in the second sector, is enough to make the buffer differ from the drive's
  // copy.
  infoBlock[600] ^= 0xFF;
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestCompareInfoCheckSum(Slot(0), parameterTable.data(), infoBlock.data(),
                                                           infoSectors, Status()),
            0);
  // A failed comparison is told apart from a drive that was not reached by the first status byte.
  EXPECT_EQ(StatusBytes(), std::make_pair(kCheckFailed, uint8_t{0}));

  ASSERT_EQ(DllEntryPoints.dll_QvxPtestWriteMpInfo(Slot(0), mpInfo.data(), 16, parameterTable.data(), Status()), 1);
  EXPECT_EQ(drive.MpInfoBlock(), mpInfo);
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestResetDrive(Slot(0), 0, Status()), 1);
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(0), &mode, Status()), 1);
  // The reset is what starts the stored ISP; the mode then reads 2.
  EXPECT_EQ(mode, 2);
  // The status of the failed comparison is gone, so a successful call leaves both bytes at zero.
  EXPECT_EQ(StatusBytes(), std::make_pair(uint8_t{0}, uint8_t{0}));
}

// With [OPTION] Halvard2 the library takes the info-block calculations' longer argument lists:
// the bad-block list (0x20 bytes) is one more piece.
TEST_F(StandInEntriesTest, Halvard2LayoutTakesTheBadBlockList) {
  // The list is filled with a byte that no other piece uses, so that it can be recognised inside
  // the generated block.
  std::vector<uint8_t> table(1024), info(256, 0x44), bitmap(512), list(0x20, 0xB1), isp(2 * 512, 0x22);
  // Asks for the block size with the same pieces in either layout; the longer call has one more
  // argument, the list's 0x20 bytes, between the 80 and the 2 that follow it. The checks in here
  // are EXPECT, because a fatal assertion can't be used in a function that returns a value.
  auto infoSize = [&](bool halvard2) {
    uint32_t sectors = 0;
    uint16_t dataTypeBytes = 0;
    uint8_t result =
        halvard2
            ? DllEntryPoints.dll_QvxPtestCalculateInfoBlockBufSize2(&sectors, &dataTypeBytes, table.data(), info.data(),
                                                                    0, 2, 0, 1, 1, 1, 1, 1, 0x80, 80, 0x20, 2, 2, 0,
                                                                    Status())
            : DllEntryPoints.dll_QvxPtestCalculateInfoBlockBufSize(&sectors, &dataTypeBytes, table.data(), info.data(),
                                                                   0, 2, 0, 1, 1, 1, 1, 1, 0x80, 80, 2, 2, 0, Status());
    EXPECT_EQ(result, 1);
    return sectors;
  };
  ASSERT_EQ(DllEntryPoints.dll_QVXInitHXPtestDll(), 1);
  uint32_t plain = infoSize(false);
  // The setting is picked up when the library initialises, so the file is written first and the
  // init entry called again after it.
  WriteFile("System.ini", "[OPTION]\r\nHalvard2=1\r\n");
  ASSERT_EQ(DllEntryPoints.dll_QVXInitHXPtestDll(), 1);
  uint32_t sectors = infoSize(true);
  // The list's 32 bytes take up a whole sector of their own.
  EXPECT_EQ(sectors, plain + 1);
  std::vector<uint8_t> dataType(64), block(sectors * 512);
  uint8_t* b = bitmap.data();
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestGenInfoBlockBuf2(dataType.data(), info.data(), block.data(), sectors, nullptr, 0,
                                                        table.data(), 2, nullptr, 0, b, 1, b, 1, b, 1, b, 1, b, 1,
                                                        nullptr, 0x80, nullptr, 80, list.data(), 0x20, nullptr, 2,
                                                        isp.data(), 2, Status()),
            1);
  // The string is built up to the first zero byte, so this also checks that the mark at the start
  // of the block is terminated.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data())), "QVXINFO");
  // Header, info, five bitmaps, the difference table and the info data, then the list.
  size_t listAt = (1 + 1 + 5 + 1 + 1) * 512;
  // Nine sectors lie before the list, so it starts at byte 9 * 512 = 4608.
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + listAt, block.begin() + listAt + 0x20), list);
  // The ISP image, two sectors here, closes the block whatever pieces come before it.
  EXPECT_EQ(std::vector<uint8_t>(block.end() - 2 * 512, block.end()), isp);
  // Puts the shorter layout back: the library is initialised again after the file is emptied, so
  // that later tests don't meet the longer one.
  WriteFile("System.ini", "");
  ASSERT_EQ(DllEntryPoints.dll_QVXInitHXPtestDll(), 1);
}

// The bench text sets what the drive will report, and each entry has to return it in its own
// format. The last two calls are meant to fail, and differ in their status bytes.
TEST_F(StandInEntriesTest, DriveOutcomesComeFromTheBench) {
  UseMiniportDrives(1, "BadBlocks=5,9\nEraseBadBlocks=700\nGrade=3\nSlcProgramUs=350\nTlcProgramUs=2100\n"
                       "SramTestFails=1\n");
  ASSERT_EQ(OpenDrives(), 1);
  std::vector<uint8_t> org(512), erase(512), total(512), count(4), grade(2048), times(1024);
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestScanOrgBadBlock(Slot(0), org.data(), 1, nullptr, Status()), 1);
  // Fills two maps: the blocks that failed the erase, and the total that also holds the original
  // bad blocks.
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestScanEraseBadBlock(Slot(0), erase.data(), 1, total.data(), 1, nullptr, Status()),
            1);
  // Counts the set bits of a one-sector map through the library itself. The count comes back with
  // its low byte first. The cast is needed because the entry takes a pointer to non-const data.
  auto bad = [](const std::vector<uint8_t>& bits) {
    uint8_t countInfo[4] = {};
    EXPECT_EQ(DllEntryPoints.dll_QvxPtestCalBadBlockCnt(const_cast<uint8_t*>(bits.data()), 1, countInfo, 4, nullptr),
              1);
    return countInfo[0] | countInfo[1] << 8;
  };
  EXPECT_EQ(bad(org), 2);
  EXPECT_EQ(bad(erase), 1);
  // The total is the union of both scans: blocks 5, 9 and 700.
  EXPECT_EQ(bad(total), 3);
  // A block's bit is in byte block / 8, lowest bit first: block 5 is bit 5 of byte 0, or 0x20, and
  // block 9 is bit 1 of byte 1, or 0x02.
  EXPECT_EQ(org[0], 0x20);  // block 5
  EXPECT_EQ(org[1], 0x02);  // block 9
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestDistinguishGrade(Slot(0), grade.data(), 4, nullptr, Status()), 1);
  EXPECT_EQ(grade[0], 3);
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestChkProgTime(Slot(0), times.data(), 2, nullptr, Status()), 1);
  // Times are 16-bit values with the low byte first: 350 is stored as 0x5E, 0x01. The SLC time is
  // at offset 0 and the TLC time at offset 4.
  EXPECT_EQ(times[0] | times[1] << 8, 350);
  EXPECT_EQ(times[4] | times[5] << 8, 2100);
  std::vector<uint8_t> rdt(163840);
  // Fails because this drive was set up without an RDT result; the test of all entries sets Rdt=1
  // and has the same call succeed.
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestCheckRDTReport(Slot(0), rdt.data(), total.data(), nullptr, nullptr, Status()),
            0);
  EXPECT_EQ(StatusBytes(), std::make_pair(kCheckFailed, uint8_t{2}));  // the flash keeps no RDT result
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestSramTest(Slot(0), Status()), 0);
  EXPECT_EQ(StatusBytes(), std::make_pair(kRefused, uint8_t{0x81}));
}

TEST_F(StandInEntriesTest, SystemBlockDumpHoldsTheSavedInfoBlock) {
  UseMiniportDrives(1);
  ASSERT_EQ(OpenDrives(), 1);
  // The dump is filled with 0xEE beforehand, so that bytes the entry writes can be told from those
  // it leaves alone.
  std::vector<uint8_t> dump(4 * 1024 * 1024, 0xEE), block(8 * 512, 0x3C), other(512);
  uint8_t flags = 0xFF;
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestDumpSysBlock(Slot(0), other.data(), dump.data(), nullptr, nullptr, nullptr,
                                                    &flags, Status()),
            1);
  // An absent info block is no failure: the call succeeds and reports it through the flags.
  EXPECT_EQ(flags, 0);  // the drive keeps no info block
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestSaveInfoBlockOnly(Slot(0), block.data(), 8, nullptr, Status()), 1);
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestDumpSysBlock(Slot(0), other.data(), dump.data(), nullptr, nullptr, nullptr,
                                                    &flags, Status()),
            1);
  EXPECT_EQ(flags, 1);
  // The saved 8 sectors, 4096 bytes, come first in the dump. They belong to a stretch of 256 KiB
  // whose remainder is written with zeros.
  EXPECT_EQ(std::vector<uint8_t>(dump.begin(), dump.begin() + 4096), block);
  EXPECT_EQ(dump[256 * 1024 - 1], 0);       // zeros past the block
  EXPECT_EQ(dump[256 * 1024], 0xEE);        // the rest of the dump untouched
}

// Every other entry on a drive in its MPISP firmware (which programs the SPI ROM) succeeds and
// leaves the status clear.
TEST_F(StandInEntriesTest, EveryEntryWorksOnItsDrive) {
  // Rdt=1 gives the drive a result for CheckRDTReport to find, and RunMode=1 is the firmware that
  // ProgSpiRom needs.
  sim::Machine& bench = UseMiniportDrives(1, "Rdt=1\nRunMode=1\n");
  ASSERT_EQ(OpenDrives(), 1);
  std::vector<uint8_t> rdt(163840);
  // One large buffer serves as input and output for most calls, since their data is not checked.
  // The SPI and RAM images have buffers of their own because they are compared after the loop, and
  // the shared one is overwritten on the way.
  std::vector<uint8_t> buffer(256 * 1024, 0x5A), spi(128 * 512, 0x66), ram(128 * 512, 0x77), ramBack(64 * 512);
  uint8_t* b = buffer.data();
  uint8_t flag = 0xFF;
  QvxDriveHandle* s = Slot(0);
  uint8_t* t = Status();
  // The name labels a failure and also decides in the loop whether the status is checked. The
  // calls run in table order, and some depend on it: the RAM is written before it is read back,
  // and the device driver is stopped before it is recovered.
  struct Call {
    const char* entry;
    std::function<uint8_t()> call;
  } calls[] = {
      {"GetFlashId", [&] { return DllEntryPoints.dll_QvxPtestGetFlashId(s, b, 4, t); }},
      {"ReadDriveInfo", [&] { return DllEntryPoints.dll_QvxPtestReadDriveInfo(s, b, 2, t); }},
      {"DumpSysBlock", [&] { return DllEntryPoints.dll_QvxPtestDumpSysBlock(s, b, b, b, b, b, &flag, t); }},
      {"FlashConnectivityTest", [&] { return DllEntryPoints.dll_QvxPtestFlashConnectivityTest(s, b, b, 2, t); }},
      {"SetChCeMap", [&] { return DllEntryPoints.dll_QvxPtestSetChCeMap(s, b, b, b, t); }},
      {"TranDriveSettingTable",
       [&] { return DllEntryPoints.dll_QvxPtestTranDriveSettingTableToParamTable(s, b, b, t); }},
      {"SetCardMode", [&] { return DllEntryPoints.dll_QvxPtestSetCardMode(s, b, 2, t); }},
      {"TranAdj", [&] { return DllEntryPoints.dll_QvxPtestTranAdj(s, b, b, b, t); }},
      {"ProgramDummyAll", [&] { return DllEntryPoints.dll_QVXPtestProgramDummyAll(s, b, t); }},
      {"GenBadBlockBitMap",
       [&] { return DllEntryPoints.dll_QvxPtestGenBadBlockBitMap(b, b, 1, b, 1, b, 1, b, 1, b + 4096, 2, t); }},
      {"CalBadBlockCnt2", [&] { return DllEntryPoints.dll_QvxPtestCalBadBlockCnt2(b, b, b, 1, b + 8192, 4, t); }},
      {"SetSystemBlockAndBoundaryBlock",
       [&] { return DllEntryPoints.dll_QvxPtestSetSystemBlockAndBoundaryBlock(s, b, b, b, 1, t); }},
      {"GenDiffAddrTable", [&] { return DllEntryPoints.dll_QvxPtestGenDiffAddrTable(s, b, b, b, b, b, b, t); }},
      {"SetDiskCapacity", [&] { return DllEntryPoints.dll_QvxPtestSetDiskCapacity(s, b, b, b, 2, t); }},
      {"SaveInfoBlockOnly", [&] { return DllEntryPoints.dll_QvxPtestSaveInfoBlockOnly(s, b, 4, b, t); }},
      {"ChkGPIOSetting", [&] { return DllEntryPoints.dll_QvxPtestChkGPIOSetting(s, b, b, 1, t); }},
      {"TranRTC", [&] { return DllEntryPoints.dll_QvxPtestTranRTC(s, b, t); }},
      {"SetPMIC", [&] { return DllEntryPoints.dll_QvxPtestSetPMIC(s, b, b, t); }},
      {"ReadRomVersion", [&] { return DllEntryPoints.dll_QvxPtestReadRomVersion(s, b, 1, &flag, t); }},
      {"ReadPhysicalPageForRDT",
       [&] { return DllEntryPoints.dll_QvxDataInVendorCmdReadPhysicalPageForRDT(s, b, 32, 3, 0, 0, t); }},
      {"RefRTLastBad", [&] { return DllEntryPoints.dll_QvxPtestRefRTLastBad(s, &flag, b, b, b, b, b, t); }},
      {"ShallowEraseFix", [&] { return DllEntryPoints.dll_QVXPtestShallowEraseFix(s, b, b, t); }},
      {"RomCodeTag", [&] { return DllEntryPoints.dll_QvxPtestRomCodeTag(s, &flag, b, t); }},
      {"CheckRDTReport", [&] { return DllEntryPoints.dll_QvxPtestCheckRDTReport(s, rdt.data(), b, b, b, t); }},
      {"PassThrough", [&] { return DllEntryPoints.dll_QvxNVMePassThrough(s, b, 16, 0xC2, 0x58, 0, 0, 0, t); }},
      {"WriteSector", [&] { return DllEntryPoints.dll_QvxNVMeWriteSector(s, b, 100, 4, t); }},
      {"ReadSector", [&] { return DllEntryPoints.dll_QvxNVMeReadSector(s, b, 100, 4, t); }},
      {"IdentifyDevice", [&] { return DllEntryPoints.dll_QvxNVMeIdentifyDevice(s, b, 8, 0, 1, t); }},
      {"StopDevDriver", [&] { return DllEntryPoints.dll_QvxNVMeStopDevDriver(s, t); }},
      {"RecoveryDevDriver", [&] { return DllEntryPoints.dll_QvxNVMeRecoveryDevDriver(s, t); }},
      {"WriteLba", [&] { return DllEntryPoints.dll_QvxNVMeWriteLba(s, b, 200, 8, 10000); }},
      {"ReadLba", [&] { return DllEntryPoints.dll_QvxNVMeReadLba(s, b, 200, 8, 10000); }},
      {"ReadFlashId", [&] { return DllEntryPoints.dll_QvxDataInVendorCmdReadFlashId(s, b, 4, t); }},
      {"WriteRam", [&] { return DllEntryPoints.dll_QvxDataOutVendorCmdWriteRam(s, ram.data(), 128, 0x40040000, t); }},
      {"ReadRam", [&] { return DllEntryPoints.dll_QvxDataInVendorCmdReadRam(s, ramBack.data(), 64, 0x40040000, t); }},
      {"ConnectivityTest", [&] { return DllEntryPoints.dll_QvxDataInVendorCmdFlashConnectivityTest(s, b, 2, t); }},
      {"WritePhysicalPage",
       [&] { return DllEntryPoints.dll_QvxDataOutVendorCmdWritePhysicalPage(s, b, 32, 3, 1, 0, t); }},
      {"ReadPhysicalPage", [&] { return DllEntryPoints.dll_QvxDataInVendorCmdReadPhysicalPage(s, b, 32, 3, 1, 0, t); }},
      {"ReadDriveInfo (data in)", [&] { return DllEntryPoints.dll_QvxDataInVendorCmdReadDriveInfo(s, b, 4, t); }},
      {"ReadGlobEraseCnt", [&] { return DllEntryPoints.dll_QvxDataInVendorCmdReadGlobEraseCnt(s, b, 1, t); }},
      {"ProgSpiRom", [&] { return DllEntryPoints.dll_QvxDataOutVendorCmdProgSpiRom(s, spi.data(), 128, t); }},
      {"ErasePhysicalBlock",
       [&] { return DllEntryPoints.dll_QvxNonDataVendorCmdErasePhysicalBlock(s, 3, 0, 0, 0, 0, 0x84, t); }},
      {"ResetCpu", [&] { return DllEntryPoints.dll_QvxNonDataVendorCmdResetCpu(s, t); }},
      {"Format", [&] { return DllEntryPoints.dll_QvxNVMeFormat(s); }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.entry);
    // Preset to a value that is not success, so that a clear status must have been written by the
    // entry itself.
    t[0] = t[1] = 0xEE;
    EXPECT_EQ(call.call(), 1);
    // Format, WriteLba and ReadLba take no status pointer, so after them the bytes still hold the
    // preset. An entry without a status that is added to the table needs an exception here as
    // well.
    if (std::string(call.entry) != "Format" && std::string(call.entry).find("Lba") == std::string::npos) {
      EXPECT_EQ(StatusBytes(), std::make_pair(uint8_t{0}, uint8_t{0}));
    }
  }
  sim::NvmeDrive& drive = *bench.NvmeDriveOfDisk(1);
  EXPECT_EQ(drive.SpiImage(), spi);
  // Of the 128 sectors written, 64 are read back from the same address, so the first half is
  // compared.
  EXPECT_EQ(ramBack, std::vector<uint8_t>(ram.begin(), ram.begin() + 64 * 512)) << "RAM reads back what was written";
  EXPECT_EQ(drive.FormatCount(), 1u);
  // A lower bound, because the test does not fix how many of the calls reset the drive.
  EXPECT_GE(drive.ResetCount(), 1u);
}

TEST_F(StandInEntriesTest, CommandLibraryNamesTheDrivesByIndex) {
  UseMiniportDrives(2, "ControllerId=0x030000\n");
  ASSERT_EQ(OpenDrives(), 2);
  uint8_t id[4] = {};
  // Success is 0 for this entry. Indices count from zero, so 1 is the second drive, and 2 in the
  // call below is past the end and gives -1.
  EXPECT_EQ(DllEntryPoints.dll_NVMePassThruVendorIOCTL(1, id, 4, 0xE0001C00), 0);
  // The controller id 0x030000 is returned with its low byte first, which puts the 3 in byte 2.
  EXPECT_EQ(id[2], 3);
  EXPECT_EQ(DllEntryPoints.dll_NVMePassThruVendorIOCTL(2, id, 4, 0xE0001C00), -1);
  EXPECT_EQ(DllEntryPoints.dll_GetPhysicalId(1), 1);
  // An index without a drive gives 0xFF.
  EXPECT_EQ(DllEntryPoints.dll_GetPhysicalId(5), 0xFF);
  EXPECT_EQ(DllEntryPoints.dll_SetDeviceTimeOutNVMe(0, 15), 1);
  platform::NvmeCommand identify{};
  // An NVMe Identify command (opcode 0x06); the 1 in cdw10 asks for the controller's data, which
  // is 4096 bytes long.
  identify.cdw0 = 0x06;
  identify.cdw10 = 1;
  std::vector<uint8_t> data(4096);
  EXPECT_EQ(DllEntryPoints.dll_NVMePassThruVendor(0, reinterpret_cast<uint8_t*>(&identify), data.data(), 4096, 2), 1);
  EXPECT_EQ(DllEntryPoints.dll_SCSICDBPassThru(0, data.data(), 6, data.data(), 512, 2), 0);
  // Two calls for the controller id, two for the physical id and one each for the timeout, the
  // NVMe command and the SCSI command. Calls that found no drive count too, and OpenDrives adds
  // none.
  EXPECT_EQ(command_.CalledEntries().size(), 7u);
}

}  // namespace
}  // namespace maker_test
