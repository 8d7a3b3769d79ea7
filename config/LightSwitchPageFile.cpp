// The light-switch page's table file and option block: the table read into the page's list and
// written from it, and the option block built from the list.

#include "config/LightSwitchPage.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigList.h"
#include "config/LightSwitchBlock.h"
#include "config/LightSwitchItem.h"
#include "config/LightSwitchTable.h"
#include "config/SystemIni.h"
#include "device/Crc16.h"
#include "device/MessageFunctions.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

std::string FieldOf(const std::vector<std::string>& fields, size_t index) {
  return index < fields.size() ? fields[index] : std::string();
}

// The value field of an item line: for a check box or drop-down list the value behind the shown
// label, a number written as upper-case hexadecimal with "h" or as decimal, and any other value
// as it stands; for an edit box and the types without an editor the value as shown, which is the
// value as read.
std::string ValueField(const __LIGHT_SWITCH_ITEM& item) {
  const int uiType = GetLightSwitchUIType(item.UIType);
  if (uiType != kLightSwitchCheckBox && uiType != kLightSwitchDropList) return item.ItemValue;
  const std::string value = LightSwitchValueText(item);
  const bool hex = IsLightSwitchHexFormat(item.Format);
  const std::optional<uint64_t> number = ReadLightSwitchNumber(value, hex);
  if (!number) return value;
  return platform::Format(hex ? "%llXh" : "%llu", static_cast<unsigned long long>(*number));
}

std::string ItemLine(const toolkit::ListView& list, int row, const __LIGHT_SWITCH_ITEM& item) {
  std::string line = "1," + item.ItemName + "," + ValueField(item) + ",";
  for (const std::string* field :
       {&item.Format, &item.Offset, &item.BitPosition, &item.BitCount, &item.UIType, &item.OptionCount}) {
    line += *field + ",";
  }
  for (int i = kLsFirstOption; i < list.SubItemCount(row); ++i) line += list.SubItem(row, i) + ",";
  return line + "\n";
}

}  // namespace

bool LightSwitchPage::LoadLightSwitchCSV() {
  ListView_LightSwitch.ClearItems();
  const std::string path = LightSwitchTablePath(CMB_ConfigList.Text());
  if (!platform::FileExists(path)) {
    ShowErrorMessage(platform::Format("%s file not found", path.c_str()));
    return false;
  }
  if (!CheckLightSwitchCSVVersion(path)) {
    ShowErrorMessage("LightSwitch File version is not correct");
    return false;
  }
  ParseLightSwitchCSV(path);
  return true;
}

bool LightSwitchPage::ParseLightSwitchCSV(const std::string& path) {
  const std::optional<std::string> text = platform::ReadTextFile(path);
  if (!text) return true;
  const std::vector<std::string_view> lines = platform::SplitLines(*text);
  Edit_LightSwitchVer.SetText(lines.empty() ? std::string() : SplitLightSwitchFields(lines.front()).front());
  bool allRead = true;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with("CRC")) break;
    const bool read = IsLightSwitchGroupLine(line) ? ParseLightSwitchGroupLine(line) : ParseLightSwitchItemLine(line);
    allRead = allRead && read;
  }
  return allRead;
}

bool LightSwitchPage::ParseLightSwitchGroupLine(std::string_view line) {
  const std::vector<std::string> fields = SplitLightSwitchFields(line);
  ListView_LightSwitch.AddItem(fields.front(), {"", "", FieldOf(fields, 1), FieldOf(fields, 2)});
  return true;
}

