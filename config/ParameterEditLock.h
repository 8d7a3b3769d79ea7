#pragma once
// The parameter page's edit lock: the page shows the configuration read-only until the operator
// gives the settings password with "Edit Config" (BTN_EditConfig).

#include "config/PageComponent.h"
#include "toolkit/Buttons.h"

class ParameterPage;

// Shows FM_Password; true for the right password, else "Password is not correct" and false.
bool CheckPasswordCorrect();

class ParameterEditLock {
 public:
  ParameterEditLock(toolkit::Form& window, ParameterPage& page);

 private:
  toolkit::Form& window_;
  ParameterPage& page_;

 public:
  PAGE_COMPONENT(Button, BTN_EditConfig);

  // Unlocks the page when the password is right.
  void BTN_EditConfigClick(toolkit::Component& Sender);
};
