#pragma once
// Run summaries for the report tests: zeroed, with the codes of a failure set.

#include <cstdint>

#include "engine/PortRunSummary.h"

namespace report_test {

inline PortRunSummary Failure(uint8_t step, uint8_t subError, uint8_t dllApiCode = 0, uint8_t returnCode = 0) {
  PortRunSummary summary{};
  summary.Result = kSummaryFail;
  summary.MajorStepCode = step;
  summary.SubErrorCode = subError;
  summary.DllApiCode = dllApiCode;
  summary.DllReturnCode = returnCode;
  return summary;
}

}  // namespace report_test
