#include "devinfo/RdtDriveRead.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "engine/MPFileStore.h"
#include "engine/VendorLibraries.h"
#include "engine/VendorLibraryBinding.h"
#include "platform/DeviceIo.h"
#include "platform/Files.h"
#include "sim/Bench.h"
#include "tests/support/StandInLibraries.h"
#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/TextControls.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAre;

// Disk 1 on the maker's miniport, in its RDT firmware, with a controller id of 0300h.
constexpr const char* kDrive =
    "[Disk1]\nKind=NvmeMiniport\nControllerId=0x030000\nRunMode=2\nIspVersion=Q1000-RDT\n"
    "Rdt=1\nRdtFailFlags=0x0012\nRdtBadBlocks=1:2:2:3:1:1:2:0xFE:0x456:291:60:1\n";
// The bench description writes this id as 0x030000, which is the same value shifted up by eight
// bits.
constexpr uint32_t kControllerId = 0x0300;

// The main window's port labels and the RDT page's two fields.
class RdtPageWindow : public toolkit::Form {
 public:
  RdtPageWindow() : Form("RdtPageWindow", BuiltInCode{}) {
    for (int n = 1; n <= 12; ++n) Add<toolkit::Label>("LB_Device" + std::to_string(n));
  }
  toolkit::Edit& Edit_RDTResult{Add<toolkit::Edit>("Edit_RDTResult")};
  toolkit::Edit& Edit_RDTFWVer{Add<toolkit::Edit>("Edit_RDTFWVer")};
  // Ports count from 0 and labels from 1, so port 0 sets LB_Device1.
  void SetLabel(int port, const std::string& caption) { Find<toolkit::Label>("LB_Device%d", port + 1).SetCaption(caption); }
};

// A station folder with the sample run files, the stand-ins bound, and a bench.
class RdtDriveReadTest : public test_support::ToolkitTest {
 protected:
  // AppDir, SystemIniSetting, UsbBridgeMode and MPFileStore are globals that outlive a test, so
  // they are set up here instead of being taken as the previous test left them.
  RdtDriveReadTest() : pretest_(kPretestLibraryName), command_(kCommandLibraryName) {
    AppDir = Folder();
    SystemIniSetting = __SYSTEM_INI{};
    UsbBridgeMode = 0;
    // The run files are copied, so a test can delete one, as the MPISP test does, without harming
    // the built program's folder.
    for (const char* folder : {"Firmware", "Tables", "DriveSetting"}) {
      fs::copy(fs::path(test_support::BuiltProgramFolder()) / folder, InFolder(folder), fs::copy_options::recursive);
    }
    CreateLogFolders();
    EXPECT_TRUE(AllocateIspImageBuffers(MPFileStore));
    auto lookup = [](const test_support::StandInLibrary& library) {
      return [&library](const std::string& name) { return library.Symbol(name); };
    };
    EXPECT_EQ(BindPretestLibrary(lookup(pretest_)), 0);
    EXPECT_EQ(BindCommandLibrary(lookup(command_)), 0);
    inputs_.FlashPartName = "B16A_TLC_512Gb";
    // The saved files take their names from this serial, for example RDT0001_RDT.bin.
    window_.SetLabel(0, "[Port0] SN:RDT0001");
    UseBench(kDrive);
  }
  ~RdtDriveReadTest() override {
    // The backend is process-wide, so it is removed before the fixture's own members are
    // destroyed.
    platform::InstallDeviceBackend(nullptr);
    FreeIspImageBuffers(MPFileStore);
    UsbBridgeMode = 0;
    AppDir.clear();
  }

