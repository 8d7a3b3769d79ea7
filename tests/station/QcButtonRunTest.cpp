// The QC button of the station's window on the sample program folder, whose System.ini turns the
// debug log on: the QC-only run has no trace file, since only the main flow makes one, so its
// trace lines are lost, while the run goes to its end on every port and the station stays up
// for the next run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "engine/PortRunSummary.h"
#include "engine/QcProcedure.h"
#include "engine/RunState.h"
#include "engine/StepCodes.h"
#include "platform/Files.h"
#include "tests/support/CommandLineRunTest.h"

namespace {

constexpr int kQcDrives = 12;

class QcButtonRunTest : public test_support::CommandLineRunTest {
 protected:
  ~QcButtonRunTest() override { QcRunMode = 0; }

  // Clicks a button that starts a run and lets the messages flow until the run has ended.
  static void StartAndFinishRun(toolkit::Button& starter) {
    starter.Click();
    while (MainForm->TM_WaitInitializeCardFinish.Enabled()) Delay(10);
  }
  std::vector<std::string> TraceFiles() const { return platform::ListFolder(InFolder("Log File/Trace")); }
  std::string TraceText(const std::string& name) const {
    return platform::ReadTextFile(InFolder("Log File/Trace/" + name)).value_or("");
  }
};

TEST_F(QcButtonRunTest, AQcRunWithTheDebugLogOnEndsWithAResultOnEveryPortAndTheStationStaysUp) {
  bench_ = &UseBench(test_support::RunDrives(kQcDrives));
  TMainForm& form = CreateForms();
  ShowMainForm();
  ASSERT_EQ(SystemIniSetting.EnableDebugLog, 1);

  // A production run first: its main flow writes each port's trace file of the day.
  StartAndFinishRun(form.BTN_MultiDeviceStart);
  ASSERT_EQ(PassCount, uint32_t{kQcDrives});
  const std::vector<std::string> traces = TraceFiles();
  ASSERT_EQ(traces.size(), size_t{kQcDrives});
  std::vector<std::string> traceTexts;
  for (const std::string& name : traces) traceTexts.push_back(TraceText(name));

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run == 1 ? "the QC button" : "the Start button after it, again a QC run");
    StartAndFinishRun(run == 1 ? form.Button_QC : form.BTN_MultiDeviceStart);
    EXPECT_EQ(TotalTestCount, uint32_t(kQcDrives * (run + 1)));
    // The drives hold the serial numbers of the production run, while each run start gives its
    // ports the next ones: the QC procedure reads the drive's blocks, tracing each read, and
    // fails at the serial check.
    for (int port = 0; port < kQcDrives; ++port) {
      const PortRunSummary& summary = PortRunSummaries[port];
      EXPECT_EQ(summary.Result, kSummaryFail) << port;
      EXPECT_EQ(summary.MajorStepCode, kStepDoQc) << port;
      EXPECT_EQ(summary.SubErrorCode, kErrorQcSerial) << port;
    }
    EXPECT_FALSE(toolkit::Application::Instance().Terminated());
    EXPECT_TRUE(form.PL_FormBase.Enabled());
  }
  // The QC runs made no trace file and wrote into none.
  ASSERT_EQ(TraceFiles(), traces);
  for (size_t i = 0; i < traces.size(); ++i) {
    EXPECT_EQ(TraceText(traces[i]), traceTexts[i]) << traces[i];
  }
}

}  // namespace
