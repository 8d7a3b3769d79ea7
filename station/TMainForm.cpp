#include "station/TMainForm.h"

#include "engine/MPFileStore.h"

TMainForm::TMainForm() : Form("TMainForm") {
  BindParameterPageEvents();
  BindSettingsDialogEvents();
  BindSerialNumberEvents();
  ClearMPFileStore();
  BindFlashSelectionEvents(MPFileStore.FlashRecord);
  BindEditLockEvents();
  BindConfigListEvents();
  BindPsidPanelEvents();
  BindLightSwitchEvents();
  PC_Main.OnChange = Handler(&TMainForm::PC_MainChange);
}

TMainForm::~TMainForm() { UnbindParameterPageEvents(); }
