// The pretest step on the bench: its calls in order on one port with the default and with every
// optional row, each call failing in turn on one port while the others pass, a stop request,
// the grade check alone, the total count's failure, and the original bad blocks taken from the
// info block.

#include "engine/PretestStep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "config/TestProcedure.h"
#include "engine/BadBlockStatistics.h"
#include "engine/DllEntryPoints.h"
#include "engine/PretestChecks.h"
#include "engine/StepCodes.h"
#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "tests/engine/WorkerBench.h"

namespace {

using engine_test::MiniportDrives;
using test_support::EntryFault;

// Filler for the status table: a row that copies the status detail leaves 77h in StatusDetail[0],
// and a row that doesn't leaves the 0 that was there, so one byte tells the two apart.
constexpr uint8_t kDetailByte = 0x77;

// Each test sets its options in SystemIniSetting and MPParameter first, then calls UsePorts, then
// adjusts the port contexts or adds faults, and calls Pretest last. UsePorts passes
// SystemIniSetting to InitMemory, so a setting changed after it comes too late for that call.
class PretestStepTest : public engine_test::WorkerStepBenchTest {
 protected:

  // Ports 0 to count-1 with their work memory, a drive-setting table that asks for both bad-block
  // scans on flash of maker 2Ch, and a status detail to copy.
  void UsePorts(int count, const std::string& keys = "") {
    // The table tests call UsePorts once per case, so the libraries of the case before are let go
    // before the next set of drives is put in place.
    FreeVendorLibraries();
    UseDrives(MiniportDrives(count, keys));
    for (int port = 0; port < count; ++port) {
      workers_[port] = MakeWorker(port);
      PortMPContext& context = PortMPContexts[port];
      // The writes below go into memory that InitMemory prepares, so they have to follow it. A
      // failing ASSERT_TRUE leaves only this helper; the calling test goes on.
      ASSERT_TRUE(InitMemory(context, SystemIniSetting));
      std::memset(StatusTableOf(context) + 0x200, kDetailByte, 64);
      // The word at 3Ch asks for the scan of the original bad blocks, and one test below clears it
      // again to have them taken from the info block; the word at 34h asks for the erase scan.
      platform::StoreLe32(context.DriveSettingTable, 0x34, 1);
      platform::StoreLe32(context.DriveSettingTable, 0x3C, 1);
      platform::StoreLe32(context.DriveSettingTable, 0x200, 0x2C);
      context.SeedTableLength = 8192;
      std::snprintf(context.SerialText, sizeof context.SerialText, "DRIVE%d", port + 1);
    }
  }
  // The major step code is set before the run because some rows replace it: the RDT check and a
  // stop request leave codes of their own, and the tests read the code afterwards to see which
  // part ended the step.
  bool Pretest(int port) {
    PortMPContexts[port].MajorStepCode = kStepDoPretest;
    return RunStep(DoPretest, port);
  }
  // Tells just that the dump exists; the tests that care about size or content read the file
  // themselves.
  bool Dumped(int port, const std::string& name) const {
    return platform::FileExists(TestResultFolder + "/Port" + std::to_string(port) + "_" + name);
  }

};

// The numbers are the step's row numbers, and a gap, such as 2 or 14, is a row that makes no call
// with the default settings. Two entries come back three times: the bitmap in rows 19, 22 and 28
// and the count in rows 20, 23 and 27. The fault tests pick one of these by the number of calls
// that pass first.
const std::vector<std::string> kDefaultCalls = {
    "QvxPtestReadRomVersion",           // 1
    "QvxPtestChkGPIOSetting",           // 3
    "QvxPtestDumpSysBlock",             // 4
    "QvxPtestRefRTLastBad",             // 6
    "QvxPtestSramTest",                 // 7
    "QvxPtestFlashConnectivityTest",    // 8
    "QvxPtestSetChCeMap",               // 9
    "QvxPtestTranDriveSettingTableToParamTable",  // 10
    "QvxPtestSetCardMode",              // 11
    "QvxPtestReadDriveInfo",            // 12
    "QvxPtestTranRTC",                  // 13
    "QvxPtestTranAdj",                  // 15
    "QvxPtestScanEraseBadBlock",        // 18
    "QvxPtestGenBadBlockBitMap",        // 19
    "QvxPtestCalBadBlockCnt",           // 20
    "QvxPtestScanOrgBadBlock",          // 21
    "QvxPtestGenBadBlockBitMap",        // 22
    "QvxPtestCalBadBlockCnt",           // 23
    "QvxPtestCalBadBlockCnt",           // 27
    "QvxPtestGenBadBlockBitMap",        // 28
    "QvxPtestSetSystemBlockAndBoundaryBlock",  // 29
    "QvxPtestGenDiffAddrTable",         // 30
    "QvxPtestSetDiskCapacity",          // 31
};

TEST_F(PretestStepTest, DefaultRowsInTheirOrder) {
  UsePorts(1);
  PortMPContexts[0].EnableDebugLog = 1;
  // The trace file has to exist before the step runs, since its lines are checked at the end of
  // this test.
  workers_[0]->CreateTraceFile();
  ASSERT_TRUE(Pretest(0));
  EXPECT_EQ(CallsOf(0), kDefaultCalls);
  const PortMPContext& context = PortMPContexts[0];
  EXPECT_EQ(context.MajorStepCode, kStepDoPretest);
  // The OR is 0 only if both codes are 0, so one check covers the two.
  EXPECT_EQ(context.SubErrorCode | context.DllApiCode, 0);
  // Row 31's status detail: the spare count of its first two words.
  EXPECT_EQ(context.StatusDetail[0], kDetailByte);
  // Both words were filled with 77h bytes and are therefore equal; the count expected from them is
  // 0.
  EXPECT_EQ(context.PortReportRecord.SpareBlockCount, 0);
  // Whole work buffers and count informations.
  const std::pair<const char*, int64_t> dumps[] = {
      {"DumpISPBlockBuf.bin", 0x48000},     {"DumpBadInfoBlockBuf.bin", 0x4000}, {"ScanOrgBadBlockBuf.bin", 0x40000},
      {"TotalBadBlockCntInfo.bin", 0x800},  {"NewBadBlockBitMapBuf.bin", 0x400}, {"TotalDiffAddrTable.bin", 0x10000},
      {"upDiffFullAddrTable.bin", 0x20000},
  };
  for (const auto& [name, size] : dumps) {
    EXPECT_EQ(platform::FileSize(TestResultFolder + "/Port0_" + name), size) << name;
  }
  // 18 * 512 is 9216 bytes: the 8192 of SeedTableLength set in UsePorts and 1024 more. A change of
  // the seed length there changes this size too.
  EXPECT_EQ(platform::FileSize(TestResultFolder + "/Port0_upSetCardModeBuf.bin"), 18 * 512);  // 8 KB of seeds
  EXPECT_EQ(platform::FileSize(TestResultFolder + "/Port0_DumpInfoBlockBuf.bin"), 0);  // no ISP code dumped

  // ReadFile takes a name below the test's folder, so the folder is cut off the front of the full
  // trace path.
  const std::string trace = ReadFile(workers_[0]->TracePath.substr(Folder().size()));
  // The text runs across two lines on purpose: row 3 has to follow row 1 directly, which also
  // shows that the skipped row 2 leaves no trace line.
  EXPECT_NE(trace.find("       <1>QvxPtestReadRomVersion()\r\n       <3>QvxPtestChkGPIOSetting()\r\n"),
            std::string::npos);
  // Row 12 is traced under the name of the check, while the call recorded for it in kDefaultCalls
  // is QvxPtestReadDriveInfo.
  EXPECT_NE(trace.find("       <12>DoCheckDeviceFlashConfiguration()\r\n"), std::string::npos);
  EXPECT_NE(trace.find("       <20>QvxPtestCalBadBlockCnt()\r\n"), std::string::npos);
  EXPECT_NE(trace.find("       <31>QvxPtestSetDiskCapacity()\r\n"), std::string::npos);
}

TEST_F(PretestStepTest, EveryOptionalRowInItsPlace) {
  SystemIniSetting.Brevik = SystemIniSetting.CheckB1xMix = SystemIniSetting.EnCheckProgTime = 1;
  SystemIniSetting.Fw2LargeCore1 = 1;
  // Each test here that reaches the grade check sets this flash part number beforehand.
  std::strcpy(MPParameter.FlashPartNum, "B16A_TLC_512Gb");
  // CeMask 0x0F has bits 0 to 3 set, so CE 1, whose grade is looked up at the end of the test, is
  // among those present.
  UsePorts(1, "Rdt=1\nCeMask=0x0F\n");
  PortMPContext& context = PortMPContexts[0];
  context.RomCodeTagBound = context.SetPMIC = context.CheckRDTResult = context.CheckB1xMix = 1;
  context.EnShallowEraseChk = context.Brevik = context.TestWritePerformance = 1;
  // The write performance check is switched on in three places: EnCheckProgTime in the settings,
  // the context's own flag and this run setting. The requirement of 10 is one the drive meets; the
  // test of the checks' own codes uses 3000 with long program times to miss it.
  context.PortRunSettings.TestWritePerformance = true;
  std::strcpy(context.SpeedRequirementText, "10");
  ASSERT_TRUE(Pretest(0));
  // Compared with kDefaultCalls, the system block call moves ahead of the total count, as row
  // 26.1, and isn't repeated as row 29. The counts all come from QvxPtestCalBadBlockCnt2 here.
  EXPECT_EQ(CallsOf(0), (std::vector<std::string>{
                            "QvxPtestReadRomVersion", "QvxPtestRomCodeTag", "QvxPtestSetPMIC",
                            "QvxPtestReadDriveInfo",  // the GPIO check flags
                            "QvxPtestChkGPIOSetting", "QvxPtestDumpSysBlock", "QvxPtestRefRTLastBad",
                            "QvxPtestSramTest", "QvxPtestFlashConnectivityTest", "QvxPtestSetChCeMap",
                            "QvxPtestTranDriveSettingTableToParamTable", "QvxPtestSetCardMode",
                            "QvxPtestReadDriveInfo", "QvxPtestTranRTC",
                            "QvxPtestDistinguishGrade", "QvxPtestReadDriveInfo",  // the grade check
                            "QVXPtestShallowEraseFix", "QvxPtestTranAdj", "QvxPtestCheckRDTReport",
                            "QvxPtestChkProgTime", "QvxPtestReadDriveInfo",  // the write performance
                            "QvxPtestScanEraseBadBlock", "QvxPtestGenBadBlockBitMap", "QvxPtestCalBadBlockCnt2",
                            // The drive's info block (it carries the RDT result) gives the original
                            // bad blocks: no scan of them.
                            "QvxPtestCalBadBlockCnt2",
                            "QvxPtestSetSystemBlockAndBoundaryBlock", "QvxPtestGenBadBlockBitMap",  // 26.1, 26.2
                            "QvxPtestCalBadBlockCnt2", "QvxPtestGenBadBlockBitMap", "QvxPtestGenDiffAddrTable",
                            "QvxPtestSetDiskCapacity"}));
  // The RDT check puts its own step code in place and the rows after it don't set it back, so a
  // step that passes still ends with this code.
  EXPECT_EQ(context.MajorStepCode, kStepCheckRdtResult);
  EXPECT_TRUE(Dumped(0, "RDT_Result.bin"));
  EXPECT_TRUE(Dumped(0, "B1xGrade.bin"));
  EXPECT_TRUE(Dumped(0, "ShallowEraseFix.bin"));
  // Index 16 is the first entry of CE 1 on channel 0, so the map holds 16 entries per CE.
  EXPECT_EQ(context.GradeDieMap[16], 1);  // channel 0, CE 1: present, grade 1
}

// In the Halvard mode the step keeps the original and the total bad-block list in the two halves
// of the list buffer, and the seed table with the three count informations after it.
TEST_F(PretestStepTest, HalvardModeKeepsTheBadBlockListsAndTheSeedTableWithItsCounts) {
  SystemIniSetting.Halvard2 = 1;
  // The erase scan finds a block that the original scan doesn't, so the original and the total
  // counts differ; with equal ones, a swap of the two would go unnoticed.
  UsePorts(1, "BadBlocks=3,70\nEraseBadBlocks=9\n");
  PortMPContext& context = PortMPContexts[0];
  context.Halvard = 1;
  // The pattern starts 1, 8, 15 and repeats only after 256 bytes, so a table copied a few bytes
  // off its place doesn't compare equal.
  for (size_t i = 0; i < sizeof context.SeedTable; ++i) context.SeedTable[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_TRUE(Pretest(0));
  // A missing dump gives an empty vector, which the size checks below report before any bytes are
  // compared.
  const auto dumped = [](const char* name) {
    return platform::ReadFileBytes(TestResultFolder + "/Port0_" + name).value_or(std::vector<uint8_t>());
  };
  const std::vector<uint8_t> seedWithCounts = dumped("SeedTabWithBadCntBuf.bin");
  // The 4000h bytes hold the seed table in 0 to 1FFFh and then three count informations of 800h
  // each, at 2000h, 2800h and 3000h. They end at 37FFh; the rest isn't checked.
  ASSERT_EQ(seedWithCounts.size(), 0x4000u);
  EXPECT_TRUE(std::equal(context.SeedTable, context.SeedTable + 0x2000, seedWithCounts.begin()));
  const std::pair<const char*, size_t> counts[] = {
      {"OrgBadBlockCntInfo.bin", 0x2000}, {"EraseBadBlockCntInfo.bin", 0x2800}, {"TotalBadBlockCntInfo.bin", 0x3000}};
  for (const auto& [name, at] : counts) {
    const std::vector<uint8_t> info = dumped(name);
    ASSERT_EQ(info.size(), 0x800u) << name;
    EXPECT_TRUE(std::equal(info.begin(), info.end(), seedWithCounts.begin() + static_cast<std::ptrdiff_t>(at))) << name;
  }
  EXPECT_NE(dumped("OrgBadBlockCntInfo.bin"), dumped("TotalBadBlockCntInfo.bin")) << "so that a swap shows";
  const uint8_t* lists = context.WorkBuffers[BadBlockList];
  // One half of the list buffer is 2000h bytes; the original list is compared with the first half
  // and the total list with the second.
  std::vector<uint8_t> expected(0x2000);
  BadBlockBitmapToList(dumped("OrgBadBlockStatusBuf.bin"), expected);
  // Guards the comparison below: without a listed block, an all-zero expectation would match a
  // list buffer that was never filled.
  EXPECT_NE(expected[3], 0) << "a listed block";
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), lists));
  BadBlockBitmapToList(dumped("TotalBadBlockStatusBuf.bin"), expected);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), lists + 0x2000));
}