  // Loads a new machine from the description and puts it in place of the old one. Tests with
  // several cases call it per case, so that a case does not start from a drive an earlier read has
  // already changed.
  void UseBench(const std::string& description) {
    WriteFile("Bench.ini", description);
    bench_ = sim::LoadBench(InFolder("Bench.ini"));
    platform::InstallDeviceBackend(bench_);
  }
  bool Read(uint32_t controllerId = kControllerId) {
    // Without this, DriveCalls and Calls would also report the entries of earlier reads.
    pretest_.ClearCalls();
    RdtDriveReadPage page{window_, window_.Edit_RDTResult, window_.Edit_RDTFWVer, inputs_};
    // The read is made for port 0, whose label the constructor filled. block_ is not cleared
    // first, so after a failed read it may still hold an earlier result.
    return ReadRDTResultFromDrive(page, 0, controllerId, *block_);
  }
  // The pretest entries the read called on the drive, after its drive scan.
  std::vector<std::string> DriveCalls() const {
    std::vector<std::string> entries = pretest_.CalledEntries();
    // Searches from the end for the last open; base() of a reverse iterator points just behind the
    // element found, so the list starts with the call after it. If no open was recorded, base() is
    // the beginning and all entries are returned. An empty list therefore means that nothing was
    // called after the last open.
    auto open = std::find(entries.rbegin(), entries.rend(), "QvxNVMeOpenPCIeDrive");
    return std::vector<std::string>(open.base(), entries.end());
  }
  // The files below "RDT File", by their path from there.
  std::vector<std::string> RdtFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(InFolder("RDT File"))) {
      // Folders are skipped, so empty ones left in place do not disturb the comparison.
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), InFolder("RDT File")).string());
    }
    // Directory iteration has no fixed order, and the tests compare with sorted lists.
    std::sort(files.begin(), files.end());
    return files;
  }
  Bytes File(const std::string& relative) const {
    auto bytes = platform::ReadFileBytes(InFolder(relative));
    // A file that cannot be read gives an empty vector, which the size checks in the tests then
    // reject.
    return bytes ? *bytes : Bytes();
  }
  void ClearRdtFiles() const {
    fs::remove_all(InFolder("RDT File"));
    // The folders must be made again, because RdtFiles throws when "RDT File" does not exist.
    CreateLogFolders();
  }

  test_support::StandInLibrary pretest_;
  test_support::StandInLibrary command_;
  std::shared_ptr<sim::Machine> bench_;
  RdtPageWindow window_;
  RunFileInputs inputs_;
  std::unique_ptr<RdtResultBlock> block_ = std::make_unique<RdtResultBlock>();
};

// The order counts: a successful read must match the whole list, and EachFailingStepEndsTheRead
// cuts it at the failing entry and uses the entry's index to decide which files to expect.
const std::vector<std::string> kEveryStep = {
    "QvxDataInVendorCmdReadDriveInfo", "QvxPtestDownloadMpisp", "QvxPtestCheckRunMode",
    "QvxPtestChkGPIOSetting", "QvxPtestFlashConnectivityTest", "QvxPtestSetChCeMap",
    "QvxPtestTranDriveSettingTableToParamTable", "QvxPtestSetCardMode", "QvxPtestTranAdj",
    "QvxPtestCheckRDTReport", "QvxPtestResetDrive", "QvxNVMeClosePCIeDrive"};

