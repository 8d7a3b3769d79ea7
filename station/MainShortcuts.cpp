// The main window's hidden shortcuts, taken only with Ctrl and Shift both held.

#include "station/TMainForm.h"

void TMainForm::FormKeyDown(toolkit::Component&, uint16_t& Key, toolkit::ShiftState Shift) {
  if ((Shift & toolkit::kCtrl) == 0 || (Shift & toolkit::kShift) == 0) return;
  if (Key == 'D') {
    SetClientWidth(ClientWidth() <= kDesignedClientWidth ? kDebugClientWidth : kDesignedClientWidth);
    GroupBox_TesterDebugSection.SetVisible(ClientWidth() == kDebugClientWidth);
  } else if (Key == 'M') {
    Button_GetMPInfo.Show();
  }
}