TEST_F(PretestStepTest, EachCallFailingOnOnePortWhileTheOthersPass) {
  struct Case {
    const char* entry;
    // For QvxPtestGenBadBlockBitMap, 0, 1 and 2 stand for rows 19, 22 and 28. Rows 19 and 28
    // report the same codes, 0Eh and 10h, so this count is what separates the two cases.
    uint32_t after;  // calls of the entry on that port that pass first
    uint8_t error, api;
    // Whether the failing row copies the status detail: the first byte is then kDetailByte,
    // otherwise it stays 0.
    bool detail;
  } cases[] = {
      {"QvxPtestReadRomVersion", 0, 0x23, 0x04, false},
      {"QvxPtestChkGPIOSetting", 0, 0x06, 0x05, false},
      {"QvxPtestDumpSysBlock", 0, 0x26, 0x1F, false},
      {"QvxPtestRefRTLastBad", 0, 0x20, 0x20, false},
      {"QvxPtestSramTest", 0, 0x07, 0x06, false},
      {"QvxPtestFlashConnectivityTest", 0, 0x08, 0x07, true},
      {"QvxPtestSetChCeMap", 0, 0x09, 0x08, true},
      {"QvxPtestTranDriveSettingTableToParamTable", 0, 0x0A, 0x09, false},
      {"QvxPtestSetCardMode", 0, 0x0B, 0x0A, false},
      {"QvxPtestReadDriveInfo", 0, 0x25, 0x1D, false},
      {"QvxPtestTranRTC", 0, 0x1F, 0x0B, false},
      {"QvxPtestTranAdj", 0, 0x0C, 0x0D, true},
      {"QvxPtestScanEraseBadBlock", 0, 0x0D, 0x0F, false},
      {"QvxPtestGenBadBlockBitMap", 0, 0x0E, 0x10, false},
      {"QvxPtestCalBadBlockCnt", 0, 0x0F, 0x11, false},
      {"QvxPtestScanOrgBadBlock", 0, 0x10, 0x12, false},
      {"QvxPtestGenBadBlockBitMap", 1, 0x11, 0x10, false},
      {"QvxPtestCalBadBlockCnt", 1, 0x12, 0x11, false},
      {"QvxPtestGenBadBlockBitMap", 2, 0x0E, 0x10, false},
      {"QvxPtestSetSystemBlockAndBoundaryBlock", 0, 0x13, 0x13, false},
      {"QvxPtestGenDiffAddrTable", 0, 0x14, 0x14, false},
      {"QvxPtestSetDiskCapacity", 0, 0x15, 0x15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " after " + std::to_string(c.after));
    NextCase();
    UsePorts(3);
    // The calculations take no slot: their fault stands only while port 1 runs.
    const bool calculation = std::string(c.entry).find("Cal") != std::string::npos ||
                             std::string(c.entry).find("GenBadBlockBitMap") != std::string::npos;
    // 44h and 55h are the values expected back in DllStatus and DllReturnCode. Slot 1 ties the
    // rule to port 1, while -1 leaves the slot open for the calculations. With an after of 1,
    // QvxPtestCalBadBlockCnt passes in row 20 and fails in row 23, with error 12h.
    const MakerFaultRule fault = EntryFault(c.entry, calculation ? -1 : 1, kMakerFaultFail, 0x44, 0x55, 0, c.after, 1);
    if (!calculation) pretest_.AddFault(fault);
    EXPECT_TRUE(Pretest(0));
    // A rule without a slot would also strike port 0 or port 2, so it's added once port 0 is
    // through and removed before port 2 starts. A rule tied to slot 1 can stand during all three
    // runs.
    if (calculation) pretest_.AddFault(fault);
    EXPECT_FALSE(Pretest(1));
    // Taken at once, before the run of port 2 adds its own calls to the record.
    const std::vector<std::string> failedCalls = CallsOf(1);
    if (calculation) pretest_.ClearFaults();
    EXPECT_TRUE(Pretest(2));
    pretest_.ClearFaults();

    const PortMPContext& failed = PortMPContexts[1];
    EXPECT_EQ(failed.MajorStepCode, kStepDoPretest);
    EXPECT_EQ(failed.SubErrorCode, c.error);
    EXPECT_EQ(failed.DllApiCode, c.api);
    EXPECT_EQ(failed.DllStatus, 0x44);
    EXPECT_EQ(failed.DllReturnCode, 0x55);
    EXPECT_EQ(failed.StatusDetail[0], c.detail ? kDetailByte : 0);
    for (int port : {0, 2}) {
      EXPECT_EQ(PortMPContexts[port].SubErrorCode | PortMPContexts[port].DllApiCode, 0) << port;
    }
    // The failing call is the port's last.
    ASSERT_FALSE(failedCalls.empty());
    EXPECT_EQ(failedCalls.back(), c.entry);
  }
}

