#pragma once
// The fixture of tests of the main window's pages: a fresh program folder, the station options
// and the configuration record cleared, a window made from the main window's layout (without
// the main window's class) with every page and panel over it, composed as the main window
// composes them, and the settings dialogs created as the program entry creates them. A test
// that sets options before the page's lists are filled calls InitParameterPage itself.

#include <memory>

#include "config/ConfigList.h"
#include "config/FlashSelection.h"
#include "config/LightSwitchPage.h"
#include "config/ParameterEditLock.h"
#include "config/ParameterPage.h"
#include "config/PsidPanel.h"
#include "config/SerialNumberFields.h"
#include "config/SettingsDialogButtons.h"
#include "config/SystemIni.h"
#include "config/TFM_FWAuthentication.h"
#include "config/TFM_LightSwitchComboboxOption.h"
#include "config/TFM_LightSwitchEditOption.h"
#include "config/TFM_LightSwtichCheckBoxOption.h"
#include "config/TFM_ManualDriving.h"
#include "config/TFM_Password.h"
#include "config/TFM_RDTSetting.h"
#include "config/TFM_VDTSetting.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "engine/MPFileStore.h"
#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/Application.h"
#include "toolkit/Containers.h"

namespace test_support {

// The main window's layout as a plain window: the application's main form.
class MainWindowLayout : public toolkit::Form {
 public:
  MainWindowLayout() : Form("TMainForm") {}
};
inline MainWindowLayout* MainWindow = nullptr;

// The pages and panels over one window, wired as the main window wires them.
struct MainWindowPages {
  explicit MainWindowPages(toolkit::Form& window) : window(window) {
    lightSwitchPage.SaveANewIniFile = [this](toolkit::Component& sender) { configList.SaveANewIniFile(sender); };
  }

  toolkit::Form& window;
  ParameterPage parameterPage{window};
  SettingsDialogButtons settingsDialogButtons{window};
  SerialNumberFields serialNumberFields{window};
  FlashSelection flashSelection{window, MPFileStore.FlashRecord};
  ParameterEditLock editLock{window, parameterPage};
  LightSwitchPage lightSwitchPage{window};
  ConfigList configList{window, parameterPage, lightSwitchPage};
  PsidPanel psidPanel{window};
};

class MainWindowPagesTest : public ToolkitTest {
 protected:
  MainWindowPagesTest() {
    AppDir = Folder();
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
    ClearMPFileStore();
    toolkit::Application& application = toolkit::Application::Instance();
    application.CreateForm(MainWindow);
    application.CreateForm(FM_Password);
    application.CreateForm(FM_ManualDriving);
    application.CreateForm(FM_LightSwitchEditOption);
    application.CreateForm(FM_LightSwitchComboboxOption);
    application.CreateForm(FM_LightSwtichCheckBoxOption);
    application.CreateForm(FM_RDTSetting);
    application.CreateForm(FM_FWAuthentication);
    application.CreateForm(FM_VDTSetting);
    pages_ = std::make_unique<MainWindowPages>(*MainWindow);
  }
  ~MainWindowPagesTest() override {
    pages_.reset();
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
    AppDir.clear();
  }

  MainWindowPages& Pages() const { return *pages_; }
  toolkit::Form& Window() const { return *MainWindow; }
  // The lists of the parameter page, filled under the current options.
  void InitParameterPage() const { pages_->parameterPage.ParameterPageInit(); }
  // Shows the window on the page, so that operator input can reach the page's controls.
  void ShowPage(toolkit::TabSheet& page) const {
    MainWindow->Find<toolkit::PageControl>("PC_Main").SetActivePage(page);
    MainWindow->Show();
    toolkit::Application::Instance().ProcessMessages();
  }

 private:
  std::unique_ptr<MainWindowPages> pages_;
};

}  // namespace test_support
