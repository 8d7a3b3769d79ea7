/*
 * Holds the barcode tables shared by all ports and resets them together with their flag.
 */
#include "engine/BarcodeInput.h"

#include <cstring>

char BarcodeSN[kUiPortCount][kBarcodeSerialSize] = {};
char BarcodePPID[kUiPortCount][kBarcodeIdSize] = {};
char BarcodePSID[kUiPortCount][kBarcodeIdSize] = {};
bool BarcodeInputDone = false;

void ClearBarcodeInput() {
  // Blanks fill the full width and leave no NUL, so a cleared entry must be read by its width.
  std::memset(BarcodeSN, ' ', sizeof BarcodeSN);
  std::memset(BarcodePPID, ' ', sizeof BarcodePPID);
  std::memset(BarcodePSID, ' ', sizeof BarcodePSID);
  BarcodeInputDone = false;
}