TEST_F(PretestStepTest, ChecksAroundTheLibraryFailWithTheirOwnCodes) {
  struct Case {
    const char* name;
    const char* keys;
    void (*setUp)(PortMPContext&);
    // The RDT cases end with step 31h and the others with 30h. The api code is 0 where the
    // engine's own check of the values fails; the case without an RDT result is the exception and
    // reports 0Eh.
    uint8_t step, error, api;
  } cases[] = {
      {"flash configuration", "CeMask=7\n", [](PortMPContext&) {}, 0x30, 0x2A, 0x00},
      {"grade mix", "DieGrades=1,1,1,1,2\nCeMask=0x0F\n", [](PortMPContext& c) { c.CheckB1xMix = 1; }, 0x30, 0x39,
       0x00},
      {"no RDT result", "", [](PortMPContext& c) { c.KeepRDTResult = 1; }, 0x31, 0x20, 0x0E},
      {"RDT not finished", "Rdt=1\nRdtFinished=0\n", [](PortMPContext& c) { c.CheckRDTResult = 1; }, 0x31, 0x2B, 0x00},
      {"RDT fail flags", "Rdt=1\nRdtFailFlags=0x0080\n", [](PortMPContext& c) { c.PretestOption = 3; }, 0x31, 0x21,
       0x00},
      {"too slow", "ProgramTimes=100000\n",
       [](PortMPContext& c) {
         c.TestWritePerformance = 1;
         c.PortRunSettings.TestWritePerformance = true;
         std::strcpy(c.SpeedRequirementText, "3000");
       },
       0x30, 0x33, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextCase();
    SystemIniSetting.CheckB1xMix = SystemIniSetting.EnCheckProgTime = 1;
    std::strcpy(MPParameter.FlashPartNum, "B16A_TLC_512Gb");
    UsePorts(1, c.keys);
      // Applied after UsePorts has prepared the context and before the step reads it.
      c.setUp(PortMPContexts[0]);
    EXPECT_FALSE(Pretest(0));
    const PortMPContext& context = PortMPContexts[0];
    EXPECT_EQ(context.MajorStepCode, c.step);
    EXPECT_EQ(context.SubErrorCode, c.error);
    EXPECT_EQ(context.DllApiCode, c.api);
    // The fail flags given to the drive, 0080h, must also be kept in the context, not just turned
    // into an error code.
    if (c.error == 0x21) {
      EXPECT_EQ(context.RdtFailFlags, 0x0080);
    }
  }
}

TEST_F(PretestStepTest, StopRequestEndsTheStepAtItsNextCheck) {
  UsePorts(1);
  // Stopped as the connectivity test begins: the check after row 8 ends the step.
  display_.OnCall = [this](int, const test_support::RecordingPortDisplay::Shown& what) {
    // The display reports several kinds of content through one variant; get_if gives null for the
    // others, so the text is read only from a port status.
    const auto* status = std::get_if<PortStatus>(&what);
    if (status && status->Text == "Flash Connectivity Test") workers_[0]->StopRequest = true;
  };
  EXPECT_FALSE(Pretest(0));
  // The callback captures this test object, so it's taken off before the test ends.
  display_.OnCall = nullptr;
  // The request arrives before the row's library call, yet that call is still made; it's the
  // following row, QvxPtestSetChCeMap, that is no longer reached.
  EXPECT_EQ(CallsOf(0).back(), "QvxPtestFlashConnectivityTest");
  EXPECT_EQ(PortMPContexts[0].MajorStepCode, kStepStopRequest);
  EXPECT_EQ(PortMPContexts[0].SubErrorCode, kErrorStopRequest);
}

TEST_F(PretestStepTest, GradeCheckAlonePassesBeforeRow14) {
  SystemIniSetting.OnlyCheckB1xSameGrade = 1;
  SystemIniSetting.ShowOnlyCheckB1xMix = 1;
  std::strcpy(MPParameter.FlashPartNum, "B16A_TLC_512Gb");
  UsePorts(1);
  PortMPContexts[0].OnlyCheckB1xSameGrade = 1;
  EXPECT_TRUE(Pretest(0));
  const std::vector<std::string> calls = CallsOf(0);
  // Without at least two calls, size() - 2 below would wrap around to a huge index.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "QvxPtestDistinguishGrade");
  EXPECT_EQ(calls.back(), "QvxPtestReadDriveInfo");
}

TEST_F(PretestStepTest, GradeCheckWithoutItsBoundEntryFailsTheStep) {
  SystemIniSetting.OnlyCheckB1xSameGrade = 1;
  // The test before this one passes with ShowOnlyCheckB1xMix at 1. Here both switches are 0 while
  // the port still asks for the check, and the step has to fail instead of passing over it.
  SystemIniSetting.ShowOnlyCheckB1xMix = 0;
  SystemIniSetting.CheckB1xMix = 0;
  std::strcpy(MPParameter.FlashPartNum, "B16A_TLC_512Gb");
  UsePorts(1);
  PortMPContexts[0].OnlyCheckB1xSameGrade = 1;
  EXPECT_FALSE(Pretest(0));
  EXPECT_EQ(PortMPContexts[0].SubErrorCode, kErrorDistinguishGrade);
}

TEST_F(PretestStepTest, TotalCountFailureDoesNotFailTheStep) {
  UsePorts(1);
  // Two calls pass, in rows 20 and 23, and the third, the total count in row 27, fails. The same
  // entry failing in either earlier row ends the step, but here the codes stay 0 and the rows go
  // on to 31.
  pretest_.AddFault(EntryFault("QvxPtestCalBadBlockCnt", -1, kMakerFaultFail, 0x44, 0x55, 0, 2, 1));
  EXPECT_TRUE(Pretest(0));
  EXPECT_EQ(PortMPContexts[0].SubErrorCode | PortMPContexts[0].DllApiCode, 0);
  EXPECT_EQ(CallsOf(0).back(), "QvxPtestSetDiskCapacity");
}

TEST_F(PretestStepTest, OriginalBadBlocksFromTheInfoBlockOnlyInsideIt) {
  struct Case {
    uint8_t systemInfo70, param43;
    uint16_t blocks;
    // The limit lies at 4096 blocks of 64 bytes, which is 40000h bytes: 4096 passes and 4097 is 64
    // bytes too many. With 255 and 255 the offset alone is 255 * 255 * 512 = 33292800 bytes, far
    // past the dump, although 100 blocks would fit.
    bool passes;
  } cases[] = {{2, 4, 100, true}, {0, 0, 4096, true}, {255, 255, 100, false}, {0, 0, 4097, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.systemInfo70) + "/" + std::to_string(c.blocks));
    NextCase();
    UsePorts(1);
    PortMPContext& context = PortMPContexts[0];
    platform::StoreLe32(context.DriveSettingTable, 0x3C, 0);  // no scan of the original bad blocks
    // The stand-in leaves the parameter table and the system info as they are; the dump holds the
    // drive's info block.
    context.ParamTable[0x32] = static_cast<uint8_t>(c.blocks);
    // The block count is a 16-bit value with its low byte first: 4097 is 1001h and goes in as 01h,
    // 10h.
    context.ParamTable[0x33] = static_cast<uint8_t>(c.blocks >> 8);
    context.ParamTable[0x43] = c.param43;
    context.WorkBuffers[SystemInfo][0x70] = c.systemInfo70;
    // The two bytes multiply to a sector number: 2 and 4 give 8 sectors, so the bitmap starts at
    // byte 4096 of the info block.
    const size_t offset = size_t{c.systemInfo70} * c.param43 * 512;
    if (c.passes) {
      // The length is rounded up to whole sectors because the save call counts in sectors: 4096 +
      // 100 * 64 = 10496 bytes become 21 sectors, or 10752 bytes.
      std::vector<uint8_t> infoBlock((offset + size_t{c.blocks} * 64 + 511) / 512 * 512, 0);
      // Just the bitmap is 5Ah and the bytes before it stay 0, so in the first case a copy from a
      // wrong offset shows in the first byte.
      std::fill_n(infoBlock.begin() + static_cast<long>(offset), size_t{c.blocks} * 64, 0x5A);
      ASSERT_EQ(DllEntryPoints.dll_QvxPtestSaveInfoBlockOnly(context.HandleSlot, infoBlock.data(),
                                                             static_cast<uint32_t>(infoBlock.size() / 512), nullptr,
                                                             StatusTableOf(context)),
                1);
    }
    EXPECT_EQ(Pretest(0), c.passes);
    if (c.passes) {
      EXPECT_EQ(context.WorkBuffers[OrgBadBlockStatus][0], 0x5A);
      // The last byte of the bitmap, 6399 for 100 blocks, shows that the copy covers the full
      // length.
      EXPECT_EQ(context.WorkBuffers[OrgBadBlockStatus][size_t{c.blocks} * 64 - 1], 0x5A);
    } else {
      // The same error code as a failing QvxPtestScanOrgBadBlock, the call that this copy
      // replaces.
      EXPECT_EQ(context.SubErrorCode, 0x10);
      EXPECT_EQ(CallsOf(0).back(), "QvxPtestCalBadBlockCnt");  // row 20, before the copy
    }
  }
}

