// The serial-number mask: the date letters, a serial number rewritten from the mask and the
// begin serial number advanced over it, and the serial-number lengths in use.

#include "config/SerialNumberMask.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "config/ParameterLists.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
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

void IncrementBeginSerialNumber(std::string& beginSerialNumber, std::string_view mask) {
  IncrementSerialNumber(SystemIniSetting.SN16 != 0, beginSerialNumber, mask);
}

