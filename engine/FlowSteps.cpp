/*
 * Walks a step table in order and turns each step's result into going on, failing or passing
 * early.
 */
#include "engine/FlowSteps.h"

#include "engine/InitQvxDiskThread.h"
#include "engine/WorkMemory.h"

bool RunFlowSteps(InitQvxDiskThread& worker, std::span<const FlowStep> steps) {
  for (const FlowStep& step : steps) {
    if (worker.Abandoned()) return false;
    // Asked only when the step's turn comes, so it sees what earlier steps changed.
    if (step.RunsWhen && !step.RunsWhen(worker)) continue;
    if (step.TraceLine) worker.AppendTrace(step.TraceLine);
    if (step.StepCode != kKeepStepCode) RecordStepCode(worker.Context(), step.StepCode);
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
