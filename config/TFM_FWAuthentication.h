#pragma once
// The firmware-authentication offsets dialog: the 32 positions, in the 256-byte block that goes
// with an authenticated firmware image, where the digest bytes of the image stand; the keys
// [FWAuth] FWAuthenticationOffset1 to 32 of the current configuration, two hexadecimal digits
// each, no two alike. The file alone is written: the record takes the offsets at the next load
// of the configuration. A read-only file stays read-only and refuses the save.

#include <string>

#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/Form.h"
#include "toolkit/TextControls.h"

class TFM_FWAuthentication : public toolkit::Form {
 public:
  TFM_FWAuthentication();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  // The offsets' edits are found by name: Edit_Offset1 to Edit_Offset32.
  COMPONENT(GroupBox, GroupBox_FWAuthenticationOffset);
  COMPONENT(Button, Button_SaveAuthentication);
  COMPONENT(GroupBox, GroupBox_Option);
  COMPONENT(Button, Button_GenRandom);
#undef COMPONENT

  static constexpr int kOffsetCount = 32;

  // The path of the configuration file being edited, set at every show.
  std::string IniFilePath;

  void FormShow(toolkit::Component& Sender);
  void ShowFWAuthSettingFromIniFile(toolkit::Component& Sender, const std::string& path);
  // 32 different offsets in random order; nothing is saved.
  void Button_GenRandomClick(toolkit::Component& Sender);
  // Refuses, with a message, an offset that is no hexadecimal byte and two offsets of the same
  // value (as the configuration loader converts them, so "a5" and "A5" are one); otherwise writes
  // the 32 texts as typed and closes.
  void Button_SaveAuthenticationClick(toolkit::Component& Sender);

 private:
  toolkit::Edit& OffsetEdit(int n) const { return Find<toolkit::Edit>("Edit_Offset%d", n); }
};

inline TFM_FWAuthentication* FM_FWAuthentication = nullptr;
