// The main window's page change.

#include "config/LightSwitchTable.h"
#include "station/TMainForm.h"

void TMainForm::PC_MainChange(toolkit::Component&) {
  // The light-switch page shows its table as stored, locked, each time it becomes active.
  if (PC_Main.ActivePage() == &TS_LightSwitch) {
    LightSwitchPageEnableOrNot(false);
    LoadLightSwitchCSV();
  }
}
