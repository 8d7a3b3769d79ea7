// The RDT page on the window over a bench of drives that ran the RDT firmware: the run mode,
// in which every selected drive is read by its worker and the stored results are shown, sorted
// and saved; the direct mode, in which the page reads the chosen drive itself; the text
// reports; the one-button read; and a read run whose start returned early, after which Start
// runs production again.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "devinfo/RDTPage.h"
#include "engine/RunState.h"
#include "platform/Files.h"
#include "sim/NvmeDrive.h"
#include "station/PortControls.h"
#include "sim/RdtResult.h"
#include "tests/station/RunBench.h"
#include "tests/support/Golden.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/KeyCodes.h"
#include "toolkit/ModalAnswers.h"

namespace {

using station_test::MiniportDrives;

// A finished RDT run that failed its program-fail threshold, with three bad blocks, which the
// drive's info block also keeps (page 2).
constexpr char kRdtKeys[] =
    "Rdt=1\nRdtInfoBlockPage=2\nRdtFailFlags=0x40\nRdtMaxTemperature=66\nRdtRunTime=2,3725\n"
    "RdtMaxEcc=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n"
    "RdtSettings=3,0x87,0,0,1,40,60,85,10,0,0,0,3,0,4,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2\n"
    "RdtBadBlocks=1:2:2:3:1:1:2:0xFE:0x456:291:60:1,0:0:0:0:0:0:0:5:77:0:25,2:1:0:1:2:0:3:9:300:12:40\n";

class RdtPageTest : public station_test::RunBenchTest {
 protected:
  TMainForm& ShowRdtBench(int drives, int32_t runMode) {
    return ShowRdtPage(MiniportDrives(drives, 0, kRdtKeys), runMode);
  }
  // The operator turns to the RDT page (in the direct mode that reads the first port at once).
  TMainForm& ShowRdtPage(const std::string& bench, int32_t runMode) {
    TMainForm& form = Show(bench);
    SystemIniSetting.ReadRDTThenPowerOff = runMode;
    form.PC_Main.ChosenByOperator(form.TS_RDT);
    return form;
  }
  // The read run's end: its workers gone and its results stored, within a minute of station time.
  static void WaitForReadRunEnd() {
    for (int tick = 0; tick < 6000 && (MPParameter.ReadRdtResultRun || RunningPorts() != 0); ++tick) Delay(10);
    ASSERT_EQ(MPParameter.ReadRdtResultRun, 0u);
  }
  std::vector<uint8_t> FlashResult(int port) {
    return sim::RdtResultBlockBytes(*bench_->NvmeDriveOfDisk(static_cast<uint32_t>(port) + 1)->Settings().rdtResult);
  }
  static std::vector<uint8_t> Bytes(const RdtResultBlock* block) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(block);
    return {bytes, bytes + sizeof *block};
  }
  // A file of port's drive in "RDT File/": named by the serial its label shows, the drive's
  // serial padded to the 20 characters of the Identify data.
  std::string RdtFile(int port, const std::string& suffix) const {
    std::string serial = "RUN" + std::to_string(port + 1);
    serial.resize(20, ' ');
    return InFolder("RDT File/" + serial + suffix);
  }
  std::string Report(int port, const std::string& suffix) const {
    const std::optional<std::vector<uint8_t>> bytes = platform::ReadFileBytes(RdtFile(port, suffix));
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(missing)";
  }
  size_t DriveCommands() { return bench_->Log().Entries(sim::Layer::Nvme, 0xC2).size(); }
  void ExpectEarlyReturnThenProduction(TMainForm& form, const std::vector<std::string>& messages);
  void ExpectProductionRun(TMainForm& form);
  void ExpectReadRunEndSwitchesTheFixtureOff(int32_t turnOnStop);
};

