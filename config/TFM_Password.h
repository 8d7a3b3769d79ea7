#pragma once
// The settings-password dialog: the operator types the password and presses OK or Enter;
// PasswordAccepted then tells whether it was the settings password. One instance, FM_Password,
// lives from the program's start to its end.

#include <cstdint>

#include "toolkit/Buttons.h"
#include "toolkit/Form.h"
#include "toolkit/TextControls.h"

class TFM_Password : public toolkit::Form {
 public:
  TFM_Password();

  toolkit::Edit& Edit_Password{Find<toolkit::Edit>("Edit_Password")};
  toolkit::Button& Button_OK{Find<toolkit::Button>("Button_OK")};

  // 1 when the last showing ended with the right password, else 0.
  int32_t PasswordAccepted = 0;

  void FormShow(toolkit::Component& Sender);
  void Edit_PasswordKeyPress(toolkit::Component& Sender, char& Key);
  void Button_OKClick(toolkit::Component& Sender);
};

// The one password dialog: set by its creation in CreateStationForms, valid until the program
// ends.
inline TFM_Password* FM_Password = nullptr;
