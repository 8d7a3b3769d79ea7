#pragma once
// The light-switch editor of an edit-box item: the value of LightSwitchItemRecord typed as
// hexadecimal digits, a decimal number or a text (of any characters but the comma, which would
// split the table's field), limited to what the item's bit count holds.
// "Save" stores the value ("h" after hexadecimal digits) into the record's ItemValue and closes;
// closing the window otherwise leaves the record as it was.

#include <string>

#include "toolkit/Buttons.h"
#include "toolkit/Form.h"
#include "toolkit/TextControls.h"

class TFM_LightSwitchEditOption : public toolkit::Form {
 public:
  TFM_LightSwitchEditOption();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  COMPONENT(Label, Label_LightSwitchEditTemplate);
  COMPONENT(Label, Label_InputType);
  COMPONENT(Label, Label_hex);
  COMPONENT(Edit, Edit_LightSwitchEditTemplate);
  COMPONENT(Label, Label_MaxInputLength);
  COMPONENT(Label, Label_TotalBits);
  COMPONENT(Button, Button_EditTemplateSave);
#undef COMPONENT

  void FormShow(toolkit::Component& Sender);
  void Button_EditTemplateSaveClick(toolkit::Component& Sender);
  // True when the typed value fits in the item's bit count (always for a text item).
  bool CheckValueOver(const std::string& text) const;
  void Edit_LightSwitchEditTemplateKeyPress(toolkit::Component& Sender, char& Key);
};

inline TFM_LightSwitchEditOption* FM_LightSwitchEditOption = nullptr;