TEST_F(RdtPageTest, RunModeReadsEveryPortAndShowsTheStoredResults) {
  TMainForm& form = ShowRdtBench(12, 1);
  RDTPage& page = form.rdtPage;
  ASSERT_EQ(page.ComboBox_RDTDiskIndex.ItemCount(), 12);
  EXPECT_EQ(page.ComboBox_RDTDiskIndex.Item(11), "Port 11");
  EXPECT_TRUE(OkEachMessage(0, [&] { page.Button_ShowRDTResult.Click(); }).empty());
  EXPECT_FALSE(page.Button_ShowRDTResult.Enabled()) << "disabled while the drives are read";
  WaitForReadRunEnd();

  for (int port = 0; port < kUiPortCount; ++port) {
    EXPECT_EQ(Bytes(StoredRdtResult(port)), FlashResult(port)) << port;
    EXPECT_EQ(PortRdtReadStatus[port].ReadResult, 0) << port;
    EXPECT_EQ(PortThreads[port], nullptr) << port;
    EXPECT_TRUE(platform::FileExists(RdtFile(port, "_RDT.bin"))) << port;
  }
  EXPECT_FALSE(form.TM_WaitInitializeCardFinish.Enabled());
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Visible());
  EXPECT_TRUE(page.Button_ShowRDTResult.Enabled());
  EXPECT_TRUE(page.Button_SaveRDTResult.Enabled());
  // The port of interest (the first entry) is shown.
  EXPECT_EQ(page.Edit_RDTResult.Text(), "RDT Fail:Program Fail Count Over TH");
  EXPECT_EQ(page.Edit_RDTResult.FontColor(), toolkit::colors::Red);
  EXPECT_EQ(page.Edit_RDTTotalFailCount.Text(), "3");
  EXPECT_EQ(page.Edit_RDTRunTime.Text(), "2:62:05");

  // Another port's stored result, without a command to any drive; a failed read of it shows
  // its failure text.
  std::strcpy(PortRdtReadStatus[5].FailureText, "Dump SysBlock Fail(0x03/0x02)");
  PortRdtReadStatus[5].ReadResult = 0x26;
  const size_t commands = DriveCommands();
  page.ComboBox_RDTDiskIndex.ChosenByOperator(5);
  EXPECT_EQ(page.Edit_RDTResult.Text(), "Dump SysBlock Fail(0x03/0x02)");
  EXPECT_EQ(page.Edit_RDTResult.FontColor(), toolkit::colors::Red);
  EXPECT_TRUE(page.ListView_RDTSetting.ItemCount() == 0 && page.MM_RdtBadInfo.LineCount() == 0);
  PortRdtReadStatus[6].ReadResult = kRdtReportCheckFailed;
  PortRdtReadStatus[6].LibraryErrorCode = 2;
  page.ComboBox_RDTDiskIndex.ChosenByOperator(6);
  EXPECT_EQ(page.Edit_RDTResult.Text(), "Cannot Find RDT Block");
  page.ComboBox_RDTDiskIndex.ChosenByOperator(7);
  EXPECT_EQ(page.Edit_RDTResult.Text(), "RDT Fail:Program Fail Count Over TH");
  EXPECT_EQ(DriveCommands(), commands);

  // Sorting works on the stored result and leaves it unsorted.
  page.CMB_RdtSortType.ChosenByOperator(1);  // by fail type
  EXPECT_EQ(StoredRdtResult(7)->BadBlocks[0].FailType, 2);
  EXPECT_NE(Report(7, "_RDT_AfterSort.txt").find("Erase Fail 1          1"), std::string::npos);
  EXPECT_EQ(DriveCommands(), commands);

  // Save writes every listed port's report.
  EXPECT_EQ(OkEachMessage(1, [&] { page.Button_SaveRDTResult.Click(); }),
            std::vector<std::string>{"Save All Port RDT Result File"});
  for (int port = 0; port < kUiPortCount; ++port) {
    EXPECT_TRUE(platform::FileExists(RdtFile(port, "_RDT.txt"))) << port;
  }
  EXPECT_EQ(DriveCommands(), commands);
}