TEST_F(RdtDriveReadTest, ASuccessfulReadSavesTheBlockAndItsTables) {
  ASSERT_TRUE(Read()) << window_.Edit_RDTResult.Text();
  EXPECT_TRUE(HasRDTSignature(*block_));
  EXPECT_EQ(block_->FailFlags, 0x0012);
  EXPECT_EQ(block_->BadBlocks[0].Block, 0x456);
  // The bench's version Q1000-RDT has nine characters; the field shows the first eight.
  EXPECT_EQ(window_.Edit_RDTFWVer.Text(), "Q1000-RD");
  EXPECT_EQ(DriveCalls(), kEveryStep);

  EXPECT_THAT(RdtFiles(), ElementsAre("DBG/CardMode.bin", "DBG/Param.bin", "DBG/Status.bin", "RDT0001_RDT.bin"));
  // The saved file is the block byte for byte, with no header or conversion.
  EXPECT_EQ(File("RDT File/RDT0001_RDT.bin"), Bytes(reinterpret_cast<uint8_t*>(block_.get()),
                                                    reinterpret_cast<uint8_t*>(block_.get()) + sizeof(RdtResultBlock)));
  const Bytes parameters = File("RDT File/DBG/Param.bin");
  ASSERT_EQ(parameters.size(), 1024u);
  const Bytes cardMode = File("RDT File/DBG/CardMode.bin");
  // The file has a fixed size of 9216 bytes: 1024 bytes of parameters, then the seed table, then
  // zeros up to the end. The three comparisons below cover these parts without a gap.
  ASSERT_EQ(cardMode.size(), 9216u);
  const Bytes seed = File("Tables/SeedTable2304.bin");
  EXPECT_EQ(Bytes(cardMode.begin(), cardMode.begin() + 1024), parameters);
  EXPECT_EQ(Bytes(cardMode.begin() + 1024, cardMode.begin() + 1024 + seed.size()), seed);
  EXPECT_EQ(Bytes(cardMode.begin() + 1024 + seed.size(), cardMode.end()), Bytes(9216 - 1024 - seed.size(), 0));
  // This is the size while the fixture leaves Options.StatusBinSize alone; the next test sets it.
  EXPECT_EQ(File("RDT File/DBG/Status.bin").size(), 1024000u);

  // The lengths in sectors: the drive information 4, the MPISP image and the card mode rounded
  // up, GPIO 1, connectivity 2, reset mode 0.
  const std::vector<MakerCallRecord> calls = pretest_.Calls();
  // Gives one argument of the first call to an entry. An entry that was not called gives 0xDEAD
  // and not 0, since 0 is what the reset is expected to pass and a missing call would otherwise go
  // unnoticed.
  auto argument = [&calls](const char* entry, int at) {
    for (const MakerCallRecord& call : calls)
      if (std::string(call.entry) == entry) return call.arguments[at];
    return uint64_t{0xDEAD};
  };
  const size_t mpisp = File("Firmware/MPISP5813.bin").size();
  EXPECT_EQ(argument("QvxDataInVendorCmdReadDriveInfo", 2), 4u);
  // A started sector counts as a whole one: 1025 bytes would make 2 + 1 = 3 sectors.
  EXPECT_EQ(argument("QvxPtestDownloadMpisp", 2), mpisp / 512 + (mpisp % 512 != 0));
  EXPECT_EQ(argument("QvxPtestChkGPIOSetting", 3), 1u);
  EXPECT_EQ(argument("QvxPtestFlashConnectivityTest", 3), 2u);
  // Only the parameters and the seed table are counted, not the zero fill that brings the saved
  // file to 9216 bytes.
  EXPECT_EQ(argument("QvxPtestSetCardMode", 2), (1024 + seed.size() + 511) / 512);
  EXPECT_EQ(argument("QvxPtestResetDrive", 1), 0u);
}

TEST_F(RdtDriveReadTest, TheStatusTableHasTheStationsSize) {
  // The option counts in units of 1048576 bytes.
  inputs_.Options.StatusBinSize = 2;
  ASSERT_TRUE(Read());
  EXPECT_EQ(File("RDT File/DBG/Status.bin").size(), 2u * 1048576);
}