bool LightSwitchPage::ParseLightSwitchItemLine(std::string_view line) {
  const std::vector<std::string> fields = SplitLightSwitchFields(line);
  // Field 0 is the marker "1"; the item's fields follow in the order of the row's sub-items up to
  // the option count, and everything after the option count is kept as the row's options.
  constexpr size_t kFirstOptionField = kLsOptionCount + 2;
  std::vector<std::string> subItems;
  for (size_t i = 1; i < kFirstOptionField; ++i) subItems.push_back(FieldOf(fields, i));
  subItems.emplace_back();  // kLsShownOption, set below
  for (size_t i = kFirstOptionField; i < fields.size(); ++i) subItems.push_back(fields[i]);

  __LIGHT_SWITCH_ITEM item;
  item.Format = subItems[kLsFormat];
  item.OptionCount = subItems[kLsOptionCount];
  for (int i = 0; i < item.OptionTotal() && kLsFirstOption + i < static_cast<int>(subItems.size()); ++i) {
    platform::CopyToField(item.Options[i], subItems[kLsFirstOption + i]);
  }
  std::string shown = subItems[kLsItemValue];
  std::string mirrorText;
  if (SystemIniSetting.ShowMostUsedCID != 0 && GetPcieItemText(subItems[kLsItemName], mirrorText)) shown = mirrorText;
  const int uiType = GetLightSwitchUIType(subItems[kLsUIType]);
  if (uiType == kLightSwitchCheckBox || uiType == kLightSwitchDropList) {
    const LightSwitchShown option = LightSwitchShownValue(item, shown);
    shown = option.text;
    subItems[kLsShownOption] = LightSwitchShownOptionText(option.option);
  }
  subItems[kLsItemValue] = shown;
  ListView_LightSwitch.AddItem("", subItems);
  return true;
}

bool LightSwitchPage::SaveLightSwitchCSV(const std::string& path, uint16_t blockCrc) {
  const toolkit::ListView& list = ListView_LightSwitch;
  std::string text = Edit_LightSwitchVer.Text() + ",,,\n";
  std::vector<__LIGHT_SWITCH_ITEM> items;
  for (int row = 0; row < list.ItemCount(); ++row) {
    __LIGHT_SWITCH_ITEM item;
    FillLightSwitchItemFromRow(item, list, row);
    if (IsLightSwitchGroupRow(item)) {
      text += list.ItemCaption(row) + "," + item.Format + "," + item.Offset + ",\n";
    } else {
      text += ItemLine(list, row, item);
      items.push_back(std::move(item));
    }
  }
  // The CRC covers the bytes as stored, with their CR LF line ends.
  std::string bytes = platform::ToCrLf(text);
  const uint16_t fileCrc = Crc16(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (fileCrc != 0) bytes += platform::ToCrLf(CrcLineText(fileCrc, blockCrc));
  if (!platform::WriteFileAtomic(path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))) {
    ShowErrorMessage(platform::Format("%s Cannot Access!\nMaybe you open this file, please close it and try again",
                                      path.c_str()));
    return false;
  }
  if (fileCrc == 0) ShowErrorMessage("Insert CRC to file Fail");
  for (const __LIGHT_SWITCH_ITEM& item : items) SetPcieItemFromList(item);
  return true;
}

bool LightSwitchPage::BuildLightSwitchBin() {
  const std::string name = CMB_ConfigList.Text();
  if (!AcceptConfigName(name)) return false;
  // The table is rewritten below from the list, which holds it only when it was read.
  const std::string tablePath = LightSwitchTablePath(name);
  if (!CheckLightSwitchCSVVersion(tablePath)) {
    ShowErrorMessage(
        platform::Format("Light switch table %s cannot be read, the option block is not built", tablePath.c_str()));
    return false;
  }
  std::vector<__LIGHT_SWITCH_ITEM> rows(static_cast<size_t>(ListView_LightSwitch.ItemCount()));
  for (size_t row = 0; row < rows.size(); ++row) {
    FillLightSwitchItemFromRow(rows[row], ListView_LightSwitch, static_cast<int>(row));
  }
  const std::optional<uint16_t> blockCrc = ::BuildLightSwitchBin(rows);
  if (!blockCrc) return false;
  SaveLightSwitchCSV(tablePath, *blockCrc);
  return true;
}
