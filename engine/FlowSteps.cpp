#include "engine/FlowSteps.h"

#include "engine/InitQvxDiskThread.h"

bool RunFlowSteps(InitQvxDiskThread& worker, std::span<const FlowStep> steps) {
  for (const FlowStep& step : steps) {
    if (step.RunsWhen && !step.RunsWhen(worker)) continue;
    if (step.TraceLine) worker.AppendTrace(step.TraceLine);
    if (step.StepCode != kKeepStepCode) worker.Context().MajorStepCode = step.StepCode;
    switch (step.Work(worker)) {
      case StepResult::Done:
        break;
      case StepResult::Failed:
        if (step.OnFailure) step.OnFailure(worker);
        return false;
      case StepResult::FlowPassed:
        return true;
    }
  }
  return true;
}
