// The serial-number mask: the date letters, the begin and end serial numbers rewritten from the
// mask, the length list with the update-rule list named after it, and the check that the end
// number is not below the begin number.

#include "config/SerialNumberMask.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "config/ParameterLists.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/MessageFunctions.h"
#include "device/SerialNumber.h"
#include "device/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

// The date letter kinds, in the order of their fill values.
constexpr std::string_view kDateLetters = "YMDHNC";
constexpr size_t kDateLetterKinds = kDateLetters.size();

// The counter letter C has no count to show in this station: its positions are filled with "0".
constexpr uint64_t kCounterValue = 0;

// The kind of a date letter (either case), or npos.
size_t DateLetterKind(char character) {
  return kDateLetters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(character))));
}

bool IsCountingDigit(char character, bool hexadecimal) {
  return (character >= '0' && character <= '9') || (hexadecimal && character >= 'A' && character <= 'F');
}

// The last `count` characters of the number, padded on the left with "0" when it is shorter.
std::string FillText(uint64_t value, bool hexadecimal, size_t count) {
  const std::string digits =
      platform::Format(hexadecimal ? "%llX" : "%llu", static_cast<unsigned long long>(value));
  if (digits.size() >= count) return digits.substr(digits.size() - count);
  return std::string(count - digits.size(), '0') + digits;
}

bool NamesLetter(std::string_view letters, char letter) {
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  return letters.find(letter) != std::string_view::npos || letters.find(lower) != std::string_view::npos;
}

// The text of a serial-number edit as the mask works on it: at most 20 characters.
std::string SerialFieldText(const toolkit::Edit& edit) {
  std::string text = edit.Text();
  if (text.size() > kMaxSerialNumberLength) text.resize(kMaxSerialNumberLength);
  return text;
}

}  // namespace

int32_t SerialLengthInUse() {
  const int32_t length = MPParameter.SerialLength;
  return std::clamp(length, kMinSerialLength, kMaxSerialLength);
}

int32_t SerialLengthOfListIndex(int32_t index) {
  return std::clamp(index, 0, kMaxSnIndex) + kMinSerialLength;
}

void UpdateMaskSerialNumber(std::string& serialNumber, std::string_view mask, int32_t length, int32_t startPos,
                            int32_t endPos, bool autoDate, char fillChar, std::string_view hexLetters) {
  const platform::SystemTime now = platform::GetLocalTime();
  const bool hexDigits = SystemIniSetting.SN16 != 0;
  const size_t positions = static_cast<size_t>(std::max(length, 0));

  // The date kind filled at position i, or npos for a position that takes no date.
  auto datedKind = [&](size_t i) {
    const auto position = static_cast<int64_t>(i);
    if (!autoDate || i >= mask.size() || position < int64_t{startPos} - 1 || position >= endPos) {
      return std::string_view::npos;
    }
    return DateLetterKind(mask[i]);
  };

  std::array<size_t, kDateLetterKinds> counts{};
  for (size_t i = 0; i < positions; ++i) {
    if (size_t kind = datedKind(i); kind != std::string_view::npos) ++counts[kind];
  }
  const std::array<uint64_t, kDateLetterKinds> values = {now.wYear, now.wMonth,  now.wDay,
                                                         now.wHour, now.wMinute, kCounterValue};
  std::array<std::string, kDateLetterKinds> fills;
  std::array<size_t, kDateLetterKinds> taken{};
  for (size_t kind = 0; kind < kDateLetterKinds; ++kind) {
    fills[kind] = FillText(values[kind], NamesLetter(hexLetters, kDateLetters[kind]), counts[kind]);
  }

  std::string result(positions, '\0');
  for (size_t i = 0; i < positions; ++i) {
    const char maskCharacter = i < mask.size() ? mask[i] : '\0';
    const char current = i < serialNumber.size() ? serialNumber[i] : '\0';
    if (maskCharacter == '#') {
      result[i] = IsCountingDigit(current, hexDigits) ? current : fillChar;
    } else if (size_t kind = datedKind(i); kind != std::string_view::npos) {
      result[i] = fills[kind][taken[kind]++];
    } else {
      result[i] = maskCharacter;
    }
  }
  // The mask's end (a position past it copies its terminator) ends the serial number.
  result.resize(std::strlen(result.c_str()));
  serialNumber = std::move(result);
}

void SerialNumberFields::RefreshSerialNumberFields() {
  std::string begin = SerialFieldText(EDT_SNStart);
  const std::string mask = SerialFieldText(EDT_SNMask);
  std::string end = SerialFieldText(EDT_SNEnd);
  const int32_t length = SerialLengthInUse();
  const int32_t startPos = ParseDecimalString(platform::FieldText(MPParameter.MaskStartPos));
  const int32_t endPos = ParseDecimalString(platform::FieldText(MPParameter.MaskEndPos));
  const bool autoDate = MPParameter.EnableAutoDateMask != 0;
  const std::string_view hexLetters = platform::FieldText(MPParameter.HexChar);

  UpdateMaskSerialNumber(begin, mask, length, startPos, endPos, autoDate, '0', hexLetters);
  EDT_SNStart.SetText(begin);
  EDT_SNMask.SetText(mask);
  UpdateMaskSerialNumber(end, mask, length, startPos, endPos, autoDate, SystemIniSetting.SN16 != 0 ? 'F' : '9',
                         hexLetters);
  EDT_SNEnd.SetText(end);
}

