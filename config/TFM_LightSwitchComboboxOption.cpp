// The drop-list editor of the light-switch page.

#include "config/TFM_LightSwitchComboboxOption.h"

#include "config/LightSwitchItem.h"
#include "device/TextHelpers.h"
#include "platform/Format.h"

TFM_LightSwitchComboboxOption::TFM_LightSwitchComboboxOption() : Form("TFM_LightSwitchComboboxOption") {
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  OnClose = [this](toolkit::Component& sender, toolkit::CloseAction& action) { FormClose(sender, action); };
  Button_LightSwitchComboBoxTemplateSave.OnClick = [this](toolkit::Component& sender) {
    Button_LightSwitchComboBoxTemplateSaveClick(sender);
  };
}

void TFM_LightSwitchComboboxOption::FormShow(toolkit::Component&) {
  const __LIGHT_SWITCH_ITEM& item = LightSwitchItemRecord;
  toolkit::ComboBox& list = ComboBox_LightSwitchComboBoxTemplate;
  list.ClearItems();
  Label_LightSwitchComboBoxTemplate.SetCaption(item.ItemName);
  for (int i = 0; i < item.OptionTotal(); ++i) list.AddItem(TextAfterSlash(item.Option(i)));
  // The entry of the option the row shows; the first one for a row that shows its value as read,
  // which no entry stands for (an entry whose label equals that value has another value).
  list.SetItemIndex(item.ShownOption >= 0 ? item.ShownOption : 0);
}

void TFM_LightSwitchComboboxOption::Button_LightSwitchComboBoxTemplateSaveClick(toolkit::Component&) { Close(); }

void TFM_LightSwitchComboboxOption::FormClose(toolkit::Component&, toolkit::CloseAction&) {
  __LIGHT_SWITCH_ITEM& item = LightSwitchItemRecord;
  const int selected = ComboBox_LightSwitchComboBoxTemplate.ItemIndex();
  if (selected < 0) return;  // no option to store (an item without options)
  item.ItemValue = IsLightSwitchHexFormat(item.Format) ? platform::Format("%xh", selected)
                                                       : TextBeforeSlash(item.Option(selected));
}
