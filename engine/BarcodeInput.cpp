#include "engine/BarcodeInput.h"

#include <cstring>

char BarcodeSN[kUiPortCount][kBarcodeSerialSize] = {};
char BarcodePPID[kUiPortCount][kBarcodeIdSize] = {};
char BarcodePSID[kUiPortCount][kBarcodeIdSize] = {};
bool BarcodeInputDone = false;

void ClearBarcodeInput() {
  std::memset(BarcodeSN, 0, sizeof BarcodeSN);
  std::memset(BarcodePPID, 0, sizeof BarcodePPID);
  std::memset(BarcodePSID, 0, sizeof BarcodePSID);
  BarcodeInputDone = false;
}
