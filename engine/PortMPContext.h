#pragma once
// The per-port working context of a run: one record per UI port, set up at the first show of
// the main window and reused by every run. The port's worker owns its context while it runs.

#include <cstdint>

#include "device/PortMap.h"
#include "engine/PretestReport.h"

inline constexpr size_t kPortIdentityTextSize = 64;

struct PortMPContext {
  uint8_t Running;   // the port's worker runs
  uint8_t Finished;  // the port's worker has finished
  ::PortMapEntry* PortMapEntry;  // the port's entry of PortMap
  uint32_t UiPortIndex;          // 0 to 11
  // The port's identity, space-padded texts (the GUID as 16 bytes, the rest zero).
  char PsidText[kPortIdentityTextSize];
  char PpidText[kPortIdentityTextSize];
  uint8_t GuidBytes[kPortIdentityTextSize];
  char SerialText[kPortIdentityTextSize];
  char ModelText[kPortIdentityTextSize];
  ::PortReportRecord PortReportRecord;
};

extern PortMPContext PortMPContexts[kUiPortCount];