// A drive that keeps an info block from an earlier production, with its ISP revision mark at
// 400h: the dump then holds 400h + 64 KB of ISP code.
class PretestRestoreTest : public PretestStepTest {
 protected:
  // Needs UsePorts first, for the slot and the bound library entries, and has to run before
  // Pretest, whose system block row dumps what is saved here.
  void SaveOldInfoBlock() {
    std::vector<uint8_t> block(8 * 512, 0x3C);
    std::memcpy(block.data() + 0x400, "ISP Rev:", 8);
    ASSERT_EQ(DllEntryPoints.dll_QvxPtestSaveInfoBlockOnly(PortMPContexts[0].HandleSlot, block.data(), 8, nullptr,
                                                           StatusTableOf(PortMPContexts[0])),
              1);
    std::memset(PortMPContexts[0].MPInfoReadBack, 0x6B, sizeof PortMPContexts[0].MPInfoReadBack);
    // Drops this helper's own save from the record, so that any save found later was made by the
    // step.
    pretest_.ClearCalls();
  }
  // Gives copies of the matching calls in the order they were made, whatever port they came from.
  std::vector<MakerCallRecord> CallsNamed(const std::string& entry) const {
    std::vector<MakerCallRecord> calls;
    for (const MakerCallRecord& call : pretest_.Calls()) {
      if (entry == call.entry) calls.push_back(call);
    }
    return calls;
  }
};