TEST_F(RdtPageTest, DirectModeReadsTheChosenDriveAndItsReportsAreExact) {
  TMainForm& form = ShowRdtBench(2, 0);
  RDTPage& page = form.rdtPage;
  page.ComboBox_RDTDiskIndex.SetItemIndex(1);
  page.Button_ShowRDTResult.Click();
  EXPECT_EQ(page.Edit_RDTResult.Text(), "RDT Fail:Program Fail Count Over TH");
  EXPECT_EQ(page.Edit_RDTFWVer.Text(), "Q1000-IS");  // the firmware that ran before the read
  EXPECT_EQ(page.Button_ShowRDTResult.Caption(), "Show Result");
  EXPECT_TRUE(page.Button_ShowRDTResult.Enabled() && page.Button_SaveRDTResult.Enabled());
  EXPECT_EQ(page.ListView_RDTSetting.ItemCount(), 14);
  EXPECT_EQ(page.Edit1.Text(), "3");
  EXPECT_EQ(page.RdtBadCountEdits[3][1]->Text(), "  1");
  EXPECT_EQ(page.RdtBadCountEdits[1][2]->Text(), "  1");
  EXPECT_TRUE(platform::FileExists(RdtFile(1, "_RDT.bin")));

  EXPECT_EQ(OkEachMessage(1, [&] { page.Button_SaveRDTResult.Click(); }),
            std::vector<std::string>{"Save Port1 RDT Result File"});
  const std::string report = Report(1, "_RDT.txt");
  EXPECT_TRUE(test_support::MatchesGolden(report, "station/rdt/RUN2_RDT.txt"));
  // Every line ends in CR LF, none in a lone LF.
  const std::vector<uint8_t> bytes = platform::ReadFileBytes(RdtFile(1, "_RDT.txt")).value();
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\n') {
      ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << at;
    }
  }

  // Sorted by block: the memo and the after-sort report in that order, the stored block as read.
  page.CMB_RdtSortType.ChosenByOperator(5);
  EXPECT_TRUE(test_support::MatchesGolden(Report(1, "_RDT_AfterSort.txt"), "station/rdt/RUN2_RDT_AfterSort.txt"));
  EXPECT_EQ(StoredRdtResult(1)->BadBlocks[0].Block, 0x456);
  // "Sort by Bad Seq" keeps the stored order: the after-sort report is the report.
  page.CMB_RdtSortType.ChosenByOperator(2);
  EXPECT_EQ(Report(1, "_RDT_AfterSort.txt"), report);
  // Showing again sets "No Sorting" without running the sort list's handler.
  page.CMB_RdtSortType.ChosenByOperator(5);
  const std::string sortedByBlock = Report(1, "_RDT_AfterSort.txt");
  page.Button_ShowRDTResult.Click();
  EXPECT_EQ(page.CMB_RdtSortType.ItemIndex(), kRdtNoSorting);
  EXPECT_EQ(page.MM_RdtBadInfo.Line(12).rfind("Read Fail 1", 0), 0u) << page.MM_RdtBadInfo.Line(12);
  EXPECT_EQ(Report(1, "_RDT_AfterSort.txt"), sortedByBlock);

  // Save all reads and writes every port, the last first.
  page.CheckBox_RDTResultSaveAll.SetChecked(true);
  EXPECT_EQ(OkEachMessage(1, [&] { page.Button_SaveRDTResult.Click(); }),
            std::vector<std::string>{"Save All Port RDT Result File"});
  EXPECT_EQ(page.ComboBox_RDTDiskIndex.ItemIndex(), 0);
  EXPECT_TRUE(platform::FileExists(RdtFile(0, "_RDT.txt")));
}

