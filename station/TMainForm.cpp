#include "ui/TMainForm.h"

TMainForm::TMainForm() : Form("TMainForm") {
  BindParameterPageEvents();
  BindSettingsDialogEvents();
}

TMainForm::~TMainForm() { UnbindParameterPageEvents(); }
