/*
 * Holds the line computer's per-port results and resets them with their count.
 */
#include "engine/LinePortResults.h"

#include <algorithm>

uint32_t LinePortCount = 0;
LinePortResult LinePortResults[kUiPortCount];

void ClearLinePortResults() {
  LinePortCount = 0;
  std::fill(std::begin(LinePortResults), std::end(LinePortResults), LinePortResult{});
}