TEST_F(RdtPageTest, DirectModeWithoutAResultOrADrive) {
  TMainForm& form = ShowRdtPage(MiniportDrives(2, 0, "Rdt=1\nRdtFinished=0\n"), 0);
  RDTPage& page = form.rdtPage;
  EXPECT_EQ(page.Edit_RDTResult.Text(), "RDT is not Finish");
  EXPECT_EQ(page.Edit_RDTResult.FontColor(), toolkit::colors::Red);
  EXPECT_EQ(page.ListView_RDTSetting.ItemCount(), 0);

  // The sort has no result to work on: nothing happens.
  page.CMB_RdtSortType.ChosenByOperator(1);
  EXPECT_FALSE(page.Label_RDTListViewSorting.Visible());
  EXPECT_FALSE(platform::FileExists(RdtFile(0, "_RDT_AfterSort.txt")));

  PortMap[0].Controller = nullptr;
  page.ComboBox_RDTDiskIndex.SetItemIndex(0);
  EXPECT_EQ(OkEachMessage(1, [&] { page.Button_ShowRDTResult.Click(); }),
            std::vector<std::string>{"Disk is null, maybe disconnect, please rescan again"});
}

// A result that is not finished, shown after a finished one, leaves nothing to sort: the count
// of records goes with the page, and the stored result is only ever a finished one.
TEST_F(RdtPageTest, DirectModeSortsOnlyAFinishedResult) {
  const std::string bench = test_support::DiskSection(0, "Kind=SystemDisk\n") +
                            test_support::DiskSection(1, std::string("Kind=NvmeMiniport\nSerial=RUN1\n") + kRdtKeys) +
                            test_support::DiskSection(2, "Kind=NvmeMiniport\nSerial=RUN2\nRdt=1\nRdtFinished=0\n");
  TMainForm& form = ShowRdtPage(bench, 0);
  RDTPage& page = form.rdtPage;
  ASSERT_EQ(page.Edit1.Text(), "3");
  page.ComboBox_RDTDiskIndex.SetItemIndex(1);
  page.Button_ShowRDTResult.Click();
  ASSERT_EQ(page.Edit_RDTResult.Text(), "RDT is not Finish");
  EXPECT_EQ(page.Edit1.Text(), "");
  page.CMB_RdtSortType.ChosenByOperator(5);
  EXPECT_FALSE(platform::FileExists(RdtFile(1, "_RDT_AfterSort.txt")));
  EXPECT_EQ(page.MM_RdtBadInfo.LineCount(), 0);
}

// The save tells of a report only when one was written: not for a port whose label shows no
// serial, and a report that cannot be written is told as such.
TEST_F(RdtPageTest, TheSaveTellsOfAWrittenReportOnly) {
  TMainForm& form = ShowRdtBench(2, 0);
  RDTPage& page = form.rdtPage;
  std::filesystem::create_directories(RdtFile(0, "_RDT.txt"));
  EXPECT_EQ(OkEachMessage(1, [&] { page.Button_SaveRDTResult.Click(); }),
            std::vector<std::string>{"Cannot Write " + RdtFile(0, "_RDT.txt")});

  PortContextControls[1].DeviceLabel->SetCaption("[Port1]");
  page.ComboBox_RDTDiskIndex.SetItemIndex(1);
  page.Button_ShowRDTResult.Click();
  EXPECT_EQ(OkEachMessage(0, [&] { page.Button_SaveRDTResult.Click(); }), std::vector<std::string>{});

  page.ComboBox_RDTDiskIndex.ClearItems();
  EXPECT_EQ(OkEachMessage(0, [&] { page.Button_SaveRDTResult.Click(); }), std::vector<std::string>{});
}