void IncrementBeginSerialNumber(std::string& beginSerialNumber, std::string_view mask) {
  IncrementSerialNumber(SystemIniSetting.SN16 != 0, beginSerialNumber, mask);
}

void SerialNumberFields::IncrementBeginSerialNumber() {
  std::string serialNumber = EDT_SNStart.Text();
  ::IncrementBeginSerialNumber(serialNumber, EDT_SNMask.Text());
  EDT_SNStart.SetText(serialNumber);
}

void SerialNumberFields::ComboBox_SNLengthChange(toolkit::Component&) {
  const int rule = CMB_UpdateSN.ItemIndex();
  MPParameter.SerialLength = SerialLengthOfListIndex(ComboBox_SNLength.ItemIndex());
  const int32_t length = MPParameter.SerialLength;
  ResetSNRelatedEdit(length);
  if (CMB_UpdateSN.ItemCount() > 0) {
    std::vector<std::string> rules;
    for (int i = 0; i < CMB_UpdateSN.ItemCount(); ++i) rules.push_back(CMB_UpdateSN.Item(i));
    rules.front() = platform::Format("%d Bytes", length);
    CMB_UpdateSN.SetItems(rules);
  }
  std::string mask = EDT_SNMask.Text();
  mask.resize(static_cast<size_t>(length), '#');
  EDT_SNMask.SetText(mask);
  CMB_UpdateSN.SetItemIndex(rule);
}

void SerialNumberFields::ResetSNRelatedEdit(int32_t length) {
  const std::string caption = platform::Format("%d", length);
  for (toolkit::Label* label : {&Label_BeginSNLen, &Label_EndSNLen, &Label_SNMaskLen}) label->SetCaption(caption);
  for (toolkit::Edit* edit : {&EDT_SNStart, &EDT_SNEnd, &EDT_SNMask}) edit->SetMaxLength(length);
}

void SerialNumberFields::CheckBox_AutoDateMaskClick(toolkit::Component&) {
  MPParameter.EnableAutoDateMask = CheckBox_AutoDateMask.Checked() ? 1 : 0;
  const bool enabled = CheckBox_AutoDateMask.Checked() && CheckBox_AutoDateMask.Enabled();
  for (toolkit::Control* control : std::initializer_list<toolkit::Control*>{
           &Edit_MaskStartPos, &Label_MaskStart, &Edit_MaskEndPos, &Label_MaskEnd, &Edit_HexChar, &Label_HexChar}) {
    control->SetEnabled(enabled);
  }
  RefreshSerialNumberFields();
}

void SerialNumberFields::Edit_HexCharChange(toolkit::Component&) {
  platform::CopyToField(MPParameter.HexChar, Edit_HexChar.Text());
  RefreshSerialNumberFields();
}

void SerialNumberFields::EDT_SNEndExit(toolkit::Component&) { RefreshSerialNumberFields(); }

void SerialNumberFields::EDT_SNMaskChange(toolkit::Component&) { RefreshSerialNumberFields(); }

bool SerialNumberFields::CheckSNOverFlow() {
  const std::string begin = EDT_SNStart.Text();
  const std::string end = EDT_SNEnd.Text();
  auto code = [](const std::string& text, size_t i) { return static_cast<int8_t>(i < text.size() ? text[i] : 0); };
  for (size_t i = 0; i < static_cast<size_t>(SerialLengthInUse()); ++i) {
    if (code(end, i) < code(begin, i)) {
      ShowWarningMessage("SN Overflow!\r\nEnd SN < Begin SN, please check SN setting!");
      return false;
    }
    if (code(end, i) > code(begin, i)) return true;
  }
  return true;
}

SerialNumberFields::SerialNumberFields(toolkit::Form& window) : window_(window) {
  auto run = [this](void (SerialNumberFields::*handler)(toolkit::Component&)) {
    return [this, handler](toolkit::Component& sender) { (this->*handler)(sender); };
  };
  ComboBox_SNLength.OnChange = run(&SerialNumberFields::ComboBox_SNLengthChange);
  CheckBox_AutoDateMask.OnClick = run(&SerialNumberFields::CheckBox_AutoDateMaskClick);
  Edit_HexChar.OnChange = run(&SerialNumberFields::Edit_HexCharChange);
  EDT_SNEnd.OnExit = run(&SerialNumberFields::EDT_SNEndExit);
  EDT_SNMask.OnChange = run(&SerialNumberFields::EDT_SNMaskChange);
}