TEST_F(PretestRestoreTest, FailureOnceTheOldInfoBlockIsRestorableWritesItBack) {
  struct Case {
    const char* name;
    const char* failing;
    bool restoreOption;
    uint8_t error;
    // A restore is expected only when the option is on and the failure comes after the erase scan
    // in row 18: rows 30 and 31 qualify, rows 7 and 12 don't.
    bool restored;
  } cases[] = {
      {"address tables", "QvxPtestGenDiffAddrTable", true, 0x14, true},
      {"disk capacity", "QvxPtestSetDiskCapacity", true, 0x15, true},
      {"option off", "QvxPtestGenDiffAddrTable", false, 0x14, false},
      {"before the erase scan", "QvxPtestSramTest", true, 0x07, false},
      {"flash configuration", "QvxPtestReadDriveInfo", true, 0x25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextCase();
    SystemIniSetting.EnableRestoreInfo = c.restoreOption;
    UsePorts(1);
    SaveOldInfoBlock();
    pretest_.AddFault(EntryFault(c.failing, 0, kMakerFaultFail, 0x44, 0x55));
    EXPECT_FALSE(Pretest(0));
    pretest_.ClearFaults();
    const PortMPContext& context = PortMPContexts[0];
    EXPECT_EQ(context.SubErrorCode, c.error);
    EXPECT_EQ(context.DllStatus, 0x44) << "the restore leaves the failure's status";
    EXPECT_TRUE(workers_[0]->IspBlockFound);
    // 400h bytes up to the mark and 10000h of code. The failing rows all come after the dump in
    // row 4, so the length is known even where nothing is restored.
    EXPECT_EQ(workers_[0]->IspCodeLength, 0x10400u);
    const std::vector<MakerCallRecord> saves = CallsNamed("QvxPtestSaveInfoBlockOnly");
    const std::vector<MakerCallRecord> mpInfo = CallsNamed("QvxPtestWriteMpInfo");
    if (c.restored) {
      ASSERT_EQ(saves.size(), 1u);
      ASSERT_EQ(mpInfo.size(), 1u);
      EXPECT_EQ(saves[0].arguments[1], reinterpret_cast<uintptr_t>(context.WorkBuffers[InfoBlockDump]));
      // 10400h / 512 is 130 sectors: the restore writes back the whole dumped length, not just the
      // 8 sectors that were saved.
      EXPECT_EQ(saves[0].arguments[2], 0x10400u / 512);
      EXPECT_EQ(mpInfo[0].arguments[1], reinterpret_cast<uintptr_t>(context.MPInfoReadBack));
      EXPECT_EQ(mpInfo[0].arguments[2], 16u);
      // The order matters: the info block is written first and the MP info last, with no library
      // call after it.
      EXPECT_EQ(pretest_.CalledEntries().back(), "QvxPtestWriteMpInfo");
    } else {
      EXPECT_TRUE(saves.empty() && mpInfo.empty());
    }
  }
  // Reads the dump left by the last case of the loop.
  EXPECT_EQ(platform::FileSize(TestResultFolder + "/Port0_DumpInfoBlockBuf.bin"), 0x10400);
}

TEST_F(PretestRestoreTest, IspCodePastTheDumpFailsTheSystemBlockRow) {
  UsePorts(1);
  SaveOldInfoBlock();
  // A mark left near the dump's end from an earlier run; the drive's own block has one at 400h,
  // so first make the drive's block one without a mark.
  std::vector<uint8_t> block(8 * 512, 0x3C);
  // With no mark in the drive's block, the search isn't satisfied at 400h and goes on to the one
  // planted further back.
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestSaveInfoBlockOnly(PortMPContexts[0].HandleSlot, block.data(), 8, nullptr,
                                                         StatusTableOf(PortMPContexts[0])),
            1);
  // Written straight into the dump buffer; the drive's block covers only the first 8 sectors and
  // leaves this place alone. Code of 10000h bytes from here would run to 408000h.
  std::memcpy(PortMPContexts[0].WorkBuffers[InfoBlockDump] + 0x3F8000, "ISP Rev:", 8);
  pretest_.ClearCalls();
  EXPECT_FALSE(Pretest(0));
  EXPECT_EQ(PortMPContexts[0].SubErrorCode, 0x26);
  // The error is the one of a failing QvxPtestDumpSysBlock, but that failure comes with api code
  // 1Fh; 0 shows that the call itself passed and the length check ended the step.
  EXPECT_EQ(PortMPContexts[0].DllApiCode, 0);
  EXPECT_EQ(workers_[0]->IspCodeLength, 0u);
  EXPECT_EQ(CallsOf(0).back(), "QvxPtestDumpSysBlock");
}

}  // namespace
