// The port rows over a window made from the main window's layout alone, drawn from scans of
// benches: port numbers, button captions, run modes, selection on the main page and on the
// others, the right click, FlashID.bin, and the station's scan with its rescan, tester type and
// fixed USB ports.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/VendorCommandBuilders.h"
#include "engine/DllEntryPoints.h"
#include "engine/VendorLibraryScan.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "station/PortPanels.h"
#include "tests/station/StationBench.h"
#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/Application.h"
#include "toolkit/Operator.h"

namespace {

using test_support::DiskSection;
using toolkit::Operator;

class MainWindowLayout : public toolkit::Form {
 public:
  MainWindowLayout() : Form("TMainForm") {}
};

class PortPanelsTest : public station_test::StationBenchTest {
 protected:
  PortPanelsTest() {
    toolkit::Application::Instance().CreateForm(window_);
    panels_ = std::make_unique<PortPanels>(*window_);
    scan_ = std::make_unique<StationScan>(*window_, *panels_);
    ShowPage(panels_->TS_MultiDevice);
    window_->Show();
    toolkit::Application::Instance().ProcessMessages();
  }

  // The rescan of the scan button, after the port buttons were grouped for the page.
  void Scan(const std::string& bench, bool attachFixture = false) {
    UseStation(bench, attachFixture);
    panels_->SetPortButtonGroups();
    ASSERT_TRUE(Operator::Click(scan_->SBT_ScanDevice));
  }
  void ShowPage(toolkit::TabSheet& page) {
    panels_->PC_Main.SetActivePage(page);
    panels_->SetPortButtonGroups();
  }
  const PortRow& Row(int port) const { return panels_->Rows[port]; }
  // The UI port of the drive with that serial number; -1 when none.
  static int PortOfSerial(const std::string& serial) {
    for (int port = 0; port < kUiPortCount; ++port) {
      if (station_test::SerialOfPort(port) == serial) return port;
    }
    return -1;
  }

  test_support::ToolkitSession session_;
  MainWindowLayout* window_ = nullptr;
  std::unique_ptr<PortPanels> panels_;
  std::unique_ptr<StationScan> scan_;
};

std::string MiniportDrive(int disk, const std::string& keys) {
  return DiskSection(disk, "Kind=NvmeMiniport\nSerial=D" + std::to_string(disk) + "\n" + keys);
}

// Drives in every run mode, one without a capacity and one with a drive letter.
const std::string kModesBench = DiskSection(0, "Kind=SystemDisk\n") + MiniportDrive(1, "RunMode=0\n") +
                                MiniportDrive(2, "RunMode=1\n") + MiniportDrive(3, "RunMode=2\n") +
                                MiniportDrive(4, "RunMode=2\nIspVersion=Q1000-RDT\n") + MiniportDrive(5, "RunMode=7\n") +
                                MiniportDrive(6, "Capacity=0\n") + MiniportDrive(7, "Volumes=G\n");

TEST_F(PortPanelsTest, EachDriveShowsItsRunModeAndCapacity) {
  const toolkit::Color grey = toolkit::Color::Rgb(128, 128, 128);
  struct Case {
    const char* serial;
    const char* mode;
    toolkit::Color back;
    toolkit::Color font;
    const char* buttonEnd;  // the caption after the model's first ten characters
    bool formatted;
  } cases[] = {
      {"D1", "ROM", grey, toolkit::colors::White, "\n\rDisk%d:1GB\n\r ", false},
      {"D2", "MPISP", grey, toolkit::colors::White, "\n\rDisk%d:1GB\n\r ", false},
      {"D3", "ISP", toolkit::colors::Black, toolkit::colors::White, "\n\rDisk%d:1GB\n\r ", false},
      {"D4", "RDT", toolkit::colors::Blue, toolkit::colors::White, "\n\rDisk%d:1GB\n\r ", false},
      {"D5", "", toolkit::colors::ButtonFace, toolkit::colors::WindowText, "\n\rDisk%d:1GB\n\r ", false},
      {"D6", "ISP", toolkit::colors::Black, toolkit::colors::White, "\n\rDisk%d:0MB\n\r ", false},
      {"D7", "ISP", toolkit::colors::Black, toolkit::colors::White, "\n\rDisk%d:1GB\n\r g:", true},
  };
  Scan(kModesBench);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    const int port = PortOfSerial(c.serial);
    ASSERT_GE(port, 0);
    const PortRow& row = Row(port);
    EXPECT_EQ(row.LB_DeviceMode.Caption(), c.mode);
    EXPECT_EQ(row.LB_DeviceMode.BackColor(), c.back);
    EXPECT_EQ(row.LB_DeviceMode.FontColor(), c.font);
    EXPECT_EQ(row.LB_DeviceMode.FontSize(), 14);
    EXPECT_EQ(row.SBT_Device.Caption(), "QV5813 NVM" + platform::Format(c.buttonEnd, port));
    EXPECT_EQ(row.SBT_Device.GlyphName(), "drive");
    EXPECT_EQ(row.IMG_FormatHdd.Visible(), c.formatted);
    // The drive's identity texts as it holds them, padded with blanks.
    EXPECT_EQ(row.LB_Device.Caption(),
              platform::Format("[Port%d]FW Rev:SIM10000\rMN:%-40s\rSN:%-20s", port, "QV5813 NVMe SSD", c.serial));
  }
  EXPECT_EQ(PortMap[PortOfSerial("D2")].RunMode, kRunModeMpisp);
  EXPECT_EQ(PortMap[PortOfSerial("D5")].RunMode, 7);
  // The empty rows.
  for (int port = 7; port < kUiPortCount; ++port) {
    EXPECT_EQ(Row(port).LB_Device.Caption(), platform::Format("[Port%d]", port));
    EXPECT_EQ(Row(port).SBT_Device.Caption(), "");
    EXPECT_EQ(Row(port).SBT_Device.GlyphName(), "noDrive");
    EXPECT_FALSE(Row(port).CB_Device.Checked());
  }
}

