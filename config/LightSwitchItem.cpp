// The light-switch row record and the option rules.

#include "config/LightSwitchItem.h"

#include <algorithm>

#include "device/TextHelpers.h"
#include "platform/FixedText.h"

// Translates between an item's stored value and the label shown for it, using options written as
// "value/label". LightSwitchShownValue finds the label and option index for a value;
// LightSwitchValueText goes back through ShownOption, and GetLightSwitchOptionValue turns that
// text into a number. With hexadecimal format and option "1/On", the value "01h" is shown as "On"
// and reads back as 1.
__LIGHT_SWITCH_ITEM LightSwitchItemRecord;

namespace {

// An option without "/" has no value of its own: it never stands for a value, and an item that
// shows its text keeps that text as its value.
bool HasValuePart(std::string_view option) { return option.find('/') != std::string_view::npos; }

}  // namespace

// A count parsed as FFFFFFFFh means no options, and a larger count is cut to
// kLightSwitchMaxOptions, so this is the bound for loops over Option.
int __LIGHT_SWITCH_ITEM::OptionTotal() const {
  const uint32_t count = ParseUnsignedDecimal(OptionCount, 3);
  if (count == 0xFFFFFFFFu) return 0;
  return static_cast<int>(std::min<uint32_t>(count, kLightSwitchMaxOptions));
}

// The index is not checked here; callers keep it from 0 to OptionTotal() - 1.
std::string_view __LIGHT_SWITCH_ITEM::Option(int index) const { return platform::FieldText(Options[index]); }

// The order decides when a text holds several of the words: "droptext" is a drop list, not an edit
// box.
int GetLightSwitchUIType(std::string_view uiType) {
  if (Contains(uiType, "check")) return kLightSwitchCheckBox;
  if (Contains(uiType, "drop")) return kLightSwitchDropList;
  if (Contains(uiType, "text")) return kLightSwitchEditBox;
  return kLightSwitchOtherType;
}

bool IsLightSwitchHexFormat(std::string_view format) { return Contains(format, "hex"); }

// Hexadecimal takes precedence, so a format holding both "hex" and "str" is not text.
bool IsLightSwitchTextFormat(std::string_view format) { return !IsLightSwitchHexFormat(format) && Contains(format, "str"); }

bool IsLightSwitchGroupRow(const __LIGHT_SWITCH_ITEM& item) { return item.GroupRow; }

std::optional<uint64_t> ReadLightSwitchNumber(std::string_view text, bool hex) {
  // One "h" is dropped, in hexadecimal only: "1Fh" gives 31, "h" alone gives no number, and "10h"
  // read as decimal is refused.
  if (hex && !text.empty() && text.back() == 'h') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  const uint64_t base = hex ? 16 : 10;
  uint64_t value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0 || static_cast<uint64_t>(digit) >= base) return std::nullopt;
    // Tested before multiplying, so an overflowing number is refused instead of wrapping to a
    // small one.
    if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / base) return std::nullopt;
    value = value * base + static_cast<uint64_t>(digit);
  }
  return value;
}

// Numbers are compared by value, so "0Ah" equals "A" in hexadecimal; if either side is no number,
// the texts must be identical.
bool LightSwitchValuesMatch(std::string_view a, std::string_view b, bool hex) {
  const std::optional<uint64_t> first = ReadLightSwitchNumber(a, hex);
  const std::optional<uint64_t> second = ReadLightSwitchNumber(b, hex);
  if (first && second) return *first == *second;
  return a == b;
}

LightSwitchShown LightSwitchShownValue(const __LIGHT_SWITCH_ITEM& item, std::string_view value) {
  const bool hex = IsLightSwitchHexFormat(item.Format);
  for (int i = 0; i < item.OptionTotal(); ++i) {
    if (HasValuePart(item.Option(i)) && LightSwitchValuesMatch(TextBeforeSlash(item.Option(i)), value, hex)) {
      return LightSwitchShownOption(item, i, value);
    }
  }
  // A number is the item's own value; a value that is none may be an option's label written in
  // its place, and then names that option.
  if (!ReadLightSwitchNumber(value, hex)) {
    for (int i = 0; i < item.OptionTotal(); ++i) {
      if (HasValuePart(item.Option(i)) && TextAfterSlash(item.Option(i)) == value) {
        return LightSwitchShownOption(item, i, value);
      }
    }
  }
  return {std::string(value), -1};
}

LightSwitchShown LightSwitchShownOption(const __LIGHT_SWITCH_ITEM& item, int option, std::string_view value) {
  // An index of -1 tells the caller that the value is shown as it stands, with no option behind
  // it.
  if (option < 0 || option >= item.OptionTotal()) return {std::string(value), -1};
  return {TextAfterSlash(item.Option(option)), option};
}

std::string LightSwitchValueText(const __LIGHT_SWITCH_ITEM& item) {
  const int option = item.ShownOption;
  // ShownOption may be -1 or beyond the count, so it is checked before Option is called; ItemValue
  // then serves as the value.
  const bool shown = option >= 0 && option < item.OptionTotal() && HasValuePart(item.Option(option));
  return shown ? TextBeforeSlash(item.Option(option)) : item.ItemValue;
}

uint64_t GetLightSwitchOptionValue(const __LIGHT_SWITCH_ITEM& item) {
  // Text that is no number counts as 0.
  return ReadLightSwitchNumber(LightSwitchValueText(item), IsLightSwitchHexFormat(item.Format)).value_or(0);
}
