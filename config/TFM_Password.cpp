// The settings-password dialog.

#include "config/TFM_Password.h"

#include "config/SettingsPassword.h"
#include "platform/FixedText.h"

TFM_Password::TFM_Password() : Form("TFM_Password") {
  // Each showing starts empty. The toolkit paints the form again whenever one of its controls
  // changes, so a paint would also clear what the operator is typing.
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  Edit_Password.OnKeyPress = [this](toolkit::Component& sender, char& key) { Edit_PasswordKeyPress(sender, key); };
  Button_OK.OnClick = [this](toolkit::Component& sender) { Button_OKClick(sender); };
}

void TFM_Password::FormShow(toolkit::Component&) {
  Edit_Password.Clear();
  Edit_Password.SetFocus();
  PasswordAccepted = 0;
}

void TFM_Password::Edit_PasswordKeyPress(toolkit::Component& Sender, char& Key) {
  if (Key != 13) return;
  Key = 0;
  Button_OKClick(Sender);
}

void TFM_Password::Button_OKClick(toolkit::Component&) {
  char typed[32] = {};
  platform::CopyToField(typed, Edit_Password.Text());
  PasswordAccepted = SettingsPasswordAccepted(platform::FieldText(typed)) ? 1 : 0;
  Close();
}