TEST_F(RdtPageTest, TheOneButtonReadWorksWithTheOptionOffAtStart) {
  TMainForm& form = ShowRdtBench(2, 0);
  SystemIniSetting.ShowOneButtonShowRDTResult = 1;
  FreeRdtResultMemory();
  RDTPage& page = form.rdtPage;
  // Enter in the port list runs the one-button read.
  uint16_t key = toolkit::VK_RETURN;
  page.ComboBox_RDTDiskIndex.OnKeyDown(page.ComboBox_RDTDiskIndex, key, {});
  EXPECT_EQ(SystemIniSetting.ReadRDTThenPowerOff, 1);
  EXPECT_FALSE(page.GroupBox_PCIeTesterPowerRDTPage.Visible());
  WaitForReadRunEnd();
  EXPECT_EQ(OneButtonRdtRun, 0);
  EXPECT_TRUE(page.Button_OneButtonRDTResult.Enabled());
  EXPECT_TRUE(page.GroupBox_PCIeTesterPowerRDTPage.Visible());
  EXPECT_FALSE(page.Button_PowerOffRDTPage.Visible());
  ASSERT_NE(StoredRdtResult(1), nullptr);
  EXPECT_EQ(Bytes(StoredRdtResult(1)), FlashResult(1));
  // The end of the run saved every port's report.
  EXPECT_NE(Report(0, "_RDT.txt").find("RDT Result ==> RDT Fail:Program Fail Count Over TH"), std::string::npos);
  EXPECT_NE(Report(1, "_RDT.txt").find("RDT Result ==> RDT Fail:Program Fail Count Over TH"), std::string::npos);
}

// On the PCIe-switch fixture the read's end switches the drives off and offers the power-on; with
// [OPTION] RDTTurnOnStop the read's start already names that button for it.
void RdtPageTest::ExpectReadRunEndSwitchesTheFixtureOff(int32_t turnOnStop) {
  TMainForm& form = ShowRdtPage(test_support::kFourSlotFixture, 1);
  SystemIniSetting.RDTTurnOnStop = turnOnStop;
  ASSERT_TRUE(bench_->DiskPresent(1));
  EXPECT_TRUE(OkEachMessage(0, [&] { form.rdtPage.Button_ShowRDTResult.Click(); }).empty());
  EXPECT_EQ(form.Button_PowerOnRDTPage.Caption() == "Power On.", turnOnStop == 1);
  WaitForReadRunEnd();
  for (int disk = 1; disk <= 10; ++disk) EXPECT_FALSE(bench_->DiskPresent(disk)) << disk;
  EXPECT_TRUE(form.GroupBox_PCIeTesterPower.Visible());
  EXPECT_TRUE(form.BTN_PowerOn.Visible());
  EXPECT_TRUE(form.Button_PowerOnRDTPage.Enabled());
  EXPECT_EQ(RdtPowerOffPending, turnOnStop);
  RdtPowerOffPending = 0;
}

TEST_F(RdtPageTest, TheReadRunsEndSwitchesTheFixtureOff) { ExpectReadRunEndSwitchesTheFixtureOff(0); }

TEST_F(RdtPageTest, TheReadRunsEndSwitchesTheFixtureOffAfterTheStartNamedThePowerOn) {
  ExpectReadRunEndSwitchesTheFixtureOff(1);
}

// The one-button read after a run that was left stopped first runs the stop, which gives the
// drives their power back, then reads them and switches them off again.
TEST_F(RdtPageTest, TheOneButtonReadAfterARunLeftStoppedRunsTheStopFirst) {
  TMainForm& form = ShowRdtPage(test_support::kFourSlotFixture, 1);
  SystemIniSetting.ShowOneButtonShowRDTResult = 1;
  form.BTN_PowerOffClick(form.BTN_PowerOff);
  ASSERT_FALSE(bench_->DiskPresent(1));
  form.BTN_Restart.Show();
  form.BTN_Stop.Show();
  form.PL_Device.SetEnabled(false);
  form.rdtPage.Button_OneButtonRDTResult.Click();
  EXPECT_FALSE(form.BTN_Restart.Visible());
  EXPECT_EQ(TesterPowerRestored, 1);
  WaitForReadRunEnd();
  EXPECT_EQ(PortThreads[0], nullptr);
  EXPECT_EQ(OneButtonRdtRun, 0);
  EXPECT_FALSE(bench_->DiskPresent(1));
  EXPECT_TRUE(form.Button_PowerOnRDTPage.Visible());
  EXPECT_TRUE(form.Button_PowerOnRDTPage.Enabled());
}

