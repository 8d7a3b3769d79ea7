#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/SystemIni.h"
#include "devinfo/DllErrorDescriptions.h"
#include "devinfo/ReportDetailBlocks.h"
#include "devinfo/StepErrorTexts.h"
#include "devinfo/TFM_ReportStatus.h"
#include "tests/devinfo/ReportTestSummaries.h"
#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/Application.h"
#include "toolkit/KeyCodes.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

// The main window's status labels of the twelve ports.
class StatusLabels : public toolkit::Form {
 public:
  // The labels are numbered from 1 while ports count from 0, so the loop runs from 1 up to and
  // including kUiPortCount.
  StatusLabels() : Form("TMainForm", BuiltInCode{}) {
    for (int n = 1; n <= kUiPortCount; ++n) Add<toolkit::Label>(platform::Format("LB_DeviceStatus%d", n));
  }
};
StatusLabels* FakeMainWindow = nullptr;

class ReportStatusWindowTest : public test_support::ToolkitTest {
 protected:
  ReportStatusWindowTest() {
    toolkit::Application::Instance().CreateForm(FakeMainWindow);
    toolkit::Application::Instance().CreateForm(FM_ReportStatus);
  }
  // The settings and summaries outlive the fixture. Without the reset, a by-plane setting or an
  // old failure would carry over into the next test.
  ~ReportStatusWindowTest() override {
    SystemIniSetting = __SYSTEM_INI{};
    ClearPortRunSummaries();
  }

  // Shows the report of the port as its right click does, and closes it again.
  void ShowReport(int port) {
    // The port is selected before Show so that the window fills itself for that port. The tests
    // read the caption and the texts after Hide, so they rely on the contents staying in place
    // once the window is closed.
    FM_ReportStatus->SetReportPort(port);
    FM_ReportStatus->Show();
    FM_ReportStatus->Hide();
  }
  void SetStatusLabel(int port, const std::string& caption) {
    // Port 4 belongs to LB_DeviceStatus5, although the window's caption says "[ Port - 4 ]".
    FakeMainWindow->Find<toolkit::Label>("LB_DeviceStatus%d", port + 1).SetCaption(caption);
  }
};

PortRunSummary PassedDrive() {
  PortRunSummary summary{};
  summary.Result = kSummaryPass;
  summary.PretestBadCount = 12;
  summary.SpareBlockCount = 300;
  // Three 16-bit numbers, low byte first: 0xB8, 0x0B is 0x0BB8, or 3000.
  const uint8_t counts[] = {0xB8, 0x0B, 0xA0, 0x0F, 0x02, 0x00};  // 3000, 4000, 2
  std::memcpy(summary.StatusDetail, counts, sizeof counts);
  for (int die = 0; die < 16; ++die) summary.BadBlocksPerChCe[die] = die + 1;
  // Each entry holds its own index, so a cell printed from the wrong plane, channel or CE shows a
  // wrong number.
  for (int entry = 0; entry < 64; ++entry) summary.BadBlocksPerPlane[entry] = entry;
  return summary;
}

