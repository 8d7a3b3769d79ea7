#pragma once
// The port map: the drive of each of the twelve UI ports, rebuilt by every drive scan of the
// main window, which maps the scanned drives onto the ports. A UI port holds a drive when its
// controller is set and reports itself detected.

#include "device/QV5813RN.h"

inline constexpr int kUiPortCount = 12;

struct PortMapEntry {
  QV5813RN* Controller = nullptr;  // the controller object of the drive on this port; null: no drive
};

extern PortMapEntry PortMap[kUiPortCount];