// A read run whose start returned early leaves the page's buttons enabled and the mode
// cleared; the next Start is a production run.
void RdtPageTest::ExpectEarlyReturnThenProduction(TMainForm& form, const std::vector<std::string>& messages) {
  RDTPage& page = form.rdtPage;
  EXPECT_EQ(OkEachMessage(messages.size(), [&] { page.Button_ShowRDTResult.Click(); }), messages);
  EXPECT_EQ(MPParameter.ReadRdtResultRun, 0u);
  EXPECT_TRUE(page.Button_ShowRDTResult.Enabled());
  EXPECT_TRUE(page.Button_SaveRDTResult.Enabled());
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Enabled());
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Visible());
  for (auto& worker : PortThreads) EXPECT_EQ(worker, nullptr);
}

void RdtPageTest::ExpectProductionRun(TMainForm& form) {
  EXPECT_TRUE(Start(form).empty());
  WaitForRunEnd();
  EXPECT_EQ(TotalTestCount, 2u);
  EXPECT_EQ(PortMPContexts[0].ReadRdtResultRun, 0);
  EXPECT_FALSE(platform::FileExists(RdtFile(0, "_RDT.bin")));
}

TEST_F(RdtPageTest, AReadRunWithoutASelectedPort) {
  TMainForm& form = ShowRdtBench(2, 1);
  const uint32_t selected = SelectedPortMask;
  SelectedPortMask = 0;
  ExpectEarlyReturnThenProduction(form, {});
  SelectedPortMask = selected;
  ExpectProductionRun(form);
}

TEST_F(RdtPageTest, AReadRunRefusedForWantOfAFlashPart) {
  TMainForm& form = ShowRdtBench(2, 1);
  form.flashSelection.CMB_FlashList.SetItems({});
  std::filesystem::remove_all(InFolder("Config"));
  MPParameter.FlashPartNum[0] = '\0';
  ExpectEarlyReturnThenProduction(form, {"No flash selected\n\r Please checking flash information before initial card"});
  form.flashSelection.CMB_FlashList.SetItems({"B16A_TLC_512Gb"});
  form.flashSelection.CMB_FlashList.SetItemIndex(0);
  ExpectProductionRun(form);
}

TEST_F(RdtPageTest, AReadRunThatFindsNoDriveInTheLibrariesList) {
  TMainForm& form = ShowRdtBench(2, 1);
  const std::string bench = platform::ReadTextFile(InFolder("Bench.ini")).value();
  platform::WriteTextFile(InFolder("Bench.ini"),
                          bench + "[MakerFault0]\nEntry=QvxNVMeOpenPCIeDrive\nFail=status:1,0\nTimes=1\n");
  ExpectEarlyReturnThenProduction(form, {"QvxNVMeOpenPCIeDrive Scan Device Fail"});
  platform::WriteTextFile(InFolder("Bench.ini"), bench);
  ExpectProductionRun(form);
}

TEST_F(RdtPageTest, TheMagTableChooser) {
  TMainForm& form = ShowRdtBench(1, 0);
  RDTPage& page = form.rdtPage;
  page.CB_MagTableFile.SetChecked(true);
  EXPECT_TRUE(page.EDT_MagTableFile.Enabled() && page.BTN_LoadMagTable.Enabled());
  page.CB_MagTableFile.SetChecked(false);
  EXPECT_FALSE(page.EDT_MagTableFile.Enabled() || page.BTN_LoadMagTable.Enabled());

  // The chosen file's name without its folder; the dialog opens in "RDT File/".
  toolkit::ModalAnswers answers;
  answers.Next().Type("OpenDialogMagTable", InFolder("RDT File/Mag_B16.bin")).Press("OpenDialogMagTable");
  page.BTN_LoadMagTable.Click();
  EXPECT_EQ(page.EDT_MagTableFile.Text(), "Mag_B16.bin");
  EXPECT_EQ(page.OpenDialogMagTable.InitialDir(), InFolder("RDT File/"));
}

}  // namespace
