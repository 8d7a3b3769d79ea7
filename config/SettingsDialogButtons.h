#pragma once
// The parameter page's buttons that open the settings dialogs: each shows its dialog modally and
// does nothing else.

#include "config/PageComponent.h"
#include "toolkit/Buttons.h"

class SettingsDialogButtons {
 public:
  // Finds the buttons in the window and binds their handlers.
  explicit SettingsDialogButtons(toolkit::Form& window);

 private:
  toolkit::Form& window_;

 public:
  PAGE_COMPONENT(Button, Button_RDTSet);
  PAGE_COMPONENT(Button, Button_SetManualDriving);
  PAGE_COMPONENT(Button, Button_SetVDT);
  PAGE_COMPONENT(Button, Button_FWAuthentication);

  void Button_RDTSetClick(toolkit::Component& Sender);
  void Button_SetManualDrivingClick(toolkit::Component& Sender);
  void Button_SetVDTClick(toolkit::Component& Sender);
  void Button_FWAuthenticationClick(toolkit::Component& Sender);
};
