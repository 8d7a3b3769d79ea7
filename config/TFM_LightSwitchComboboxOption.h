#pragma once
// The light-switch editor of a drop-list item: one entry per option label of
// LightSwitchItemRecord. Closing the window in any way stores the chosen entry into the record's
// ItemValue: its position as "%xh" for a hexadecimal item, else its option's value part.

#include "toolkit/Buttons.h"
#include "toolkit/Form.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

class TFM_LightSwitchComboboxOption : public toolkit::Form {
 public:
  TFM_LightSwitchComboboxOption();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  COMPONENT(Label, Label_LightSwitchComboBoxTemplate);
  COMPONENT(ComboBox, ComboBox_LightSwitchComboBoxTemplate);
  COMPONENT(Button, Button_LightSwitchComboBoxTemplateSave);
#undef COMPONENT

  void FormShow(toolkit::Component& Sender);
  void Button_LightSwitchComboBoxTemplateSaveClick(toolkit::Component& Sender);
  void FormClose(toolkit::Component& Sender, toolkit::CloseAction& Action);
};

inline TFM_LightSwitchComboboxOption* FM_LightSwitchComboboxOption = nullptr;
