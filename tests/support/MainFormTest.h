#pragma once
// The fixture of tests of the main window: a fresh program folder, the station options and the
// configuration record cleared, and the station's windows created as the program entry creates
// them (the main window reached through MainForm). A test that sets options before the page's
// lists are filled calls InitParameterPage itself. Test executables that use it link the station
// layer.

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "station/StationForms.h"
#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/Application.h"
#include "station/TMainForm.h"

namespace test_support {

class MainFormTest : public ToolkitTest {
 protected:
  MainFormTest() {
    AppDir = Folder();
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
    CreateStationForms();
  }
  ~MainFormTest() override {
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
    AppDir.clear();
  }

  TMainForm& Form() const { return *MainForm; }
  // The lists of the parameter page, filled under the current options.
  void InitParameterPage() const { MainForm->ParameterPageInit(); }
  // Shows the main window on the page, so that operator input can reach the page's controls.
  void ShowPage(toolkit::TabSheet& page) const {
    MainForm->PC_Main.SetActivePage(page);
    MainForm->Show();
    toolkit::Application::Instance().ProcessMessages();
  }
};

}  // namespace test_support
