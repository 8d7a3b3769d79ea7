#pragma once
// One row of the light-switch table as a record, and the rules that tie a row's shown value to
// its options. An item's options are texts "<value>/<label>" (an option without "/" is its own
// label and has an empty value); a check-box or drop-list row shows the label of the option its
// value stands for. A value is matched to an option as a whole: as numbers when both read as
// numbers in the item's format (hexadecimal "1Fh", decimal "31"), else as equal texts; so 13h
// stands for the option 13h, never for 3h. A value that is no number in the item's format and
// matches no option's value, but equals an option's label (a table that holds the label in place
// of the value), stands for that option. Any other value is shown, and kept, as it stands. A row
// remembers which option it shows, and its value is taken from that option alone: a value shown
// as it stands is never read as an option whose label it happens to equal (4 stays 4 beside an
// option 3/4).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kLightSwitchMaxOptions = 32;
inline constexpr size_t kLightSwitchOptionSize = 256;

// A row of ListView_LightSwitch: the caption is a group row's table name; the sub-items follow
// in this order.
enum LightSwitchSubItem : int {
  kLsItemName = 0,
  kLsItemValue,
  kLsFormat,  // a group row's second field
  kLsOffset,  // a group row's base offset
  kLsBitPosition,
  kLsBitCount,
  kLsUIType,
  kLsOptionCount,
  kLsShownOption,  // hidden: the position of the option whose label the row shows, empty for none
  kLsFirstOption,
};

struct __LIGHT_SWITCH_ITEM {
  std::string ItemName;
  std::string ItemValue;  // the shown value: an option's label, or the value as read
  std::string Format;
  std::string Offset;
  std::string BitPosition;
  std::string BitCount;
  std::string UIType;
  std::string OptionCount;
  // The row is a group line's (table name, second field, base offset): set from the row's shape
  // when filled from the list; rows handed over as data set it themselves.
  bool GroupRow = false;
  // The position of the option whose label ItemValue is, -1 when ItemValue is the value itself:
  // set from the row's kLsShownOption when filled from the list; rows handed over as data set it
  // themselves.
  int ShownOption = -1;
  // The option texts, NUL-terminated; the slots beyond the option count are empty.
  char Options[kLightSwitchMaxOptions][kLightSwitchOptionSize] = {};

  void Clear() { *this = __LIGHT_SWITCH_ITEM(); }
  // The number of options held: OptionCount read as a decimal number (up to three digits; 0
  // when it does not begin with a digit), at most kLightSwitchMaxOptions.
  int OptionTotal() const;
  std::string_view Option(int index) const;
};

// The row being edited, shared by the item editor and its three dialogs.
extern __LIGHT_SWITCH_ITEM LightSwitchItemRecord;

// UI type codes by substring of the UI type text, tested in this order.
enum LightSwitchUIType : int {
  kLightSwitchCheckBox = 0,   // "check"
  kLightSwitchDropList = 1,   // "drop"
  kLightSwitchEditBox = 2,    // "text"
  kLightSwitchOtherType = 3,  // anything else: no editor
};
int GetLightSwitchUIType(std::string_view uiType);

// Value formats by substring of the format text: "hex" hexadecimal, else "str" text, else decimal.
bool IsLightSwitchHexFormat(std::string_view format);
bool IsLightSwitchTextFormat(std::string_view format);

// A group row is one read from a group line: it has the group line's four texts only, where an
// item row (even one with neither name nor value) has every field of an item line.
bool IsLightSwitchGroupRow(const __LIGHT_SWITCH_ITEM& item);

// The number a text stands for as a whole: hexadecimal digits with an optional "h" at the end,
// or decimal digits; empty for any other text or a number beyond 64 bits.
std::optional<uint64_t> ReadLightSwitchNumber(std::string_view text, bool hex);
// True when the two values are the same number in the format, or the same text.
bool LightSwitchValuesMatch(std::string_view a, std::string_view b, bool hex);

// What a check-box or drop-list row shows for a value: the label of the option with a "/" that
// the value stands for (the first whose value part matches it, else, for a value that is no
// number, the first whose label equals it), with that option's position, or the value itself
// with none (-1).
struct LightSwitchShown {
  std::string text;
  int option;
};
LightSwitchShown LightSwitchShownValue(const __LIGHT_SWITCH_ITEM& item, std::string_view value);
// The label of the option at a position, shown with it; the value itself for a position that
// names no option.
LightSwitchShown LightSwitchShownOption(const __LIGHT_SWITCH_ITEM& item, int option, std::string_view value);

// The value text behind the shown value: the value part of the option the row shows, else the
// shown value itself (a value that matched no option keeps its value).
std::string LightSwitchValueText(const __LIGHT_SWITCH_ITEM& item);
// The number behind the shown value (the option-value rule): the value text read as a number
// in the item's format; 0 when it is none.
uint64_t GetLightSwitchOptionValue(const __LIGHT_SWITCH_ITEM& item);