// Each library call of the read failing in turn: its message with the status bytes, the failure's
// status file, and the reset and the close after it.
TEST_F(RdtDriveReadTest, EachFailingStepEndsTheRead) {
  struct Case {
    const char* entry;
    const char* message;
  };
  // Nine of the steps show both status bytes. The report step shows a text chosen by the second
  // byte alone, and 0x34 is not a code with a text of its own.
  const Case cases[] = {
      {"QvxDataInVendorCmdReadDriveInfo", "Read Drive Info Fail(0x12/0x34)"},
      {"QvxPtestDownloadMpisp", "Download MPISP Fail(0x12/0x34)"},
      {"QvxPtestCheckRunMode", "Check Run Mode Fail(0x12/0x34)"},
      {"QvxPtestChkGPIOSetting", "Check GPIO Setting Fail(0x12/0x34)"},
      {"QvxPtestFlashConnectivityTest", "Check Flash Connectivity Fail(0x12/0x34)"},
      {"QvxPtestSetChCeMap", "Gen CH/CE Map Fail(0x12/0x34)"},
      {"QvxPtestTranDriveSettingTableToParamTable", "Gen Database to Parameter Fail(0x12/0x34)"},
      {"QvxPtestSetCardMode", "Set Card Mode Fail(0x12/0x34)"},
      {"QvxPtestTranAdj", "Tran Adj Fail(0x12/0x34)"},
      {"QvxPtestCheckRDTReport", "(0x34) : Unknown Fail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    UseBench(kDrive);
    ClearRdtFiles();
    pretest_.ClearFaults();
    pretest_.AddFault(test_support::EntryFault(c.entry, -1, kMakerFaultFail, 0x12, 0x34));
    // Reset to black so that the red checked below must come from this read and not from the case
    // before.
    window_.Edit_RDTResult.SetFontColor(toolkit::colors::Black);
    EXPECT_FALSE(Read());
    EXPECT_EQ(window_.Edit_RDTResult.Text(), c.message);
    EXPECT_EQ(window_.Edit_RDTResult.FontColor(), toolkit::colors::Red);
    auto failed = std::find(kEveryStep.begin(), kEveryStep.end(), c.entry);
    // The steps up to and including the failing one are expected, then the reset and the close. A
    // failing QvxPtestChkGPIOSetting, for example, gives four steps followed by these two.
    std::vector<std::string> expected(kEveryStep.begin(), failed + 1);
    expected.insert(expected.end(), {"QvxPtestResetDrive", "QvxNVMeClosePCIeDrive"});
    EXPECT_EQ(DriveCalls(), expected);
    // Index 9 is QvxPtestCheckRDTReport. Only a failure there leaves the card mode and parameter
    // files; a failure of QvxPtestSetCardMode (7) or QvxPtestTranAdj (8) still leaves the status
    // file alone.
    const std::vector<std::string> debugFiles = failed - kEveryStep.begin() >= 9
                                                    ? std::vector<std::string>{"DBG/CardMode.bin", "DBG/Param.bin",
                                                                               "DBG/RDT0001_Fail_Status.bin"}
                                                    : std::vector<std::string>{"DBG/RDT0001_Fail_Status.bin"};
    EXPECT_EQ(RdtFiles(), debugFiles);
  }
}

TEST_F(RdtDriveReadTest, TheLibrarysRdtErrorCodesAreShownAsText) {
  // The second byte, 3, selects the text. Had the first byte been used, code 5 would show "Read
  // Ram Fail in Step2".
  pretest_.AddFault(test_support::EntryFault("QvxPtestCheckRDTReport", -1, kMakerFaultFail, 0x05, 0x03));
  EXPECT_FALSE(Read());
  EXPECT_EQ(window_.Edit_RDTResult.Text(), "Read RDT Result Vendor Command Fail");
  // The fault has to go, or the second read would again fail with code 3 before the missing result
  // could show.
  pretest_.ClearFaults();
  UseBench("[Disk1]\nKind=NvmeMiniport\nControllerId=0x030000\nRunMode=2\n");  // no RDT result on the flash
  EXPECT_FALSE(Read());
  EXPECT_EQ(window_.Edit_RDTResult.Text(), "Cannot Find RDT Block");
}

TEST_F(RdtDriveReadTest, FailuresAfterTheBlockWasRead) {
  // The reset after a good read fails: the block is saved, the read fails, its status table is
  // kept under the failure's name.
  pretest_.AddFault(test_support::EntryFault("QvxPtestResetDrive", -1, kMakerFaultFail, 0x02, 0x00));
  // A reset failure turns the whole read into a failure even though the result file is already
  // written, so the file's presence does not prove success.
  EXPECT_FALSE(Read());
  EXPECT_EQ(window_.Edit_RDTResult.Text(), "Reset CPU Fail(0x02/0x00)");
  EXPECT_THAT(RdtFiles(), ElementsAre("DBG/CardMode.bin", "DBG/Param.bin", "DBG/RDT0001_Fail_Status.bin",
                                      "RDT0001_RDT.bin"));

  // The close after a good read fails: shown, the result stays.
  ClearRdtFiles();
  pretest_.ClearFaults();
  pretest_.AddFault(test_support::EntryFault("QvxNVMeClosePCIeDrive", -1, kMakerFaultFail, 0x02, 0x00, 0, 1));
  // The read still returns true while the field shows a failure text, so callers must judge by the
  // return value and not by the field.
  EXPECT_TRUE(Read());
  EXPECT_EQ(window_.Edit_RDTResult.Text(), "QvxNVMeClosePCIeDrive Fail");
  EXPECT_THAT(RdtFiles(), ElementsAre("DBG/CardMode.bin", "DBG/Param.bin", "DBG/Status.bin", "RDT0001_RDT.bin"));
}

TEST_F(RdtDriveReadTest, ADriveThatDoesNotRunTheMpispStopsTheRead) {
  // The flash-ID block read after the download comes back as zeros: run mode 0.
  UseBench(std::string(kDrive) + "[Fault0]\nOn=nvme:0xC2\nFail=baddata\nAfter=1\nTimes=1\n");
  EXPECT_FALSE(Read());
  // Here the call itself goes through and the mode it finds is the wrong one; a failing call would
  // show "Check Run Mode Fail" with its status bytes.
  EXPECT_EQ(window_.Edit_RDTResult.Text(), "Not MPISP mode");
  EXPECT_EQ(DriveCalls(), (std::vector<std::string>{"QvxDataInVendorCmdReadDriveInfo", "QvxPtestDownloadMpisp",
                                                    "QvxPtestCheckRunMode", "QvxPtestResetDrive",
                                                    "QvxNVMeClosePCIeDrive"}));
  EXPECT_THAT(RdtFiles(), ElementsAre("DBG/RDT0001_Fail_Status.bin"));
}

TEST_F(RdtDriveReadTest, RunFilesThatCannotBeLoadedStopTheRead) {
  ASSERT_TRUE(platform::DeleteFile(InFolder("Firmware/MPISP5813.bin")));
  // The missing file is reported twice: in one message box, which OkEachMessage confirms and
  // returns, and as a general text in the result field.
  std::vector<std::string> messages = OkEachMessage(1, [&] { EXPECT_FALSE(Read()); });
  EXPECT_THAT(messages, ElementsAre("Cannot Open " + InFolder("Firmware/MPISP5813.bin")));
  EXPECT_EQ(window_.Edit_RDTResult.Text(), "Load Bin File Fail");
  // The run files are loaded before the first step on the drive, yet the drive is already open, so
  // the reset and the close still follow.
  EXPECT_EQ(DriveCalls(), (std::vector<std::string>{"QvxPtestResetDrive", "QvxNVMeClosePCIeDrive"}));
  EXPECT_THAT(RdtFiles(), ElementsAre("DBG/RDT0001_Fail_Status.bin"));
}

TEST_F(RdtDriveReadTest, NoDriveOfThatControllerMeansNoCallOnADrive) {
  struct Case {
    const char* what;
    std::string bench;
    uint32_t controllerId;
    bool usbBridge;
    const char* message;
  };
  const Case cases[] = {
      {"another controller", kDrive, 0x0400, false, "Controller 0x0400 is not in the library's drive list"},
      {"a USB-bridge station", kDrive, kControllerId, true,
       "A USB-bridge station keeps no controller id table of the library's drives"},
      {"no drive at all", "[Disk0]\nKind=SystemDisk\n", kControllerId, false, "DLL Scan No Device Fail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseBench(c.bench);
    // Set in each case, so the bridge mode of the second case does not carry over into the third.
    UsbBridgeMode = c.usbBridge;
    EXPECT_FALSE(Read(c.controllerId));
    EXPECT_EQ(window_.Edit_RDTResult.Text(), c.message);
    // With no matching drive there is not even a reset or a close, and no failure status file is
    // written either, unlike a failure in a later step.
    EXPECT_EQ(DriveCalls(), std::vector<std::string>{});
    EXPECT_EQ(RdtFiles(), std::vector<std::string>{});
  }
}

TEST_F(RdtDriveReadTest, SerialsOfTheLabelNameTheFilesInsideTheRdtFolder) {
  struct Case {
    const char* caption;
    bool result;
    std::vector<std::string> files;
  };
  // Dots, slashes and backslashes become underscores: the six characters before the x in the first
  // caption give six underscores, so the name can no longer lead out of the folder. The second
  // caption has 20 slashes and keeps all of them as underscores.
  const Case cases[] = {
      {"[Port0] SN:..\\..\\x", true, {"DBG/CardMode.bin", "DBG/Param.bin", "DBG/Status.bin", "______x_RDT.bin"}},
      {"[Port0] SN:////////////////////", true,
       {"DBG/CardMode.bin", "DBG/Param.bin", "DBG/Status.bin", std::string(20, '_') + "_RDT.bin"}},
      // A blank caption after a failed identify: nothing is saved under a made-up name.
      {"[Port0]", false, {"DBG/CardMode.bin", "DBG/Param.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    UseBench(kDrive);
    ClearRdtFiles();
    window_.SetLabel(0, c.caption);
    // The caption without a serial fails only when the result is to be saved. The drive steps have
    // run by then, which is why its parameter and card mode files exist.
    EXPECT_EQ(Read(), c.result);
    EXPECT_EQ(RdtFiles(), c.files);
    EXPECT_FALSE(platform::FileExists(InFolder("x_RDT.bin")));
    // Together with the line above, this looks in the station folder and in its parent, where an
    // unchanged "..\..\x" could have put the file.
    EXPECT_FALSE(platform::FileExists(Folder() + "../x_RDT.bin"));
  }
  // The field still holds the text of the last case, the caption without SN:.
  EXPECT_EQ(window_.Edit_RDTResult.Text(), "The port's label shows no serial number (SN:): the RDT result is not saved");
}

}  // namespace
