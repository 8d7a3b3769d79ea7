// A right click on a port row of the main window opens the report of that port's last run.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "device/PlxDriver.h"
#include "devinfo/TFM_ReportStatus.h"
#include "engine/PortRunSummary.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

class PortReportTest : public test_support::MainFormTest {
 protected:
  // Summaries, board handles and bridge switch entries are globals that outlive the form, so each
  // test must leave them empty for the next one.
  ~PortReportTest() override {
    ClearPortRunSummaries();
    ReleaseTesterBoards();
    ClosePlxDevice();
    std::fill(std::begin(BridgeSwitchInfos), std::end(BridgeSwitchInfos), platform::BridgeSwitchInfo{});
  }
};

TEST_F(PortReportTest, ARightClickOnAPortRowShowsItsReportNumberedAsItsLabel) {
  struct Case {
    const char* what;
    std::string bench;
    int port;
    // Row numbers start at one only on the twelve-port switch: index 2 reads 3 there, while index
    // 1 without a fixture stays 1.
    const char* caption;
  } cases[] = {
      {"the twelve-port switch fixture", test_support::kTwelvePortFixture, 2, "[ Port - 3 ]"},
      {"drives without a fixture", test_support::kNoFixture, 1, "[ Port - 1 ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseBench(c.bench);
    TMainForm& form = CreateForms();
    ShowMainForm();
    const int port = c.port;
    // A right click on a row without a drive opens no report, so the case needs a mapped drive
    // here.
    ASSERT_TRUE(PortHasDrive(PortMap[port]));
    PortRunSummary& summary = PortRunSummaries[port];
    summary = PortRunSummary{};
    summary.Result = kSummaryFail;
    summary.MajorStepCode = 0x30;
    summary.SubErrorCode = 0x06;
    summary.DllApiCode = 0x05;
    summary.DllReturnCode = 0x01;
    // The report's status field repeats this label text, while its memo is worded from the summary
    // codes set above.
    form.portPanels.Rows[port].LB_DeviceStatus.SetCaption("Pretest Fail(30)/GPIO Setting Fail(06/05.01)");

    toolkit::ModalAnswers answers;
    std::string caption, status, report;
    // The answer is queued before the click because the report is modal; its texts are copied
    // while the window is open and compared after it closes.
    answers.Next()
        .Inspect([&](toolkit::ModalTarget& window) {
          caption = window.Caption();
          status = FM_ReportStatus->Edit_Status.Text();
          report = FM_ReportStatus->Memo_Information.Text();
        })
        .Close();
    ASSERT_TRUE(toolkit::Operator::Click(form.portPanels.Rows[port].LB_DeviceStatus, toolkit::MouseButton::Right));
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].name, "TFM_ReportStatus");
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(status, "Pretest Fail(30)/GPIO Setting Fail(06/05.01)");
    EXPECT_EQ(report,
              "STEP : Pretest Fail (0x30)\r\nERROR : GPIO Setting Fail (0x06)"
              "\r\n\r\n========   DLL Error Description   ========\r\n"
              "(0x05) : _QvxPtestChkGPIOSetting Report Fail\r\n(0x01) : GPIO Toggle Pin Error\r\n");
    // The next case builds its own forms on another bench, so this case's window and libraries go
    // first.
    toolkit::Application::Instance().DestroyForms();
    FreeVendorLibraries();
  }
}

TEST_F(PortReportTest, TheWindowsCreationAndARescanClearTheSummaries) {
  UseBench(test_support::kNoFixture);
  // A result other than ready is planted before the forms exist, so the check below proves that
  // creating them resets it.
  PortRunSummaries[1].Result = kSummaryFail;
  TMainForm& form = CreateForms();
  EXPECT_EQ(PortRunSummaries[1].Result, kSummaryReady);
  ShowMainForm();
  // Creation already left the summary ready; without a new value here the check after the rescan
  // would pass even if the scan cleared nothing.
  PortRunSummaries[1].Result = kSummaryPass;
  ASSERT_TRUE(toolkit::Operator::Click(form.stationScan.SBT_ScanDevice));
  EXPECT_EQ(PortRunSummaries[1].Result, kSummaryReady);
}

}  // namespace
