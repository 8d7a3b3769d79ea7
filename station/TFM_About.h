#pragma once
// The about box: the main window's title (with the bound pretest library's version) and the
// tool's version. Created once at start-up, shown modally from the main menu.

#include "toolkit/Buttons.h"
#include "toolkit/Form.h"
#include "toolkit/TextControls.h"

class TFM_About : public toolkit::Form {
 public:
  TFM_About();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  COMPONENT(Label, LB_Title);
  COMPONENT(Label, LB_Version);
  COMPONENT(Button, BTN_OK);
#undef COMPONENT

  // Centred on the main window (its layout's position), the title copied from its caption.
  void FormShow(toolkit::Component& Sender);
};

inline TFM_About* FM_About = nullptr;
