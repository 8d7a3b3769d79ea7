#pragma once
// The light-switch editor of a check-box item: "Enable" ticked when the shown value of
// LightSwitchItemRecord says Enable. "Save" stores 1 or 0 ("1h" or "0h" for a hexadecimal item)
// into the record's ItemValue and closes; closing the window otherwise leaves the record as it was.

#include "toolkit/Buttons.h"
#include "toolkit/Form.h"
#include "toolkit/TextControls.h"

class TFM_LightSwtichCheckBoxOption : public toolkit::Form {
 public:
  TFM_LightSwtichCheckBoxOption();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  COMPONENT(Label, Label_LightSwitchCheckBoxTemplate);
  COMPONENT(CheckBox, CheckBox_LightSwitchCheckBoxTemplate);
  COMPONENT(Button, Button_LightSwitchCheckBoxTemplateSave);
#undef COMPONENT

  void FormShow(toolkit::Component& Sender);
  void Button_LightSwitchCheckBoxTemplateSaveClick(toolkit::Component& Sender);
};

inline TFM_LightSwtichCheckBoxOption* FM_LightSwtichCheckBoxOption = nullptr;
