#pragma once
// What the line computer asked of the last run and what the station answers: the number of
// port characters of its last START_TEST and, per port, whether that command named it and the
// result code that run completion stores for the reply. Main thread only.

#include <cstdint>

#include "device/PortMap.h"

struct LinePortResult {
  uint32_t Named = 0;      // 1: the command put a "1" at the port's position and the port was selected
  uint8_t ResultCode = 0;  // stored by run completion
};

extern uint32_t LinePortCount;
extern LinePortResult LinePortResults[kUiPortCount];

void ClearLinePortResults();
