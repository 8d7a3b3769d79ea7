/*
 * Opens the station's modal dialogs from the main window; after the barcode dialog, the accepted
 * serial numbers, PPIDs and PSIDs are copied into the window's own fields.
 */
#include "devinfo/TFM_ErrorCodeDefine.h"
#include "engine/BarcodeInput.h"
#include "station/TFM_About.h"
#include "station/TFM_Barcode.h"
#include "station/TMainForm.h"

void TMainForm::MI_AboutClick(toolkit::Component&) { FM_About->ShowModal(); }

void TMainForm::MI_ErrorCodeDefineClick(toolkit::Component&) { FM_ErrorCodeDefine->ShowModal(); }

void TMainForm::Button_ShowBarcodeInputClick(toolkit::Component&) {
  ClearBarcodeInput();
  FM_Barcode->GetDeviceList(SelectedPortMask);
  FM_Barcode->ShowModal();
  BarcodeInputDone = FM_Barcode->GetBarcodeResult() == 1;
  // Any result but 1 leaves those fields as ClearBarcodeInput left them.
  if (!BarcodeInputDone) return;
  FM_Barcode->CopyBarcodeSerialNumbers(BarcodeSN);
  FM_Barcode->CopyBarcodePPIDs(BarcodePPID);
  FM_Barcode->CopyBarcodePSIDs(BarcodePSID);
}
