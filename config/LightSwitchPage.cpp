// The light-switch page's handlers, its item editor and its lock.

#include "config/LightSwitchPage.h"

#include <algorithm>
#include <optional>
#include <string>

#include "config/ConfigList.h"
#include "config/LightSwitchItem.h"
#include "config/LightSwitchTable.h"
#include "config/ParameterEditLock.h"
#include "config/TFM_LightSwitchComboboxOption.h"
#include "config/TFM_LightSwitchEditOption.h"
#include "config/TFM_LightSwtichCheckBoxOption.h"
#include "device/MessageFunctions.h"
#include "device/TextHelpers.h"
#include "platform/FixedText.h"

namespace {

// What the row shows for the value a dialog stored: an option's label where the value names one.
LightSwitchShown ShownAfterEdit(const __LIGHT_SWITCH_ITEM& item, int uiType) {
  // The typed text is the value itself, so the row gets no option position (-1), even when the
  // text happens to equal an option's label.
  if (uiType == kLightSwitchEditBox) return {item.ItemValue, -1};
  if (uiType == kLightSwitchDropList && IsLightSwitchHexFormat(item.Format)) {
    // The hexadecimal drop list stores the chosen position.
    const std::optional<uint64_t> position = ReadLightSwitchNumber(item.ItemValue, true);
    // The comparison is made in 64 bits before the cast, so a huge number cannot be narrowed into
    // a valid position. With 12 options a stored "Bh" is position 11 and shows that option's
    // label; with 11 options it names none, and the text stays as it is with -1.
    const bool listed = position && *position < static_cast<uint64_t>(item.OptionTotal());
    return LightSwitchShownOption(item, listed ? static_cast<int>(*position) : -1, item.ItemValue);
  }
  // A check box, or a drop list whose format is not hexadecimal, holds a value here rather than a
  // position. With options "0/Off" and "1/On", the value "1" shows as "On" with position 1.
  return LightSwitchShownValue(item, item.ItemValue);
}

}  // namespace

// The count is tested first because rows differ in length: a group row is added with four
// sub-items, so asking it for a bit position or UI type must give empty text.
std::string LightSwitchRowText(const toolkit::ListView& list, int row, int subItem) {
  return subItem < list.SubItemCount(row) ? list.SubItem(row, subItem) : std::string();
}

// Position 0 becomes "0" and stays distinct from the empty text for none.
// FillLightSwitchItemFromRow reads the text back as decimal, so both ends must keep that form.
std::string LightSwitchShownOptionText(int option) { return option >= 0 ? std::to_string(option) : std::string(); }

void FillLightSwitchItemFromRow(__LIGHT_SWITCH_ITEM& item, const toolkit::ListView& list, int row) {
  item.Clear();
  item.ItemName = LightSwitchRowText(list, row, kLsItemName);
  item.ItemValue = LightSwitchRowText(list, row, kLsItemValue);
  item.Format = LightSwitchRowText(list, row, kLsFormat);
  item.Offset = LightSwitchRowText(list, row, kLsOffset);
  item.BitPosition = LightSwitchRowText(list, row, kLsBitPosition);
  item.BitCount = LightSwitchRowText(list, row, kLsBitCount);
  item.UIType = LightSwitchRowText(list, row, kLsUIType);
  item.OptionCount = LightSwitchRowText(list, row, kLsOptionCount);
  // The row's length alone tells the kinds apart: a group row has 4 sub-items, while
  // ParseLightSwitchItemLine pads an item row to at least 9, which is kLsFirstOption. A new fixed
  // sub-item must therefore come before kLsFirstOption and be filled there too.
  item.GroupRow = list.SubItemCount(row) < kLsFirstOption;
  // OptionCount must be set by now, since OptionTotal reads it. A count of 3 over two option
  // columns copies two; a group row gives 4 - 9 = -5, and the loop does not run.
  const int options = std::min(list.SubItemCount(row) - kLsFirstOption, item.OptionTotal());
  for (int i = 0; i < options; ++i) platform::CopyToField(item.Options[i], list.SubItem(row, kLsFirstOption + i));
  const std::optional<uint64_t> shown = ReadLightSwitchNumber(LightSwitchRowText(list, row, kLsShownOption), false);
  // The options > 0 test comes before the cast, because a negative count would turn into a huge
  // unsigned limit and let any position through.
  if (shown && options > 0 && *shown < static_cast<uint64_t>(options)) item.ShownOption = static_cast<int>(*shown);
}

