// The light-switch page: the table of the current configuration, its item editor, and its save
// and save as behind the settings password (the page's lock is the enabled state of the two
// save buttons; rows can be edited while locked, but not saved).

#include "config/LightSwitchPage.h"

#include <optional>
#include <string>

#include "config/ConfigList.h"
#include "config/LightSwitchItem.h"
#include "config/LightSwitchTable.h"
#include "config/TFM_LightSwitchComboboxOption.h"
#include "config/TFM_LightSwitchEditOption.h"
#include "config/TFM_LightSwtichCheckBoxOption.h"
#include "device/MessageFunctions.h"
#include "device/TextHelpers.h"
#include "station/TMainForm.h"

namespace {

// What the row shows for the value a dialog stored: an option's label where the value names one.
std::string ShownAfterEdit(const __LIGHT_SWITCH_ITEM& item, int uiType) {
  if (uiType == kLightSwitchEditBox) return item.ItemValue;
  if (uiType == kLightSwitchDropList && IsLightSwitchHexFormat(item.Format)) {
    // The hexadecimal drop list stores the chosen position.
    const std::optional<uint64_t> position = ReadLightSwitchNumber(item.ItemValue, true);
    if (position && *position < static_cast<uint64_t>(item.OptionTotal())) {
      return TextAfterSlash(item.Option(static_cast<int>(*position)));
    }
    return item.ItemValue;
  }
  return LightSwitchShownValue(item, item.ItemValue);
}

}  // namespace

void EditLightSwitchItem() {
  toolkit::ListView& list = MainForm->ListView_LightSwitch;
  __LIGHT_SWITCH_ITEM& item = LightSwitchItemRecord;
  item.Clear();
  const int row = list.SelectedIndex();
  if (row < 0) return;
  FillLightSwitchItemFromRow(item, list, row);
  if (IsLightSwitchGroupRow(item)) return;
  const int uiType = GetLightSwitchUIType(item.UIType);
  switch (uiType) {
    case kLightSwitchCheckBox:
      FM_LightSwtichCheckBoxOption->ShowModal();
      break;
    case kLightSwitchDropList:
      FM_LightSwitchComboboxOption->ShowModal();
      break;
    case kLightSwitchEditBox:
      FM_LightSwitchEditOption->ShowModal();
      break;
    default:
      ShowErrorMessage("Unknown UI type");
      return;
  }
  list.SetSubItem(row, kLsItemValue, ShownAfterEdit(item, uiType));
}

void TMainForm::ListView_LightSwitchDblClick(toolkit::Component&) { EditLightSwitchItem(); }

void TMainForm::Button_LightSwitchSaveClick(toolkit::Component&) {
  SaveANewLightSwitchCSVFile();
  LightSwitchPageEnableOrNot(false);
}

void TMainForm::Button_LightSwitchSaveConfigAsClick(toolkit::Component& Sender) {
  SaveANewIniFile(Sender);
  SaveANewLightSwitchCSVFile();
  LightSwitchPageEnableOrNot(false);
}

bool TMainForm::SaveANewLightSwitchCSVFile() {
  const std::string name = CMB_ConfigList.Text();
  if (!AcceptConfigName(name)) return false;
  return SaveLightSwitchCSV(LightSwitchTablePath(name), 0);
}

void TMainForm::LightSwitchPageEnableOrNot(bool Enable) {
  Button_LightSwitchSaveConfigAs.SetEnabled(Enable);
  Button_LightSwitchSave.SetEnabled(Enable);
}

void TMainForm::Button_LightSwitchEditConfigClick(toolkit::Component&) {
  if (CheckPasswordCorrect()) LightSwitchPageEnableOrNot(true);
}

void TMainForm::BindLightSwitchEvents() {
  ListView_LightSwitch.OnDblClick = Handler(&TMainForm::ListView_LightSwitchDblClick);
  Button_LightSwitchEditConfig.OnClick = Handler(&TMainForm::Button_LightSwitchEditConfigClick);
  Button_LightSwitchSave.OnClick = Handler(&TMainForm::Button_LightSwitchSaveClick);
  Button_LightSwitchSaveConfigAs.OnClick = Handler(&TMainForm::Button_LightSwitchSaveConfigAsClick);
}