TEST_F(ReportStatusWindowTest, SummaryToStatusLineAndReport) {
  // This text reaches the status line through the port's label and is not built from the summary.
  const std::string passText = "Pass! Firmware : FW01 \r\nPretest Total FBlock Bad:12, Spare FBlock:300";
  const std::string failText = "Fail:30/33";
  const std::string passHead =
      "Total Pretest Bad (FBlock) : 12\r\nTotal Spare FBlock         : 300\r\n\r\n"
      "\r\nCurrent Device Good Block      : 3000\r\nFW Min. Require Good Block     : 4000\r\n"
      "Current Device Later Bad Block : 2\r\n"
      "\r\nEach CH/CE Total Physical Bad Block:\r\n"
      "     CH0     CH1     CH2     CH3\r\n"
      "CE0  001     005     009     013     \r\n"
      "CE1  002     006     010     014     \r\n"
      "CE2  003     007     011     015     \r\n"
      "CE3  004     008     012     016     \r\n\r\n";
  // Recomputes the index PassedDrive stored in each entry: Plane1, CH2, CE3 is 16 + 8 + 3 = 27,
  // printed as 027.
  const auto planeTable = [](int plane) {
    std::string table = platform::Format("Plane%d\r\n     CH0     CH1     CH2     CH3\r\n", plane);
    for (int ce = 0; ce < 4; ++ce) {
      table += platform::Format("CE%d  ", ce);
      for (int channel = 0; channel < 4; ++channel)
        table += platform::Format("%03d     ", plane * 16 + channel * 4 + ce);
      table += "\r\n";
    }
    return table + "\r\n";
  };

  PortRunSummary slowDrive = report_test::Failure(0x30, 0x33);
  slowDrive.SpeedRequirement = 1000;
  const uint32_t fast = 1234;
  // CH1 CE2 lies at 128 + 64 = 192. The dies left at 0 print as dashes.
  std::memcpy(slowDrive.SlcSpeedTable + 1 * 128 + 2 * 32, &fast, sizeof fast);  // CH1 CE2; the others 0
  // The last two arguments are the library call and its return code. They bring in the DLL
  // section, which the speed table case, with both codes at 0, does not have.
  const PortRunSummary gpioFailure = report_test::Failure(0x30, 0x06, 0x05, 0x01);

  // byPlane goes into the ini setting and planeCount into the summary, so that one passed drive
  // serves several plane counts. With byPlane off, a count of 4 adds no plane tables.
  struct Case {
    const char* name;
    PortRunSummary summary;
    bool byPlane;
    uint32_t planeCount;
    std::string expectedStatus;
    std::string expectedReport;
  };
  const Case cases[] = {
      {"never run", PortRunSummary{}, false, 0, "Ready", ""},
      {"pass", PassedDrive(), false, 4, passText, passHead},
      {"pass by plane, none", PassedDrive(), true, 0, passText,
       passHead + "Each CH/CE Total Physical Bad Block by Plane:(0)\r\n"},
      {"pass by plane, two", PassedDrive(), true, 2, passText,
       passHead + "Each CH/CE Total Physical Bad Block by Plane:(2)\r\n" + planeTable(0) + planeTable(1)},
      {"pass by plane, five", PassedDrive(), true, 5, passText,
       passHead + "Each CH/CE Total Physical Bad Block by Plane:(5)\r\n" + planeTable(0) + planeTable(1) +
           planeTable(2) + planeTable(3)},
      {"library call failed", gpioFailure, false, 0, failText,
       "STEP : Pretest Fail (0x30)\r\nERROR : GPIO Setting Fail (0x06)"
       "\r\n\r\n========   DLL Error Description   ========\r\n"
       "(0x05) : _QvxPtestChkGPIOSetting Report Fail\r\n(0x01) : GPIO Toggle Pin Error\r\n"},
      {"speed table", slowDrive, false, 0, failText,
       "STEP : Pretest Fail (0x30)\r\nERROR : Test Write Performance Not Enough Fail(0x33)"
       "\r\n\r\nProgram one SLC Block Speed for each CH/CE: \r\nTest Speed Requirement: 1000 MB/S\r\n\r\n"
       "     CH0   CH1   CH2   CH3\r\n"
       "CE0  ---   ---   ---   ---   \r\n"
       "CE1  ---   ---   ---   ---   \r\n"
       "CE2  ---   1234   ---   ---   \r\n"
       "CE3  ---   ---   ---   ---   \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case reuses one port and one window, so each report must also replace the one before
    // it.
    const int port = 4;
    PortRunSummaries[port] = c.summary;
    PortRunSummaries[port].PlaneCount = c.planeCount;
    SystemIniSetting.ShowBadBlockByPlane = c.byPlane;
    // The port that never ran gets the fail text on its label as well, yet "Ready" is expected:
    // for such a port the window does not use the label.
    SetStatusLabel(port, c.summary.Result == kSummaryPass ? passText : failText);
    ShowReport(port);
    EXPECT_EQ(FM_ReportStatus->Caption(), "[ Port - 4 ]");
    EXPECT_EQ(FM_ReportStatus->Edit_Status.Text(), c.expectedStatus);
    EXPECT_EQ(FM_ReportStatus->Memo_Information.Text(), c.expectedReport);
  }
}

TEST_F(ReportStatusWindowTest, AnUnknownResultKeepsTheStatusLineAndEmptiesTheReport) {
  // Shows a real failure first, so that there is a status line to keep and a report to empty. The
  // assertion below confirms this, as an already empty memo would prove nothing.
  PortRunSummaries[2] = report_test::Failure(0x40, 0x16);
  SetStatusLabel(2, "Fail:40/16");
  ShowReport(2);
  ASSERT_NE(FM_ReportStatus->Memo_Information.Text(), "");

  // 3 is none of the results the window knows. The caption still moves to port 7, but the status
  // line keeps port 2's text and ignores port 7's label.
  PortRunSummaries[7].Result = 3;
  SetStatusLabel(7, "something else");
  ShowReport(7);
  EXPECT_EQ(FM_ReportStatus->Caption(), "[ Port - 7 ]");
  EXPECT_EQ(FM_ReportStatus->Edit_Status.Text(), "Fail:40/16");
  EXPECT_EQ(FM_ReportStatus->Memo_Information.Text(), "");
}

TEST_F(ReportStatusWindowTest, EveryShowRebuildsTheReportFromTheSummary) {
  PortRunSummaries[0] = report_test::Failure(0x40, 0x16);
  ShowReport(0);
  // A second failure on the same port must replace the first report, not follow it: the expected
  // text holds only the new step and error.
  PortRunSummaries[0] = report_test::Failure(0x60, 0x1D);
  ShowReport(0);
  EXPECT_EQ(FM_ReportStatus->Memo_Information.Text(), "STEP : Reset CPU Fail (0x60)\r\nERROR : Reset CPU Fail (0x1D)");
  // A rescan clears the summary.
  PortRunSummaries[0] = PortRunSummary{};
  ShowReport(0);
  EXPECT_EQ(FM_ReportStatus->Edit_Status.Text(), "Ready");
  EXPECT_EQ(FM_ReportStatus->Memo_Information.Text(), "");
}

// The window has no button: Escape, with the focus in its report, closes it.
TEST_F(ReportStatusWindowTest, EscapeClosesTheWindow) {
  PortRunSummaries[0] = PassedDrive();
  toolkit::ModalAnswers answers;
  bool keyTaken = false;
  // ShowModal does not return until the window closes, so the key press has to be queued
  // beforehand and runs while the window is open.
  answers.Next().Inspect([&keyTaken](toolkit::ModalTarget&) {
    FM_ReportStatus->Memo_Information.SetFocus();
    keyTaken = toolkit::Operator::PressKey(*FM_ReportStatus, toolkit::VK_ESCAPE);
  });
  EXPECT_EQ(FM_ReportStatus->ShowModal(), toolkit::mrCancel);
  EXPECT_TRUE(keyTaken);
  // No unused answer means that the queued key press really ran.
  EXPECT_EQ(answers.Unused(), 0u);
}

TEST_F(ReportStatusWindowTest, PortsOutsideTheTwelveAreRefused) {
  // A valid port goes in first, so that a refusal shows as the 5 staying in place. 12 and -1 are
  // the nearest values outside 0 to 11.
  FM_ReportStatus->SetReportPort(5);
  FM_ReportStatus->SetReportPort(12);
  FM_ReportStatus->SetReportPort(-1);
  EXPECT_EQ(FM_ReportStatus->ReportPort, 5u);
}

}  // namespace