// The handlers capture this, so the page must stay at its address for as long as the list and
// buttons can raise events.
LightSwitchPage::LightSwitchPage(toolkit::Form& window) : window_(window) {
  ListView_LightSwitch.OnDblClick = [this](toolkit::Component& sender) { ListView_LightSwitchDblClick(sender); };
  Button_LightSwitchEditConfig.OnClick = [this](toolkit::Component& sender) {
    Button_LightSwitchEditConfigClick(sender);
  };
  Button_LightSwitchSave.OnClick = [this](toolkit::Component& sender) { Button_LightSwitchSaveClick(sender); };
  Button_LightSwitchSaveConfigAs.OnClick = [this](toolkit::Component& sender) {
    Button_LightSwitchSaveConfigAsClick(sender);
  };
}

void LightSwitchPage::EditLightSwitchItem() {
  toolkit::ListView& list = ListView_LightSwitch;
  __LIGHT_SWITCH_ITEM& item = LightSwitchItemRecord;
  // The shared record is emptied before the selection is tested, so a call without a selected row
  // does not leave the previous row's data in it.
  item.Clear();
  const int row = list.SelectedIndex();
  if (row < 0) return;
  FillLightSwitchItemFromRow(item, list, row);
  // Without this return a group row, which has no UI type text, would fall to the default case and
  // raise the error message.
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
  const LightSwitchShown shown = ShownAfterEdit(item, uiType);
  // Both sub-items must change together. A save takes the value from the option at the stored
  // position, so a new label beside an old position would write the old option's value.
  list.SetSubItem(row, kLsItemValue, shown.text);
  list.SetSubItem(row, kLsShownOption, LightSwitchShownOptionText(shown.option));
}

void LightSwitchPage::ListView_LightSwitchDblClick(toolkit::Component&) { EditLightSwitchItem(); }

// The page is locked again whatever the save returned, so a further save asks for the password
// first.
void LightSwitchPage::Button_LightSwitchSaveClick(toolkit::Component&) {
  SaveANewLightSwitchCSVFile();
  LightSwitchPageEnableOrNot(false);
}

void LightSwitchPage::Button_LightSwitchSaveConfigAsClick(toolkit::Component& Sender) {
  // Calling an unbound std::function throws, hence the test. The table's path is taken from
  // CMB_ConfigList only after this call has returned.
  if (SaveANewIniFile) SaveANewIniFile(Sender);
  SaveANewLightSwitchCSVFile();
  LightSwitchPageEnableOrNot(false);
}

bool LightSwitchPage::SaveANewLightSwitchCSVFile() {
  const std::string name = CMB_ConfigList.Text();
  if (!AcceptConfigName(name)) return false;
  // The block CRC is 0 because no option block is built on this path; BuildLightSwitchBin passes
  // the real one.
  return SaveLightSwitchCSV(LightSwitchTablePath(name), 0);
}

void LightSwitchPage::LightSwitchPageEnableOrNot(bool Enable) {
  Button_LightSwitchSaveConfigAs.SetEnabled(Enable);
  Button_LightSwitchSave.SetEnabled(Enable);
}

// A refused password changes nothing: a page that is already unlocked stays unlocked.
void LightSwitchPage::Button_LightSwitchEditConfigClick(toolkit::Component&) {
  if (CheckPasswordCorrect()) LightSwitchPageEnableOrNot(true);
}
