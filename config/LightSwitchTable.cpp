// The light-switch table file: its reader into ListView_LightSwitch, its writer, and the PCIe
// mirror between table rows and the configuration record.

#include "config/LightSwitchTable.h"

#include <array>
#include <vector>

#include "config/LightSwitchItem.h"
#include "config/LightSwitchPage.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "device/Crc16.h"
#include "device/MessageFunctions.h"
#include "device/TextHelpers.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

constexpr std::string_view kVersionPrefix = "QVX-";
constexpr size_t kGroupLineFields = 5;  // a line of fewer fields is a group line

// The fields of a line in order, empty ones included; the comma that ends the last field
// starts no further one.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) {
      if (start < line.size() || fields.empty()) fields.emplace_back(line.substr(start));
      return fields;
    }
    fields.emplace_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

std::string FieldOf(const std::vector<std::string>& fields, size_t index) {
  return index < fields.size() ? fields[index] : std::string();
}

enum class Mirror { None, LinkSpeed, LinkWidth, OutputUart, ThermalThrottle, AspmSupport, AspmL11, AspmL12 };

Mirror MirrorOf(std::string_view itemName) {
  static constexpr std::array<std::pair<std::string_view, Mirror>, 7> kMirrors = {{
      {"Maximum Link Speed", Mirror::LinkSpeed},
      {"Maximum Link Width", Mirror::LinkWidth},
      {"OutputUART", Mirror::OutputUart},
      {"Thermal throttle", Mirror::ThermalThrottle},
      {"Active State Power Management Support", Mirror::AspmSupport},
      {"ASPM PM L1.1 Supported", Mirror::AspmL11},
      {"ASPM PM L1.2 Supported", Mirror::AspmL12},
  }};
  for (const auto& [name, mirror] : kMirrors) {
    if (itemName.find(name) != std::string_view::npos) return mirror;
  }
  return Mirror::None;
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

std::string LightSwitchTablePath(std::string_view configName) {
  return AppDir + "Config/" + std::string(configName) + "_LightSwitch.csv";
}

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

bool CheckLightSwitchCSVVersion(const std::string& path) {
  const std::optional<std::string> text = platform::ReadTextFile(path);
  if (!text) return false;
  const std::vector<std::string_view> lines = platform::SplitLines(*text);
  return !lines.empty() && lines.front().starts_with(kVersionPrefix);
}

bool LightSwitchPage::ParseLightSwitchCSV(const std::string& path) {
  const std::optional<std::string> text = platform::ReadTextFile(path);
  if (!text) return true;
  const std::vector<std::string_view> lines = platform::SplitLines(*text);
  Edit_LightSwitchVer.SetText(lines.empty() ? std::string() : SplitFields(lines.front()).front());
  bool allRead = true;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with("CRC")) break;
    const bool read = IsLightSwitchGroupLine(line) ? ParseLightSwitchGroupLine(line) : ParseLightSwitchItemLine(line);
    allRead = allRead && read;
  }
  return allRead;
}

bool IsLightSwitchGroupLine(std::string_view line) { return SplitFields(line).size() < kGroupLineFields; }

bool LightSwitchPage::ParseLightSwitchGroupLine(std::string_view line) {
  const std::vector<std::string> fields = SplitFields(line);
  ListView_LightSwitch.AddItem(fields.front(), {"", "", FieldOf(fields, 1), FieldOf(fields, 2)});
  return true;
}

bool LightSwitchPage::ParseLightSwitchItemLine(std::string_view line) {
  const std::vector<std::string> fields = SplitFields(line);
  // Field 0 is the marker "1"; the item's fields follow in the order of the row's sub-items, and
  // everything after the option count is kept as the row's options.
  std::vector<std::string> subItems;
  for (size_t i = 1; i <= kLsOptionCount + 1; ++i) subItems.push_back(FieldOf(fields, i));
  for (size_t i = kLsFirstOption + 1; i < fields.size(); ++i) subItems.push_back(fields[i]);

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
  if (uiType == kLightSwitchCheckBox || uiType == kLightSwitchDropList) shown = LightSwitchShownValue(item, shown);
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

bool GetPcieItemText(std::string_view itemName, std::string& text) {
  const _TestProcedureStruct& p = MPParameter;
  uint32_t value = 0;
  switch (MirrorOf(itemName)) {
    case Mirror::None:
      return false;
    case Mirror::LinkSpeed:
      value = static_cast<uint32_t>(p.PCIeSpeedIndex + 1);
      break;
    case Mirror::LinkWidth:
      value = p.PCIeLaneIndex >= 0 && p.PCIeLaneIndex < 8 ? 1u << p.PCIeLaneIndex : 0;
      break;
    case Mirror::OutputUart:
      value = p.EnOutputUART;
      break;
    case Mirror::ThermalThrottle:
      value = p.EnThermalThrottle;
      break;
    case Mirror::AspmSupport:
      value = static_cast<uint32_t>(p.ASPMSupport);
      break;
    case Mirror::AspmL11:
      value = p.ASPM_L1_1;
      break;
    case Mirror::AspmL12:
      value = p.ASPM_L1_2;
      break;
  }
  text = platform::Format("%xh", value);
  return true;
}

void SetPcieItemFromList(const __LIGHT_SWITCH_ITEM& item) {
  const Mirror mirror = MirrorOf(item.ItemName);
  if (mirror == Mirror::None) return;
  const int option = FindLightSwitchOptionByLabel(item, item.ItemValue);
  if (option < 0) return;
  const uint32_t value =
      static_cast<uint32_t>(ReadLightSwitchNumber(TextBeforeSlash(item.Option(option)), true).value_or(0));
  _TestProcedureStruct& p = MPParameter;
  switch (mirror) {
    case Mirror::None:
      break;
    case Mirror::LinkSpeed:
      p.PCIeSpeedIndex = option;
      break;
    case Mirror::LinkWidth:
      p.PCIeLaneIndex = option;
      break;
    case Mirror::OutputUart:
      p.EnOutputUART = value;
      break;
    case Mirror::ThermalThrottle:
      p.EnThermalThrottle = value;
      break;
    case Mirror::AspmSupport:
      p.ASPMSupport = option;
      break;
    case Mirror::AspmL11:
      p.ASPM_L1_1 = value;
      break;
    case Mirror::AspmL12:
      p.ASPM_L1_2 = value;
      break;
  }
}
