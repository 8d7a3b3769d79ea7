#pragma once
// The PSID panel: a panel of the main window that edits the configuration's [PSID] section and
// saves it at once. While it is open the body of the main window takes no input, so it works
// as a small modal dialog.

#include <cstdint>
#include <string>

#include "config/PageComponent.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

class PsidPanel {
 public:
  // Finds the panel's components in the window and binds their handlers.
  explicit PsidPanel(toolkit::Form& window);

 private:
  toolkit::Form& window_;

 public:
  PAGE_COMPONENT(Panel, PL_FormBase);
  PAGE_COMPONENT(ComboBox, CMB_ConfigList);
  PAGE_COMPONENT(Button, BTN_SetPSID);
  PAGE_COMPONENT(Panel, PL_PsidSet);
  PAGE_COMPONENT(Panel, PL_PsidSetTitle);
  PAGE_COMPONENT(Button, BTN_PsidSetClose);
  PAGE_COMPONENT(CheckBox, CB_PsidSet);
  PAGE_COMPONENT(CheckBox, CB_PsidFromFile);
  PAGE_COMPONENT(Label, LB_PsidSet);
  PAGE_COMPONENT(Edit, EDT_PsidSet);
  PAGE_COMPONENT(Label, LB_PsidSet2);
  PAGE_COMPONENT(Label, LB_MsidSet);
  PAGE_COMPONENT(Edit, EDT_MsidSet);
  PAGE_COMPONENT(Label, LB_MsidSet2);
  PAGE_COMPONENT(Button, BTN_PsidSet);

  void BTN_SetPSIDClick(toolkit::Component& Sender);
  void CB_PsidSetClick(toolkit::Component& Sender);
  void EDT_PsidSetChange(toolkit::Component& Sender);
  void EDT_MsidSetChange(toolkit::Component& Sender);
  void BTN_PsidSetClick(toolkit::Component& Sender);
  void BTN_PsidSetCloseClick(toolkit::Component& Sender);

  // Takes the panel into MPParameter and writes its four [PSID] keys into the named
  // configuration; nothing else of the file changes. With [FUNCTION] UnLockReadOnly the file's
  // read-only attribute is cleared first; without it a read-only file raises
  // platform::IniWriteError.
  void SavePSIDtoCnfg(const std::string& name);

  // The panel as it was opened, restored by its X button.
  uint8_t PsidPanelSavedCheck = 0;
  std::string PsidPanelSavedPsid;
  std::string PsidPanelSavedMsid;
};