TEST_F(PortPanelsTest, PortsAreNumberedFromOneOnlyOnTheTwelvePortSwitch) {
  struct Case {
    const char* name;
    const std::string* bench;
    bool fixture;
    int firstNumber;
  } cases[] = {
      {"twelve-port switch", &test_support::kTwelvePortFixture, true, 1},
      {"four-slot boards", &test_support::kFourSlotFixture, true, 0},
      {"eight-slot board", &test_support::kEightSlotFixture, true, 0},
      {"no fixture", &test_support::kNoFixture, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scan(*c.bench, c.fixture);
    EXPECT_TRUE(Row(0).LB_Device.Caption().starts_with(platform::Format("[Port%d]FW Rev:", c.firstNumber)))
        << Row(0).LB_Device.Caption();
    EXPECT_EQ(Row(0).SBT_Device.Caption(), platform::Format("QV5813 NVM\n\rDisk%d:1GB\n\r ", c.firstNumber));
    EXPECT_TRUE(Row(11).LB_Device.Caption().starts_with(platform::Format("[Port%d]", 11 + c.firstNumber)))
        << Row(11).LB_Device.Caption();
    EXPECT_EQ(panels_->PL_Tester.Visible(), c.fixture);
    ReleaseTesterBoards();
  }
}

TEST_F(PortPanelsTest, UsbBridgeDrivesShowTheirUsbPortOrNoCard) {
  const std::string bench = station_test::UsbTesterHubDrives({1}) +
                            DiskSection(2, "Kind=UsbNvmeBridge\nUsbAt=Hub1.2\nSerial=BRG2\nBridgeInfo=0x11\nVolumes=H\n") +
                            DiskSection(3, "Kind=UsbNvmeBridge\nUsbAt=Hub1.3\nSerial=BRG3\nBridgeInfo=0x11\nCapacity=0\n");
  Scan(bench);
  ASSERT_EQ(ScannedPortMask, 0x7u);
  const uint32_t hub = PortMap[0].Controller->GetControllerId() & 0x00FFFF00;
  EXPECT_EQ(Row(0).SBT_Device.Caption(), platform::Format("QV5813 NVM\n\rDisk0:1GB\n\r Port:%06X ", hub | 1));
  EXPECT_EQ(Row(1).SBT_Device.Caption(), platform::Format("QV5813 NVM\n\rDisk1:1GB\n\r H%06X", hub | 2));
  EXPECT_EQ(Row(2).SBT_Device.Caption(), "QV5813 NVM\n\rDisk2:0MB\n\r ");
  EXPECT_EQ(PortMap[2].RunMode, kRunModeNoCard);
  EXPECT_EQ(Row(2).LB_DeviceMode.Caption(), "No Card");
  EXPECT_EQ(Row(2).LB_DeviceMode.FontSize(), 10);
  EXPECT_EQ(Row(2).LB_DeviceMode.FontColor(), toolkit::colors::Red);
  EXPECT_EQ(Row(2).LB_DeviceStatus.Caption(), "No Card: Please Check the Device Connection!");
  EXPECT_EQ(Row(2).LB_DeviceStatus.FontColor(), toolkit::colors::Red);
  EXPECT_EQ(scan_->LB_Status_TesterType.Caption(), "USB Bridge");
}

TEST_F(PortPanelsTest, SelectionFollowsThePageItIsMadeOn) {
  Scan(test_support::kNoFixture);  // drives on ports 0 and 1
  ASSERT_EQ(SelectedPortMask, 0x3u);
  ASSERT_EQ(CurrentPortMask, 0x1u);
  struct Step {
    const char* what;
    bool mainPage;
    toolkit::Control* (*control)(const PortRow& row);
    int port;
    uint32_t selected;
    uint32_t current;
  };
  auto button = [](const PortRow& row) -> toolkit::Control* { return &row.SBT_Device; };
  auto box = [](const PortRow& row) -> toolkit::Control* { return &row.CB_Device; };
  const Step steps[] = {
      {"main page: port 1's button up", true, button, 1, 0x1, 0x1},
      {"main page: port 1's button down", true, button, 1, 0x3, 0x1},
      {"main page: port 0's check box cleared", true, box, 0, 0x2, 0x1},
      {"main page: port 0's check box ticked", true, box, 0, 0x3, 0x1},
      {"main page: an empty port's button stays out", true, button, 5, 0x3, 0x1},
      {"other page: port 1 becomes the current port", false, button, 1, 0x3, 0x2},
      {"other page: port 0 takes over from port 1", false, button, 0, 0x3, 0x1},
      {"other page: an empty port changes nothing", false, button, 5, 0x3, 0x1},
      {"other page: port 1 by its check box", false, box, 1, 0x3, 0x2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ShowPage(step.mainPage ? panels_->TS_MultiDevice : window_->Find<toolkit::TabSheet>("TS_IDTable"));
    panels_->RefreshPortPanels();
    ASSERT_TRUE(Operator::Click(*step.control(Row(step.port))));
    EXPECT_EQ(SelectedPortMask, step.selected);
    EXPECT_EQ(CurrentPortMask, step.current);
    const uint32_t shown = step.mainPage ? SelectedPortMask : CurrentPortMask;
    for (int port = 0; port < 2; ++port) {
      EXPECT_EQ(Row(port).SBT_Device.Down(), (shown >> port & 1) != 0) << port;
      EXPECT_EQ(Row(port).CB_Device.Checked(), (shown >> port & 1) != 0) << port;
      EXPECT_EQ(Row(port).SBT_Device.GroupIndex(), step.mainPage ? port + 1 : 2) << port;
    }
  }
  // A port that lost its drive leaves the selection when its check box is cleared.
  SelectedPortMask |= PortBit(7);
  ShowPage(panels_->TS_MultiDevice);
  Row(7).CB_Device.SetChecked(true);
  ASSERT_TRUE(Operator::Click(Row(7).CB_Device));
  EXPECT_EQ(SelectedPortMask, 0x3u);
}

TEST_F(PortPanelsTest, ARightClickOpensTheReportOfAPortWithADriveOnly) {
  std::vector<int> reported;
  panels_->ShowPortReport = [&reported](int port) { reported.push_back(port); };
  Scan(test_support::kNoFixture);
  EXPECT_TRUE(Operator::Click(Row(1).PL_Device, toolkit::MouseButton::Right));
  EXPECT_TRUE(Operator::Click(Row(0).LB_Device, toolkit::MouseButton::Right));
  EXPECT_TRUE(Operator::Click(Row(0).LB_DeviceStatus, toolkit::MouseButton::Right));
  EXPECT_TRUE(Operator::Click(Row(1).PL_Device));
  EXPECT_TRUE(Operator::Click(Row(4).PL_Device, toolkit::MouseButton::Right));
  EXPECT_EQ(reported, (std::vector<int>{1, 0, 0}));
}

TEST_F(PortPanelsTest, FlashIdBinHoldsTheBlockOfTheLowestPortWithADrive) {
  CreateLogFolders();  // as the main window's construction does
  Scan(DiskSection(0, "Kind=SystemDisk\n") + MiniportDrive(1, "RunMode=1\n") + MiniportDrive(2, "RunMode=2\n"));
  std::vector<uint8_t> expected(sizeof(FlashIdBlock));
  ASSERT_EQ(PortMap[0].Controller->ReadFlashId(expected.data(), sizeof(FlashIdBlock), 0), 0);
  const auto written = platform::ReadFileBytes(InFolder("File For Linux Tool/FlashID.bin"));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, expected);
  EXPECT_EQ((*written)[offsetof(FlashIdBlock, runMode)], kRunModeMpisp);
}

TEST_F(PortPanelsTest, ResetDeviceButtonsLocksTheStripUntilItIsEnabled) {
  Scan(test_support::kNoFixture);
  panels_->ResetDeviceButtons();
  EXPECT_FALSE(panels_->PL_Device.Enabled());
  EXPECT_FALSE(Row(0).SBT_Device.Down());
  EXPECT_EQ(Row(0).SBT_Device.GlyphName(), "noDrive");
  EXPECT_FALSE(Operator::Click(Row(0).SBT_Device));
  panels_->EnableDevicePanel();
  EXPECT_TRUE(Operator::Click(Row(0).SBT_Device));
}

// "Scan Device" maps anew and selects every mapped port; a run start's rescan keeps every drive
// on its port with its selection, wherever a fresh scan would put it: a drive found anew takes a
// free port unselected, and a selected drive that is gone leaves its port empty, telling so.
TEST_F(PortPanelsTest, ARunStartsRescanKeepsEveryDriveOnItsPort) {
  // The drive with a letter is found first: D2 on port 0, D1 on port 1, D3 on port 2.
  Scan(DiskSection(0, "Kind=SystemDisk\n") + MiniportDrive(1, "") + MiniportDrive(2, "Volumes=F\n") +
       MiniportDrive(3, "") + MiniportDrive(4, "Present=0\n"));
  ASSERT_EQ(SelectedPortMask, 0x7u);
  ASSERT_EQ(PortOfSerial("D2"), 0);
  ASSERT_TRUE(Operator::Click(Row(1).SBT_Device));
  ASSERT_EQ(SelectedPortMask, 0x5u);
  ASSERT_TRUE(Operator::Click(scan_->SBT_ScanDevice));
  EXPECT_EQ(SelectedPortMask, 0x7u);
  ASSERT_TRUE(Operator::Click(Row(1).SBT_Device));

  // Without its letter D2 would be found in disk order, after D1; a new D4 would come last.
  Bench().RemoveVolumes(2);
  Bench().SetDiskPresent(4, true);
  scan_->RescanKeepingSelection();
  EXPECT_EQ(PortOfSerial("D2"), 0);
  EXPECT_EQ(PortOfSerial("D1"), 1);
  EXPECT_EQ(PortOfSerial("D3"), 2);
  EXPECT_EQ(PortOfSerial("D4"), 3);
  EXPECT_EQ(SelectedPortMask, 0x5u);
  EXPECT_EQ(ScannedPortMask, 0xFu);
  for (int port = 0; port < 4; ++port) EXPECT_EQ(Row(port).SBT_Device.Down(), port % 2 == 0) << port;

  // D3 goes and D1 comes back at its letter: D3's port stays empty and says why; the others stay.
  Bench().SetDiskPresent(3, false);
  Bench().AddVolume(1, 'E', "NTFS", "");
  scan_->RescanKeepingSelection();
  EXPECT_EQ(PortOfSerial("D2"), 0);
  EXPECT_EQ(PortOfSerial("D1"), 1);
  EXPECT_FALSE(PortHasDrive(PortMap[2]));
  EXPECT_EQ(PortOfSerial("D4"), 3);
  EXPECT_EQ(SelectedPortMask, 0x1u);
  EXPECT_EQ(Row(2).LB_DeviceStatus.Caption(), "Not Run: Device Not Found At Run Start");
  // It still says so after the run start's next rescan; a scan that maps anew closes the gap.
  scan_->RescanKeepingSelection();
  EXPECT_EQ(Row(2).LB_DeviceStatus.Caption(), "Not Run: Device Not Found At Run Start");
  ASSERT_TRUE(Operator::Click(scan_->SBT_ScanDevice));
  EXPECT_EQ(PortOfSerial("D1"), 0);
  EXPECT_EQ(PortOfSerial("D4"), 2);
  EXPECT_EQ(Row(2).LB_DeviceStatus.Caption().find("Not Run"), std::string::npos);
}

// On the fixture and behind the USB bridge a drive's port follows from its place already: a run
// start's rescan leaves every port as the scan mapped it, and the port of a drive that went stays
// empty.
TEST_F(PortPanelsTest, ARunStartsRescanOnTheFixtureAndTheBridgeKeepsEveryPortAsMapped) {
  struct Case {
    const char* what;
    std::string bench;
    bool attachFixture;
    const char* serialOfDisk1;
  } cases[] = {
      {"four-slot boards", test_support::kFourSlotFixture, true, "FIX1"},
      {"USB tester hub", station_test::UsbTesterHubDrives({3, 1, 4}), false, "BRG1"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Scan(test.bench, test.attachFixture);
    std::vector<std::string> serials;
    std::vector<PortMapEntry> entries(std::begin(PortMap), std::end(PortMap));
    for (int port = 0; port < kUiPortCount; ++port) serials.push_back(station_test::SerialOfPort(port));
    const int goneDrivePort =
        static_cast<int>(std::find(serials.begin(), serials.end(), test.serialOfDisk1) - serials.begin());
    ASSERT_LT(goneDrivePort, kUiPortCount);

    scan_->RescanKeepingSelection();
    Bench().SetDiskPresent(1, false);
    scan_->RescanKeepingSelection();
    for (int port = 0; port < kUiPortCount; ++port) {
      SCOPED_TRACE(port);
      EXPECT_EQ(station_test::SerialOfPort(port), port == goneDrivePort ? "" : serials[port]);
      EXPECT_EQ(PortMap[port].Slot, entries[port].Slot);
      EXPECT_EQ(PortMap[port].SwitchPort, entries[port].SwitchPort);
      if (port != goneDrivePort) {
        EXPECT_STREQ(PortMap[port].LocationText, entries[port].LocationText);
      }
    }
    EXPECT_EQ(SelectedPortMask, ScannedPortMask);
    EXPECT_EQ(Row(goneDrivePort).LB_DeviceStatus.Caption(), "Not Run: Device Not Found At Run Start");
    ReleaseTesterBoards();
  }
}

TEST_F(PortPanelsTest, TheTesterTypeNamesTheFixtureTheBridgeOrTheOneSlotBoards) {
  Scan(test_support::kNoFixture);
  EXPECT_EQ(scan_->LB_Status_TesterType.Caption(), "On Board");
  OneSlotTesterPresent = 1;
  Scan(test_support::kNoFixture);
  EXPECT_EQ(scan_->LB_Status_TesterType.Caption(), "1 Slot Tester");
  OneSlotTesterPresent = 0;
  Scan(test_support::kFourSlotFixture, true);
  EXPECT_EQ(scan_->LB_Status_TesterType.Caption(), "QVX Tester");
  ReleaseTesterBoards();
  // Without a drive the label keeps its text and every mask is cleared.
  Scan(test_support::kOtherDisks);
  EXPECT_EQ(scan_->LB_Status_TesterType.Caption(), "QVX Tester");
  EXPECT_EQ(SelectedPortMask | CurrentPortMask | ScannedPortMask, 0u);
  EXPECT_EQ(Row(0).LB_Device.Caption(), "[Port0]");
}

// Fix USB Port records the drives' USB ports in object order, once; the rescan then maps by the
// file, so each drive keeps the port it was recorded on.
TEST_F(PortPanelsTest, FixUsbPortRecordsEachDriveOnceAndRescansByTheFile) {
  Scan(station_test::UsbTesterHubDrives({3, 1, 4}));
  ASSERT_EQ(ScannedPortMask, 0xDu);  // by location: hub ports 1, 3, 4 on UI ports 0, 2, 3
  std::vector<std::string> locations;
  for (int k = 0; k < 3; ++k) locations.push_back(platform::Format("%06X", ControllerObjects[k].GetControllerId() & 0xFFFFFF));

  scan_->BTN_FixPort.Show();  // as [OPTION] FixPortEnable shows it
  for (int click = 0; click < 2; ++click) {
    SCOPED_TRACE(click);
    ASSERT_TRUE(Operator::Click(scan_->BTN_FixPort));
    const platform::IniFile file(InFolder("FixUsbPort.set"));
    for (int p = 0; p < kUiPortCount; ++p) {
      EXPECT_EQ(file.ReadString("INITIAL", "PORTINDEX" + std::to_string(p), ""), p < 3 ? locations[p] : "") << p;
    }
    EXPECT_EQ(ScannedPortMask, 0x7u);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(PortMap[p].Controller, &ControllerObjects[p]) << p;
    EXPECT_EQ(FixPortDone, 0);
  }
}

TEST_F(PortPanelsTest, FixUsbPortWithoutAWritableFileDoesNotRescan) {
  Scan(station_test::UsbTesterHubDrives({3, 1}));
  platform::SetSystemFolder(InFolder("missing/"));
  panels_->Rows[0].LB_DeviceStatus.SetCaption("kept");
  scan_->BTN_FixPortClick(scan_->BTN_FixPort);
  EXPECT_FALSE(platform::PathExists(kFixUsbPortFile));
  EXPECT_EQ(panels_->Rows[0].LB_DeviceStatus.Caption(), "kept");
  EXPECT_EQ(FixPortDone, 0);
  platform::SetSystemFolder(Folder());
}

// What the scripted pretest library's reopens find, one count each; the last one repeats.
std::vector<uint8_t> reopenCounts;
int reopens = 0;
uint8_t FakeOpen(QvxDriveHandle*, uint8_t* count, uint8_t*) {
  *count = reopenCounts[std::min<size_t>(reopens++, reopenCounts.size() - 1)];
  return 1;
}
uint8_t FakeClose(uint8_t*) { return 1; }

// The scripted open and close in place of the bound entries while it lives.
struct ScriptedDriveOpen {
  ScriptedDriveOpen() {
    DllEntryPoints.dll_QvxNVMeOpenPCIeDrive = FakeOpen;
    DllEntryPoints.dll_QvxNVMeClosePCIeDrive = FakeClose;
  }
  ~ScriptedDriveOpen() {
    DllEntryPoints.dll_QvxNVMeOpenPCIeDrive = open;
    DllEntryPoints.dll_QvxNVMeClosePCIeDrive = close;
    DriveHandleInfo = DriveHandleTable{};
  }
  QvxNVMeOpenPCIeDrive_t* open = DllEntryPoints.dll_QvxNVMeOpenPCIeDrive;
  QvxNVMeClosePCIeDrive_t* close = DllEntryPoints.dll_QvxNVMeClosePCIeDrive;
};

TEST_F(PortPanelsTest, TheCountCheckRescansOrReopensUntilBothCountsAgree) {
  const ScriptedDriveOpen scripted;
  struct Case {
    const char* what;
    uint8_t libraryCount;
    std::vector<uint8_t> reopenCounts;
    int result;
    int reopens;
    const char* mismatch;  // null: the label stays hidden
  } cases[] = {
      {"both agree", 2, {2}, 1, 0, nullptr},
      {"the library found more: three rescans", 3, {3}, 1, 0, "Count Mismatch(2:3)"},
      {"a reopen finds none, the next all", 1, {0, 2}, 1, 2, nullptr},
      {"the reopens find too few", 1, {1}, 1, 3, "Count Mismatch(2:1)"},
      {"the reopens find none", 1, {0}, 0, 3, "Count Mismatch(2:0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scan(test_support::kNoFixture);  // two drives
    scan_->Label_DriveCountMismatch.Hide();
    // The run start's selection holds through the check's rescans.
    SelectedPortMask = 0x1;
    DriveHandleInfo.count = c.libraryCount;
    reopenCounts = c.reopenCounts;
    reopens = 0;
    EXPECT_EQ(scan_->CheckDLLScanCountSameAsRUReze(c.libraryCount), c.result);
    EXPECT_EQ(reopens, c.reopens);
    EXPECT_EQ(scan_->Label_DriveCountMismatch.Visible(), c.mismatch != nullptr);
    if (c.mismatch) {
      EXPECT_EQ(scan_->Label_DriveCountMismatch.Caption(), c.mismatch);
    }
    EXPECT_EQ(ScannedPortMask, 0x3u);
    EXPECT_EQ(SelectedPortMask, 0x1u);
  }
}

}  // namespace
