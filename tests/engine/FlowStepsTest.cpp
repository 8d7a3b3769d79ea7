// A flow's table of steps: every step runs in its order, and a worker that its run's end left
// behind while a step worked ends the flow before the next one, as failed, with the step code of
// the step it was in.

#include "engine/FlowSteps.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/InitQvxDiskThread.h"
#include "tests/support/RecordingPortDisplay.h"

namespace {

std::vector<int> stepsRun;
bool abandonInFirstStep = false;

StepResult FirstStep(InitQvxDiskThread& worker) {
  stepsRun.push_back(1);
  // The run's end as it comes while the step waits on its drive.
  if (abandonInFirstStep) {
    EXPECT_TRUE(worker.Abandon());
  }
  return StepResult::Done;
}
StepResult SecondStep(InitQvxDiskThread&) {
  stepsRun.push_back(2);
  return StepResult::Done;
}

constexpr FlowStep kSteps[] = {
    {nullptr, nullptr, 0x20, FirstStep, nullptr},
    {nullptr, nullptr, 0x30, SecondStep, nullptr},
};

TEST(FlowStepsTest, AWorkerLeftBehindEndsItsFlowBeforeTheNextStep) {
  const struct {
    bool abandoned;
    bool passed;
    std::vector<int> run;
    uint8_t step;
  } cases[] = {{false, true, {1, 2}, 0x30}, {true, false, {1}, 0x20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abandoned);
    test_support::RecordingPortDisplay display;
    InitQvxDiskThread worker(display);
    auto context = std::make_unique<PortMPContext>();
    worker.SetPortContext(context.get());
    stepsRun.clear();
    abandonInFirstStep = c.abandoned;
    EXPECT_EQ(RunFlowSteps(worker, kSteps), c.passed);
    EXPECT_EQ(stepsRun, c.run);
    EXPECT_EQ(context->MajorStepCode, c.step);
  }
}

}  // namespace
