#include "ui/TMainForm.h"

TMainForm::TMainForm() : Form("TMainForm") { BindParameterPageEvents(); }

TMainForm::~TMainForm() { UnbindParameterPageEvents(); }
