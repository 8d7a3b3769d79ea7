// The edit-box editor of the light-switch page.

#include "config/TFM_LightSwitchEditOption.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/LightSwitchItem.h"
#include "device/MessageFunctions.h"
#include "device/TextHelpers.h"
#include "platform/Format.h"

namespace {

// Decimal limits by whole bytes of the field: digits of the largest value, and the range.
struct DecimalLimit {
  int digits;
  const char* range;
};
constexpr std::array<DecimalLimit, 4> kDecimalLimits = {{
    {3, "0~255"}, {5, "0~65535"}, {8, "0~16777215"}, {10, "0~4294967295"}}};

uint64_t BitCountOf(const __LIGHT_SWITCH_ITEM& item) { return ReadLightSwitchNumber(item.BitCount, false).value_or(0); }

uint64_t WholeBytes(uint64_t bits) { return bits / 8 + (bits % 8 != 0 ? 1 : 0); }

// Hexadecimal digits for the bits: two a whole byte, one more for a rest of 1 to 4 bits, two for 5 to 7.
uint64_t HexDigitsFor(uint64_t bits) {
  const uint64_t rest = bits % 8;
  return 2 * (bits / 8) + (rest == 0 ? 0 : rest <= 4 ? 1 : 2);
}

// A hexadecimal value without its "h".
std::string HexDigitsOf(const std::string& value) { return value.substr(0, value.find('h')); }

}  // namespace

TFM_LightSwitchEditOption::TFM_LightSwitchEditOption() : Form("TFM_LightSwitchEditOption") {
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  Button_EditTemplateSave.OnClick = [this](toolkit::Component& sender) { Button_EditTemplateSaveClick(sender); };
  Edit_LightSwitchEditTemplate.OnKeyPress = [this](toolkit::Component& sender, char& key) {
    Edit_LightSwitchEditTemplateKeyPress(sender, key);
  };
}

void TFM_LightSwitchEditOption::FormShow(toolkit::Component&) {
  const __LIGHT_SWITCH_ITEM& item = LightSwitchItemRecord;
  const uint64_t bits = BitCountOf(item);
  Label_LightSwitchEditTemplate.SetCaption(item.ItemName);
  Label_TotalBits.SetCaption(platform::Format("(Total %llu bits)", static_cast<unsigned long long>(bits)));
  const bool hex = IsLightSwitchHexFormat(item.Format);
  Label_hex.SetVisible(hex);
  Label_InputType.SetVisible(!hex);
  uint64_t limit = 0;
  std::string text = item.ItemValue;
  std::string limitText;
  if (hex) {
    limit = HexDigitsFor(bits);
    limitText = platform::Format("Max %llu digits", static_cast<unsigned long long>(limit));
    text = HexDigitsOf(item.ItemValue);
  } else if (IsLightSwitchTextFormat(item.Format)) {
    Label_InputType.SetCaption("String");
    limit = WholeBytes(bits);
    limitText = platform::Format("Max %llu characters", static_cast<unsigned long long>(limit));
  } else {
    Label_InputType.SetCaption("Decimal");
    const uint64_t bytes = WholeBytes(bits);
    if (bytes >= 1 && bytes <= kDecimalLimits.size()) {
      limit = static_cast<uint64_t>(kDecimalLimits[bytes - 1].digits);
      limitText = kDecimalLimits[bytes - 1].range;
    }
  }
  Label_MaxInputLength.SetCaption(limitText);
  Edit_LightSwitchEditTemplate.SetMaxLength(static_cast<int>(std::min<uint64_t>(limit, INT32_MAX)));
  Edit_LightSwitchEditTemplate.SetText(text);
  Edit_LightSwitchEditTemplate.SetFocus();
}

void TFM_LightSwitchEditOption::Edit_LightSwitchEditTemplateKeyPress(toolkit::Component&, char& Key) {
  const std::string& format = LightSwitchItemRecord.Format;
  const bool hex = IsLightSwitchHexFormat(format);
  if (!hex && IsLightSwitchTextFormat(format)) {
    // Any key but the comma: the table file cannot hold one in a field.
    if (Key == ',') Key = 0;
    return;
  }
  if (Key == 13) {
    Key = 0;
    SelectNext(Edit_LightSwitchEditTemplate);
    return;
  }
  Key = hex ? FilterHexKey(Key) : FilterDecimalKey(Key);
}

bool TFM_LightSwitchEditOption::CheckValueOver(const std::string& text) const {
  const __LIGHT_SWITCH_ITEM& item = LightSwitchItemRecord;
  const bool hex = IsLightSwitchHexFormat(item.Format);
  if (!hex && IsLightSwitchTextFormat(item.Format)) return true;
  const uint64_t bits = BitCountOf(item);
  const std::optional<uint64_t> value = ReadLightSwitchNumber(text, hex);
  // Fields wider than 64 bits take hexadecimal digits up to their length limit; a decimal value
  // is placed as a 64-bit number.
  if (bits > 64) return hex || value.has_value();
  if (!value) return false;
  return bits == 64 || *value < (uint64_t{1} << bits);
}

void TFM_LightSwitchEditOption::Button_EditTemplateSaveClick(toolkit::Component&) {
  const std::string text = Edit_LightSwitchEditTemplate.Text();
  if (text.empty()) {
    ShowErrorMessage("Please Input Value, It Cannot be Empty!!");
    return;
  }
  if (!CheckValueOver(text)) {
    ShowErrorMessage("Input Value > Max Support, Please Modify!!");
    return;
  }
  LightSwitchItemRecord.ItemValue = IsLightSwitchHexFormat(LightSwitchItemRecord.Format) ? text + "h" : text;
  Close();
}
