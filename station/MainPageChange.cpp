// The main window's page change.

#include "station/TMainForm.h"

void TMainForm::PC_MainChange(toolkit::Component&) {
  // The light-switch page shows its table as stored, locked, each time it becomes active.
  if (PC_Main.ActivePage() == &TS_LightSwitch) {
    lightSwitchPage.LightSwitchPageEnableOrNot(false);
    lightSwitchPage.LoadLightSwitchCSV();
  }
}
