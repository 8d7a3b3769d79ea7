#include "ui/TMainForm.h"

TMainForm::TMainForm() : Form("TMainForm") {
  BindParameterPageEvents();
  BindSettingsDialogEvents();
  BindSerialNumberEvents();
}

TMainForm::~TMainForm() { UnbindParameterPageEvents(); }
