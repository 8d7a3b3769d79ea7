// A port whose worker hangs in a library call past the run's cut-off: the run ends without it,
// the next run leaves the port and everything its worker reads alone while the other ports run
// as usual, and the worker shows nothing when it ends at last.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/PortMPContext.h"
#include "engine/PortWorkerEnd.h"
#include "engine/PortWorkers.h"
#include "engine/RunState.h"
#include "engine/StepCodes.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "station/PortControls.h"
#include "tests/support/CommandLineRunTest.h"
#include "tests/support/StandInLibraries.h"

namespace {

constexpr int kHangingPort = 5;  // UI port 5: disk 6, the libraries' drive 5

// A pretest entry that hangs on one library drive until its drive goes or the test releases it.
std::string HangingEntry(const std::string& entry, int slot) {
  return platform::Format("[MakerFault0]\nEntry=%s\nSlot=%d\nFail=hang\n", entry.c_str(), slot);
}

std::vector<uint8_t> BytesOf(const PortMPContext& context) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&context);
  return {bytes, bytes + sizeof context};
}

// Runs from the window on the sample configuration, with no time limit and a cut-off that the
// test lets come once every other port has ended: the drive that hangs is left behind then. The
// drives stay powered after each run, so the hang lasts until the test releases it.
class AbandonedWorkerTest : public test_support::CommandLineRunTest {
 protected:
  static constexpr int kCutOffSeconds = 36000;

  AbandonedWorkerTest() { SetOption("OPTION", "ForceCutOffTimeOut", kCutOffSeconds); }
  ~AbandonedWorkerTest() override {
    // A test that failed halfway may leave its run going: released, its workers end while the
    // messages flow.
    pretest_.ReleaseHangs();
    WaitUntil([] { return RunningPorts() == 0; });
    DoNotPowerOff = 0;
  }

  TMainForm& ShowStation(const std::string& bench) {
    bench_ = &UseBench(bench);
    TMainForm& form = CreateForms();
    ShowMainForm();
    DoNotPowerOff = 1;
    return form;
  }
  // Keeps the messages flowing until the condition holds; false after an hour of station time.
  static bool WaitUntil(const std::function<bool()>& condition) {
    const uint32_t start = platform::GetTickCount();
    while (!condition()) {
      if (platform::GetTickCount() - start > kLongestRunMs) return false;
      Delay(10);
    }
    return true;
  }
  static bool RunEnded(TMainForm& form) {
    return WaitUntil([&form] { return !form.TM_WaitInitializeCardFinish.Enabled(); });
  }

  test_support::StandInLibrary pretest_{kPretestLibraryName};
};

TEST_F(AbandonedWorkerTest, TheNextRunLeavesAHangingPortAloneAndItsWorkerEndsUnseen) {
  TMainForm& form = ShowStation(test_support::RunDrives(12, "", HangingEntry("QvxPtestSramTest", kHangingPort)));
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  InitQvxDiskThread* const hanging = PortThreads[kHangingPort].get();
  ASSERT_NE(hanging, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return RunningPorts() == PortBit(kHangingPort) && pretest_.HangingCalls() == 1; }));
  ElapsedSeconds = kCutOffSeconds + 1;
  ASSERT_TRUE(RunEnded(form));
  EXPECT_EQ(PassCount, 11u);
  EXPECT_EQ(FailCount, 1u);
  EXPECT_EQ(LinePortResults[kHangingPort], kStepDoPretest) << "the step it hangs in";
  ASSERT_TRUE(AbandonedWorkerRunning(kHangingPort));
  const toolkit::Label& row = *PortContextControls[kHangingPort].DeviceStatusLabel;
  EXPECT_TRUE(row.Caption().ends_with("\r\n(TimeOut:Device No Response So Force to Stop)"));

  // The main thread changes a record that the worker reads, and the next run loads its files,
  // binds the libraries and opens their drives again.
  const int32_t formatPowerOnDelay = SystemIniSetting.FormatPowerOnDelay;
  SystemIniSetting.FormatPowerOnDelay = formatPowerOnDelay + 1000;
  const std::vector<uint8_t> context = BytesOf(PortMPContexts[kHangingPort]);
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  EXPECT_EQ(PortThreads[kHangingPort], nullptr);
  ASSERT_TRUE(RunEnded(form));
  EXPECT_EQ(PassCount, 22u);
  EXPECT_EQ(FailCount, 1u) << "the hanging port sits the run out";
  EXPECT_TRUE(BytesOf(PortMPContexts[kHangingPort]) == context);
  EXPECT_EQ(hanging->Run().Options.FormatPowerOnDelay, formatPowerOnDelay);
  EXPECT_TRUE(AbandonedWorkerRunning(kHangingPort));
  EXPECT_EQ(pretest_.HangingCalls(), 1u);

  // Released, the call fails and the worker ends its flow, showing nothing on its row.
  const std::string shown = row.Caption();
  pretest_.ReleaseHangs();
  ASSERT_TRUE(WaitUntil([] { return !AbandonedWorkerRunning(); }));
  EXPECT_EQ(row.Caption(), shown);
  EXPECT_EQ(RunningPorts(), 0u);
}

}  // namespace
