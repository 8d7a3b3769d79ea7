#pragma once
// The identities that the barcode entry dialog reads for a run, one entry per UI port: serial
// number, PPID and PSID, NUL-terminated inside their width. The per-port preparation takes them
// instead of the page's serial rule while BarcodeInputDone is set; a batch serves one run only.

#include <cstddef>

#include "device/PortMap.h"

inline constexpr size_t kBarcodeSerialSize = 21;
inline constexpr size_t kBarcodeIdSize = 33;

extern char BarcodeSN[kUiPortCount][kBarcodeSerialSize];
extern char BarcodePPID[kUiPortCount][kBarcodeIdSize];
extern char BarcodePSID[kUiPortCount][kBarcodeIdSize];
extern bool BarcodeInputDone;

// Blanks every table and clears BarcodeInputDone: before the dialog reads a batch, and when the
// run that used it ends, so that no later run reuses its serial numbers and PSIDs.
void ClearBarcodeInput();
