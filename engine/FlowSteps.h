#pragma once
// A flow as a table of steps. Each step runs when its condition holds: it writes its step code,
// announces itself in the trace file and does its work; the first failing step ends the flow
// as failed, after its failure handler recorded what the work did not. A worker that its run's
// end left behind ends its flow as failed before its next step, recording nothing. A flow's own
// opening and closing stay around the table.

#include <cstdint>
#include <span>

class InitQvxDiskThread;

enum class StepResult {
  Done,        // on to the next step
  Failed,      // the flow ends as failed
  FlowPassed,  // the flow ends here as passed; no later step runs
};

// A step that leaves MajorStepCode as the step before left it.
inline constexpr uint8_t kKeepStepCode = 0;

struct FlowStep {
  bool (*RunsWhen)(const InitQvxDiskThread& worker);  // null: always
  const char* TraceLine;                               // null: none; carries its own line end
  uint8_t StepCode;                                    // written before the work, or kKeepStepCode
  StepResult (*Work)(InitQvxDiskThread& worker);
  void (*OnFailure)(InitQvxDiskThread& worker);  // null: the work recorded everything
};

// Runs the steps in order; true when no step failed.
bool RunFlowSteps(InitQvxDiskThread& worker, std::span<const FlowStep> steps);
