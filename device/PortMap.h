#pragma once
// The port map: the drive of each of the twelve UI ports, rebuilt by every drive scan of the
// main window, which maps the scanned drives onto the ports. A UI port holds a drive when its
// controller is set and reports itself detected.

#include <cstdint>

#include "device/QV5813RN.h"

inline constexpr int kUiPortCount = 12;

struct PortMapEntry {
  QV5813RN* Controller = nullptr;  // the controller object of the drive on this port; null: no drive
};

extern PortMapEntry PortMap[kUiPortCount];

// Port masks, bit i for UI port i: the ports that take part in the next run, the one port that
// the information pages show, and the ports whose worker has not finished (guarded by the
// "ThreadMap" mutex while workers run).
extern uint32_t SelectedPortMask;
extern uint32_t CurrentPortMask;
extern uint32_t RunningPortMask;
