// The check-box editor of the light-switch page.

#include "config/TFM_LightSwtichCheckBoxOption.h"

#include "config/LightSwitchItem.h"

TFM_LightSwtichCheckBoxOption::TFM_LightSwtichCheckBoxOption() : Form("TFM_LightSwtichCheckBoxOption") {
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  Button_LightSwitchCheckBoxTemplateSave.OnClick = [this](toolkit::Component& sender) {
    Button_LightSwitchCheckBoxTemplateSaveClick(sender);
  };
}

void TFM_LightSwtichCheckBoxOption::FormShow(toolkit::Component&) {
  const __LIGHT_SWITCH_ITEM& item = LightSwitchItemRecord;
  Label_LightSwitchCheckBoxTemplate.SetCaption(item.ItemName);
  // The match is case-sensitive and takes the word anywhere in the value, so the record must hold
  // the option's label at this point, not the number that a save stores.
  CheckBox_LightSwitchCheckBoxTemplate.SetChecked(item.ItemValue.find("Enable") != std::string::npos);
}

void TFM_LightSwtichCheckBoxOption::Button_LightSwitchCheckBoxTemplateSaveClick(toolkit::Component&) {
  __LIGHT_SWITCH_ITEM& item = LightSwitchItemRecord;
  const char* value = CheckBox_LightSwitchCheckBoxTemplate.Checked() ? "1" : "0";
  // The label in the record gives way to a number here: a ticked box turns a decimal item's value
  // into "1".
  item.ItemValue = IsLightSwitchHexFormat(item.Format) ? std::string(value) + "h" : value;
  Close();
}
