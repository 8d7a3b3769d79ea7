#include "station/StationForms.h"

#include "toolkit/Application.h"
#include "ui/TMainForm.h"

void CreateStationForms() { toolkit::Application::Instance().CreateForm(MainForm); }
