// A whole run where the pretest library fails one call on one port with a chosen return byte:
// the port's report, opened by a right click on its row, names the step, the error, the call and
// the return code in words.

#include <gtest/gtest.h>

#include <string>

#include "devinfo/TFM_ReportStatus.h"
#include "engine/PortRunSummary.h"
#include "tests/support/CommandLineRunTest.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

class RunReportTest : public test_support::CommandLineRunTest {
 protected:
  ~RunReportTest() override { ClearPortRunSummaries(); }
};

TEST_F(RunReportTest, ARightClickShowsTheReportOfTheCallThatFailed) {
  // The GPIO check of the library's drive 5 (UI port 5) fails with return code 01h. The run is
  // started with the Start button, so the window stays after it.
  UseBench(test_support::RunDrives(12, "", "[MakerFault0]\nEntry=QvxPtestChkGPIOSetting\nSlot=5\nFail=status:0x44,0x01\n"));
  TMainForm& form = CreateForms();
  ShowMainForm();
  ASSERT_TRUE(toolkit::Operator::Click(form.BTN_MultiDeviceStart));
  const uint32_t start = platform::GetTickCount();
  while (form.TM_WaitInitializeCardFinish.Enabled()) {
    ASSERT_LT(platform::GetTickCount() - start, kLongestRunMs);
    Delay(10);
  }
  ASSERT_EQ(PassCount, 11u);
  ASSERT_EQ(PortRunSummaries[5].Result, kSummaryFail);
  toolkit::Label& row = MainForm->portPanels.Rows[5].LB_DeviceStatus;

  toolkit::ModalAnswers answers;
  std::string caption, status, report;
  answers.Next()
      .Inspect([&](toolkit::ModalTarget& window) {
        caption = window.Caption();
        status = FM_ReportStatus->Edit_Status.Text();
        report = FM_ReportStatus->Memo_Information.Text();
      })
      .Close();
  ASSERT_TRUE(toolkit::Operator::Click(row, toolkit::MouseButton::Right));
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(caption, "[ Port - 5 ]");
  // The status line is the worker's own result line on the row.
  EXPECT_EQ(status, row.Caption());
  EXPECT_EQ(report,
            "STEP : Pretest Fail (0x30)\r\nERROR : GPIO Setting Fail (0x06)"
            "\r\n\r\n========   DLL Error Description   ========\r\n"
            "(0x05) : _QvxPtestChkGPIOSetting Report Fail\r\n(0x01) : GPIO Toggle Pin Error\r\n");
}

}  // namespace
