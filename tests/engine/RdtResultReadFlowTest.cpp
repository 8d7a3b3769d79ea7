// The RDT-result read flow on the bench: the dump path with and without the signature, the
// generated path, each failure's read-status code and message, a result placed past the dump,
// the channel logs, the status table's size and name, and work memory that runs out.

#include "engine/RdtResultReadFlow.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/WorkerFlows.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "sim/FaultInjector.h"
#include "sim/NvmeDrive.h"
#include "sim/RdtResult.h"
#include "tests/engine/WorkerBench.h"
#include "tests/support/OutOfMemory.h"

namespace {

using engine_test::MiniportDrives;
using test_support::EntryFault;
using Calls = std::vector<std::string>;

// A finished RDT result on the drive's flash, which its info block also keeps at page 2.
constexpr char kRdtOnFlash[] = "Rdt=1\nRdtFailFlags=0x40\nRdtFailCounts=3,1,1,1\nRdtInfoBlockPage=2\n";
// Appended to a drive's keys, this sends the read down the generated path: the case in
// EachStartingModeTakesItsPath that carries it expects no QvxPtestDumpSysBlock call, and the
// result's version text is then the first eight characters of this name, "Q1000-RD".
constexpr char kRdtFirmware[] = "IspVersion=Q1000-RDT\n";

// The library calls of the generated path in the order the flow must make them. The whole call
// list is compared for equality, so an added, dropped or swapped call fails the test.
// EachFailureLeavesItsCodeAndMessage injects a fault into these same entries one by one.
const Calls kGeneratingCalls = {"QvxPtestChkGPIOSetting",
                                "QvxPtestFlashConnectivityTest",
                                "QvxPtestSetChCeMap",
                                "QvxPtestTranDriveSettingTableToParamTable",
                                "QvxPtestSetCardMode",
                                "QvxPtestTranAdj",
                                "QvxPtestCheckRDTReport"};

// Appends the parts in order. An empty part adds nothing, so a caller can pass Calls{} for a stage
// that a case skips.
Calls Joined(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Fixture for one or more RDT reads. A test calls UseRdtDrives, then ReadContext, then Read, and
// looks at the context and the files afterwards; settings of its own go in between ReadContext and
// Read, because ReadContext clears the context.
class RdtResultReadFlowTest : public engine_test::WorkerBenchTest {
 protected:
  // Gives the bench new drives, drops the library faults of an earlier case and empties both
  // result folders. The tests check that certain files do not exist, so a file left by the
  // previous case of a loop would make the next one fail.
  void UseRdtDrives(int count, const std::string& keys) {
    UseDrives(MiniportDrives(count, keys));
    pretest_.ClearFaults();
    ForceDirectories(AppDir + "RDT File/DBG");
    for (const char* folder : {"RDT File/", "RDT File/DBG/"}) {
      for (const std::string& name : platform::ListFolder(AppDir + folder)) platform::DeleteFile(AppDir + folder + name);
    }
  }
  // Port 0's context as the run start leaves it for an RDT read.
  PortMPContext& ReadContext(int port = 0) {
    // The reference is to the global context that the worker of this port uses, so a test can
    // change it before the run and read the outcome from it after. A second call wipes the earlier
    // outcome.
    PortMPContext& context = PortMPContexts[port];
    engine_test::ClearContext(context, port);
    context.ReadRdtResultRun = 1;
    context.MpIspLength = 40000;
    context.SeedTableLength = 1000;
    // The label serial becomes the stem of the file names: port 0 gets DRIVE1, so its result is
    // expected in DRIVE1_RDT.bin and a failed run's status table in DBG/DRIVE1_Fail_Status.bin.
    platform::CopyToField(context.PortRunSettings.LabelSerialText, "DRIVE" + std::to_string(port + 1));
    return context;
  }
  // Runs one worker to its end and returns its result. The recorded library calls are cleared
  // first, so CalledEntries() afterwards holds those of this run alone.
  bool Read(int port = 0) {
    pretest_.ClearCalls();
    auto worker = MakeWorker(port);
    RunToEnd(*worker);
    // The worker is destroyed when this function returns, so the run mode it recorded is copied
    // out for the test.
    driveRunMode_ = worker->DriveRunMode;
    return worker->Result;
  }
  std::string RdtFile(const std::string& name) const { return AppDir + "RDT File/" + name; }
  // The block that the drive of the port (disk port + 1) keeps on its flash.
  std::vector<uint8_t> FlashResult(int port = 0) {
    // The expected bytes come from the simulated drive's settings and not from anything the flow
    // wrote. The rdtResult setting is dereferenced without a check, so the drive must have been
    // set up with a result.
    return sim::RdtResultBlockBytes(*Bench().NvmeDriveOfDisk(static_cast<uint32_t>(port) + 1)->Settings().rdtResult);
  }
  // Takes the block's raw storage, sizeof block bytes, so that a comparison covers the whole block
  // and not just chosen fields.
  static std::vector<uint8_t> Bytes(const RdtResultBlock& block) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
    return {bytes, bytes + sizeof block};
  }
  static std::string FailureText(const PortMPContext& context) {
    return std::string(platform::FieldText(context.RdtReadStatus.FailureText));
  }

  uint8_t driveRunMode_ = 0;
};

// The expected call list is put together from the keys of the case: an opening that depends on the
// starting mode, the dump unless the RDT firmware runs, the generating calls where the case says
// so, and the closing reset.
TEST_F(RdtResultReadFlowTest, EachStartingModeTakesItsPath) {
  struct Case {
    const char* what;
    std::string keys;
    bool generated;  // the library's RDT report check made the result
  } cases[] = {
      {"MPISP mode with the signature: the dumped result", std::string(kRdtOnFlash) + "RunMode=1\n", false},
      {"MPISP mode without it: generated", std::string(kRdtOnFlash) + "RunMode=1\nRdtSignature=0\n", true},
      {"ISP firmware: the dumped result", std::string(kRdtOnFlash) + "RunMode=2\n", false},
      {"ISP firmware without the signature: still the dumped result",
       std::string(kRdtOnFlash) + "RunMode=2\nRdtSignature=0\n", false},
      {"RDT firmware: generated, no dump", std::string(kRdtOnFlash) + "RunMode=2\n" + kRdtFirmware, true},
  };
  for (const Case& test : cases) {
    UseRdtDrives(1, test.keys);
    // Whichever path a case takes, the copy in the context and the file on disk must both equal
    // this block.
    const std::vector<uint8_t> onFlash = FlashResult();
    PortMPContext& context = ReadContext();
    ASSERT_TRUE(Read()) << test.what << ": " << FailureText(context);
    const bool ispStart = test.keys.find("RunMode=2") != std::string::npos;
    const bool rdtFirmware = test.keys.find(kRdtFirmware) != std::string::npos;
    // A drive that starts in its ISP firmware has its drive information read between the two
    // run-mode checks, the second of which follows the MPISP download. A drive already in MPISP
    // mode passes both checks first and is asked for its information after them.
    const Calls opening = ispStart ? Calls{"QvxPtestCheckRunMode", "QvxDataInVendorCmdReadDriveInfo",
                                           "QvxPtestCheckRunMode"}
                                   : Calls{"QvxPtestCheckRunMode", "QvxPtestCheckRunMode",
                                           "QvxDataInVendorCmdReadDriveInfo"};
    const Calls dump = rdtFirmware ? Calls{} : Calls{"QvxPtestDumpSysBlock"};
    EXPECT_EQ(pretest_.CalledEntries(),
              Joined({opening, dump, test.generated ? kGeneratingCalls : Calls{}, {"QvxPtestResetDrive"}}))
        << test.what;
    // The recorded mode is the one the drive started in. It stays 2 for an ISP start although the
    // run mode is checked again after the MPISP download.
    EXPECT_EQ(driveRunMode_, ispStart ? 2 : 1) << test.what;
    EXPECT_EQ(context.RdtReadStatus.ReadResult, 0) << test.what;
    EXPECT_EQ(Bytes(context.RdtResultCopy), onFlash) << test.what;
    // A missing file turns into an empty vector, so it shows up as a plain mismatch with the block
    // instead of a bad access.
    EXPECT_EQ(platform::ReadFileBytes(RdtFile("DRIVE1_RDT.bin")).value_or(std::vector<uint8_t>{}), onFlash) << test.what;
    EXPECT_EQ(platform::FileSize(RdtFile("DBG/Status.bin")), 1024000) << test.what;
    EXPECT_FALSE(platform::FileExists(RdtFile("DBG/DRIVE1_Fail_Status.bin"))) << test.what;
    // The field is read with a fixed length of 8 because the expected texts hold zero bytes:
    // "MPISP" is followed by three of them, and a C string would stop at the first.
    const std::string version(context.RdtReadStatus.FirmwareVersion, 8);
    // The generated result names the running firmware; the dumped one its own bytes 4-7 (zero).
    EXPECT_EQ(version, test.generated ? (rdtFirmware ? "Q1000-RD" : std::string("MPISP\0\0\0", 8))
                                      : std::string("p0000\0\0\0", 8))
        << test.what;
    EXPECT_EQ(platform::FileExists(TestResultFolder + "/Port0_RDT_DumpInfoBlockBuf.bin"), !rdtFirmware) << test.what;
    // UseRdtDrives empties only the two RDT folders, so this file has to go here. Otherwise the
    // last case, which makes no dump, would find the one of an earlier case.
    platform::DeleteFile(TestResultFolder + "/Port0_RDT_DumpInfoBlockBuf.bin");
  }
}

// The drive's GPIO flags go into the drive-setting table's feature word only as the ISP
// firmware reports them; a drive that started in another mode names none.
TEST_F(RdtResultReadFlowTest, GpioFlagsOnlyFromTheIspMode) {
  struct Case {
    const char* what;
    std::string keys;
    uint8_t featureWord;
  } cases[] = {
      {"RDT firmware", std::string(kRdtOnFlash) + "RunMode=2\nGpioFlags=0x09\n" + kRdtFirmware, 0x09},
      {"MPISP mode, generated", std::string(kRdtOnFlash) + "RunMode=1\nRdtSignature=0\nGpioFlags=0x09\n", 0x00},
  };
  for (const Case& test : cases) {
    UseRdtDrives(1, test.keys);
    PortMPContext& context = ReadContext();
    ASSERT_TRUE(Read()) << test.what << ": " << FailureText(context);
    // Both drives carry GpioFlags=0x09. The 0x00 of the second case therefore shows that the flow
    // left the flags out, not that the drive had none.
    EXPECT_EQ(context.DriveSettingTable[0x6C], test.featureWord) << test.what;
  }
}

// A result that is not kept in its file fails the read, as the RDT page's own read does.
TEST_F(RdtResultReadFlowTest, AResultFileThatCannotBeWrittenFailsTheRead) {
  UseRdtDrives(1, std::string(kRdtOnFlash) + kRdtFirmware);
  // A folder under the file's own name makes just this write fail, while the calls to the drive
  // and the library before it still succeed.
  ForceDirectories(RdtFile("DRIVE1_RDT.bin"));  // a folder where the file goes
  PortMPContext& context = ReadContext();
  EXPECT_FALSE(Read());
  EXPECT_EQ(context.RdtReadStatus.ReadResult, 0x3D);
  EXPECT_EQ(FailureText(context), "Cannot write RDT File/DRIVE1_RDT.bin");
  EXPECT_TRUE(platform::FileExists(RdtFile("DBG/DRIVE1_Fail_Status.bin")));
  // Taken away here so that the next part fails for its missing serial and not for this folder
  // again.
  platform::RemoveDirectory(RdtFile("DRIVE1_RDT.bin"));

  // Without a serial on the label there is no name to keep the result under.
  UseRdtDrives(1, std::string(kRdtOnFlash) + kRdtFirmware);
  PortMPContext& unnamed = ReadContext();
  // The whole field is zeroed, not just its first character. With no name, the status table has no
  // file either, which is why the DBG folder must stay empty although the read fails with the same
  // 0x3D as above.
  std::memset(unnamed.PortRunSettings.LabelSerialText, 0, sizeof unnamed.PortRunSettings.LabelSerialText);
  EXPECT_FALSE(Read());
  EXPECT_EQ(unnamed.RdtReadStatus.ReadResult, 0x3D);
  EXPECT_TRUE(platform::ListFolder(AppDir + "RDT File/DBG").empty());
}

// The text comes from bytes 4 to 7. The hex digits of the first two read as a year that picks the
// letter: 2001 gives A, 2019 gives S, the 19th letter, and 2020 gives T. The last two bytes follow
// as four hex digits, so 0xAB 0x0C ends in AB0C. The "p0000" of zero bytes in the first test fits
// the same count: 65 - 2001 is -1936, which in one byte is 112, the code of 'p'.
TEST_F(RdtResultReadFlowTest, VersionTextOfADumpedResult) {
  const struct {
    std::array<uint8_t, 8> bytes;
    const char* text;
  } cases[] = {
      {{0, 0, 0, 0, 0x20, 0x19, 0x01, 0x02}, "S0102"},
      {{0, 0, 0, 0, 0x20, 0x20, 0xAB, 0x0C}, "TAB0C"},
      {{0, 0, 0, 0, 0x20, 0x01, 0x00, 0xFF}, "A00FF"},
  };
  for (const auto& test : cases) EXPECT_EQ(DumpedRdtVersionText(test.bytes), test.text);
}

TEST_F(RdtResultReadFlowTest, EachFailureLeavesItsCodeAndMessage) {
  struct Case {
    const char* what;
    std::string keys;
    const char* failingEntry;  // null: the MPISP download fails on the device layer
    uint32_t after;            // calls of it that pass first
    // The code alone does not name the step: 0x26 stands both for drive information outside ISP
    // mode and for the system-block dump. The message tells them apart.
    uint8_t code;
    // The pair in brackets is the status and return code of the failing library call, here the
    // injected 0x44 and 0x55. The MPISP download fails on the device layer without a library call,
    // so its message shows 0x00/0x00.
    const char* message;
  } cases[] = {
      {"drive information in ISP mode", "RunMode=2\n", "QvxDataInVendorCmdReadDriveInfo", 0, 0x25,
       "Read Drive Info Fail(0x44/0x55)"},
      {"MPISP download", "RunMode=2\n", nullptr, 0, 0x04, "Download MPISP Fail(0x00/0x00)"},
      {"run mode after the download", "RunMode=2\n", "QvxPtestCheckRunMode", 1, 0x05, "Not MPISP Mode"},
      {"drive information outside ISP mode", "RunMode=0\n", "QvxDataInVendorCmdReadDriveInfo", 0, 0x26,
       "Read Drive Info in not ISP mode Fail(0x44/0x55)"},
      {"system-block dump", "RunMode=2\n", "QvxPtestDumpSysBlock", 0, 0x26, "Dump SysBlock Fail(0x44/0x55)"},
      {"GPIO setting", kRdtFirmware, "QvxPtestChkGPIOSetting", 0, 0x06, "Check GPIO Setting Fail(0x44/0x55)"},
      {"connectivity", kRdtFirmware, "QvxPtestFlashConnectivityTest", 0, 0x08,
       "Check Flash Connectivity Fail(0x44/0x55)"},
      {"CH/CE map", kRdtFirmware, "QvxPtestSetChCeMap", 0, 0x09, "Gen CH/CE Map Fail(0x44/0x55)"},
      {"parameter table", kRdtFirmware, "QvxPtestTranDriveSettingTableToParamTable", 0, 0x0A,
       "Gen Database to Parameter Fail(0x44/0x55)"},
      {"card mode", kRdtFirmware, "QvxPtestSetCardMode", 0, 0x0B, "Set Card Mode Fail(0x44/0x55)"},
      {"adjustment", kRdtFirmware, "QvxPtestTranAdj", 0, 0x0C, "Tran Adj Fail(0x44/0x55)"},
      {"RDT report check", kRdtFirmware, "QvxPtestCheckRDTReport", 0, 0x20, ""},
      {"reset after a good read", kRdtFirmware, "QvxPtestResetDrive", 0, 0x1D, "Reset CPU Fail(0x44/0x55)"},
  };
  for (const Case& test : cases) {
    UseRdtDrives(1, std::string(kRdtOnFlash) + test.keys);
    if (test.failingEntry) {
      // The count of calls that pass first lets one entry fail at different points: with 1, the
      // opening run-mode check succeeds and the check after the MPISP download fails.
      pretest_.AddFault(EntryFault(test.failingEntry, -1, kMakerFaultFail, 0x44, 0x55, 0, test.after));
    } else {
      Bench().Faults().Add(sim::FaultRule{.layer = sim::Layer::Nvme, .code = 0xC1, .kind = sim::FaultKind::NvmeStatus,
                                          .sc = 2});
    }
    PortMPContext& context = ReadContext();
    EXPECT_FALSE(Read()) << test.what;
    EXPECT_EQ(context.RdtReadStatus.ReadResult, test.code) << test.what;
    EXPECT_EQ(FailureText(context), test.message) << test.what;
    // A failed report check leaves the message empty. Its return code goes to LibraryErrorCode
    // instead.
    if (test.code == 0x20) {
      EXPECT_EQ(context.RdtReadStatus.LibraryErrorCode, 0x55) << test.what;
    }
    // The drive is reset and the status table kept under the failure's name on every path.
    EXPECT_EQ(pretest_.CalledEntries().back(), "QvxPtestResetDrive") << test.what;
    EXPECT_EQ(platform::FileSize(RdtFile("DBG/DRIVE1_Fail_Status.bin")), 1024000) << test.what;
    EXPECT_FALSE(platform::FileExists(RdtFile("DBG/Status.bin"))) << test.what;
    // With 0x1D the reset fails after the result has been written, so the file stays although the
    // read counts as failed. The other failures come before the write and must leave no result
    // file.
    EXPECT_EQ(platform::FileExists(RdtFile("DRIVE1_RDT.bin")), test.code == 0x1D) << test.what;
    for (uint8_t* buffer : context.WorkBuffers) EXPECT_EQ(buffer, nullptr) << test.what;
  }
}

TEST_F(RdtResultReadFlowTest, FailuresOfTheSystemBlockAndTheRunModeCheck) {
  // No info block on the drive: the dump's flag is clear.
  UseRdtDrives(1, "RunMode=2\n");
  // The drive has no Rdt key. The dump call itself succeeds here, so the failure must come from
  // the flow's check of the flag, with the same code as a failed dump but a message of its own.
  PortMPContext& context = ReadContext();
  EXPECT_FALSE(Read());
  EXPECT_EQ(context.RdtReadStatus.ReadResult, 0x26);
  EXPECT_EQ(FailureText(context), "Dump Info Block Fail(Flag = 0x0)");

  // A result that the drive information places past the 4 MB dump is not read from beyond it.
  UseRdtDrives(1, "Rdt=1\nRdtInfoBlockPage=200\nRunMode=2\n");
  PortMPContext& farContext = ReadContext();
  // The size is in KB. Page 200 starts at 0x320000, or 16,384 bytes a page, and 1,024 KB more ends
  // at 0x420000. That is 0x20000 past the 0x400000 bytes of the dump, although the start still
  // lies inside it, so a check of the offset alone would let it through.
  farContext.RDTResultSize = 1024;
  EXPECT_FALSE(Read());
  EXPECT_EQ(farContext.RdtReadStatus.ReadResult, 0x26);
  EXPECT_EQ(FailureText(farContext), "RDT Result Past Info Block Dump(Offset = 0x320000)");
  EXPECT_FALSE(platform::FileExists(RdtFile("DRIVE1_RDT.bin")));

  // The run-mode check records the port's failure record, not the read status; an earlier
  // result of the context does not stay to be shown.
  UseRdtDrives(1, kRdtOnFlash);
  PortMPContext& modeContext = ReadContext();
  // Plants a signature as an earlier read would have left it. The check for no signature further
  // down then proves that the flow clears the copy even when it fails at its first call.
  std::memcpy(modeContext.RdtResultCopy.Signature, "RDT@", 4);
  pretest_.AddFault(EntryFault("QvxPtestCheckRunMode", -1, kMakerFaultFail, 0x06, 0x01));
  EXPECT_FALSE(Read());
  EXPECT_EQ(modeContext.RdtReadStatus.ReadResult, 0);
  EXPECT_EQ(modeContext.SubErrorCode, 0x02);
  EXPECT_EQ(modeContext.DllApiCode, 0x01);
  EXPECT_EQ(modeContext.DllStatus, 0x06);
  EXPECT_EQ(modeContext.DllReturnCode, 0x01);
  EXPECT_FALSE(HasRDTSignature(modeContext.RdtResultCopy));
  // After the failed check nothing but the reset may reach the library: no drive information, no
  // dump and no generating call.
  EXPECT_EQ(pretest_.CalledEntries(), (Calls{"QvxPtestCheckRunMode", "QvxPtestResetDrive"}));
  EXPECT_TRUE(platform::FileExists(RdtFile("DBG/DRIVE1_Fail_Status.bin")));
}

TEST_F(RdtResultReadFlowTest, WorkMemoryThatRunsOutTouchesNeitherTheDriveNorTheStatus) {
  UseRdtDrives(1, kRdtOnFlash);
  PortMPContext& context = ReadContext();
  // A leftover code from an earlier run. Reading 0 afterwards shows that the port reset cleared it
  // before the memory ran out.
  context.RdtReadStatus.ReadResult = 0x26;
  bool passed = true;
  {
    // The shortage ends with this block, so the checks below run with memory available again.
    test_support::ScopedOutOfMemory outOfMemory(0);
    passed = Read();
  }
  EXPECT_FALSE(passed);
  EXPECT_TRUE(pretest_.CalledEntries().empty());
  EXPECT_EQ(context.RdtReadStatus.ReadResult, 0) << "cleared by the port reset, no code of its own";
  EXPECT_FALSE(platform::FileExists(RdtFile("DBG/DRIVE1_Fail_Status.bin")));
  for (uint8_t* buffer : context.WorkBuffers) EXPECT_EQ(buffer, nullptr);
}

// Channel logs need both a result of at least 3,424 KB and the Fw2Firmware option; the second and
// third cases each miss one of the two. Four logs of 835,584 bytes (816 KB) take 3,264 KB, which
// leaves 160 KB of the smallest result that has them.
TEST_F(RdtResultReadFlowTest, ChannelLogsOfALargeResult) {
  struct Case {
    uint32_t sizeKb;
    int32_t fw2;
    bool logs;
  } cases[] = {{3424, 1, true}, {3423, 1, false}, {3424, 0, false}};
  for (const Case& test : cases) {
    UseRdtDrives(1, std::string(kRdtOnFlash) + kRdtFirmware);
    SystemIniSetting.Fw2Firmware = test.fw2;
    PortMPContext& context = ReadContext();
    context.RDTResultSize = test.sizeKb;
    ASSERT_TRUE(Read()) << test.sizeKb;
    EXPECT_EQ(platform::FileSize(RdtFile("DRIVE1_RDT.bin")), int64_t{test.sizeKb} * 1024) << test.sizeKb;
    for (int channel = 0; channel < 4; ++channel) {
      const std::string log = RdtFile("DRIVE1_CH" + std::to_string(channel) + "_CRLC_log.bin");
      EXPECT_EQ(platform::FileExists(log), test.logs) << log;
      if (test.logs) {
        EXPECT_EQ(platform::FileSize(log), 835584) << log;
      }
    }
  }
}

// A StatusBinSize of 2 gives a table of 2 x 1,048,576 bytes. Zero and a negative value both fall
// back to the default of 1,024,000 bytes.
TEST_F(RdtResultReadFlowTest, StatusTableSizeAndSerialsThatNameNoOtherFolder) {
  const struct {
    int32_t statusBinSize;
    int64_t bytes;
  } sizes[] = {{2, 2097152}, {0, 1024000}, {-1, 1024000}};
  for (const auto& size : sizes) {
    UseRdtDrives(1, std::string(kRdtOnFlash) + kRdtFirmware);
    SystemIniSetting.StatusBinSize = size.statusBinSize;
    ReadContext();
    ASSERT_TRUE(Read());
    EXPECT_EQ(platform::FileSize(RdtFile("DBG/Status.bin")), size.bytes) << size.statusBinSize;
  }
  // The option is a global and still holds -1 from the last case, so it is set back before the
  // part about the serial.
  SystemIniSetting.StatusBinSize = 0;

  UseRdtDrives(1, std::string(kRdtOnFlash) + kRdtFirmware);
  PortMPContext& context = ReadContext();
  // The six characters before the x must each become an underscore, which gives ______x. Used as
  // it stands, the serial would lead two folders up from RDT File, which is the path that the last
  // check looks at.
  platform::CopyToField(context.PortRunSettings.LabelSerialText, "../../x");
  ASSERT_TRUE(Read());
  EXPECT_TRUE(platform::FileExists(RdtFile("______x_RDT.bin")));
  EXPECT_FALSE(platform::FileExists(AppDir + "../x_RDT.bin"));
}

// Twelve drives at once; the labels of ports 6 to 11 show one serial, so their files are kept
// apart by the port.
TEST_F(RdtResultReadFlowTest, TwelveDrivesReadAtOnce) {
  UseRdtDrives(12, std::string(kRdtOnFlash) + "RunMode=2\n");
  std::vector<std::unique_ptr<InitQvxDiskThread>> workers;
  for (int port = 0; port < 12; ++port) {
    PortMPContext& context = ReadContext(port);
    if (port >= 6) platform::CopyToField(context.PortRunSettings.LabelSerialText, "SHARED");
    workers.push_back(MakeWorker(port));
    // The port is marked as running before its worker is let go. The mask must be back at 0 once
    // the twelve workers have ended.
    RunningPortMask |= PortBit(port);
  }
  // Taken after the last port is marked and before a worker resumes, so the twelve workers share
  // one snapshot that names the full set of ports.
  const std::shared_ptr<const RunSnapshot> run = TakeRunSnapshot(RunningPortMask);
  for (auto& worker : workers) {
    worker->SetRunSnapshot(run);
    worker->Resume();
  }
  for (int port = 0; port < 12; ++port) {
    ASSERT_TRUE(workers[port]->WaitFor(platform::INFINITE));
    EXPECT_TRUE(workers[port]->Result) << port << ": " << FailureText(PortMPContexts[port]);
    EXPECT_EQ(Bytes(PortMPContexts[port].RdtResultCopy), FlashResult(port)) << port;
    // A shared serial gets the port added, for example SHARED_Port6, and none of the six ports may
    // take the bare name. Serials that occur once stay as they are.
    const std::string name = port >= 6 ? "SHARED_Port" + std::to_string(port) : "DRIVE" + std::to_string(port + 1);
    EXPECT_EQ(platform::ReadFileBytes(RdtFile(name + "_RDT.bin")), FlashResult(port)) << port;
  }
  EXPECT_FALSE(platform::FileExists(RdtFile("SHARED_RDT.bin")));
  EXPECT_EQ(RunningPortMask, 0u);
  // The twelve workers keep their status table under this one name, so the size check makes sure
  // that a whole table is left and not a mix or a fragment.
  EXPECT_EQ(platform::FileSize(RdtFile("DBG/Status.bin")), 1024000);
}

// The other tests run the worker without asking which flow it picked. This one ties the
// ReadRdtResultRun option to the choice, then checks that the run left a signed result in the
// context.
TEST_F(RdtResultReadFlowTest, TheWorkerRunsThisFlowInAnRdtReadRun) {
  UseRdtDrives(1, std::string(kRdtOnFlash) + "RunMode=2\n");
  PortMPContext& context = ReadContext();
  EXPECT_EQ(SelectWorkerFlow(context), WorkerFlow::RdtResultRead);
  EXPECT_TRUE(Read());
  EXPECT_TRUE(HasRDTSignature(context.RdtResultCopy));
}

}  // namespace
