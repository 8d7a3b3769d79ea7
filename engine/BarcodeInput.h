#pragma once
// The identities that the barcode entry dialog reads for a run, one entry per UI port: serial
// number, PPID and PSID, NUL-terminated inside their width as the dialog hands them over, and all
// blanks without a batch. The per-port preparation takes them instead of the page's serial rule
// while BarcodeInputDone is set (the MP info's PSID and PPID fields whether it is or not); a
// batch serves one run only.

#include <cstddef>

#include "device/PortMap.h"

inline constexpr size_t kBarcodeSerialSize = 21;
inline constexpr size_t kBarcodeIdSize = 33;

extern char BarcodeSN[kUiPortCount][kBarcodeSerialSize];
extern char BarcodePPID[kUiPortCount][kBarcodeIdSize];
extern char BarcodePSID[kUiPortCount][kBarcodeIdSize];
extern bool BarcodeInputDone;

// Fills every table with blanks (20h) and clears BarcodeInputDone: at start-up, before the dialog
// reads a batch, and when the run that used it ends, so that no later run reuses its serial
// numbers and PSIDs.
void ClearBarcodeInput();
