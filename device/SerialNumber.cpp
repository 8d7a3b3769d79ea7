#include "device/SerialNumber.h"

#include <cstdint>

namespace {

// One position up; true when it went past the highest digit and became "0". Codes compare as
// signed 8-bit values, so characters from 80h on never overflow.
bool IncrementDigit(char& digit, bool hexadecimal) {
  const char highest = hexadecimal ? 'F' : '9';
  if (hexadecimal && digit == '9') digit = 'A' - 1;
  const auto next = static_cast<int8_t>(static_cast<uint8_t>(digit) + 1);
  if (next > static_cast<int8_t>(highest)) {
    digit = '0';
    return true;
  }
  digit = static_cast<char>(next);
  return false;
}

}  // namespace

bool IncrementSerialNumber(bool hexadecimal, std::string& serialNumber, std::string_view mask) {
  if (serialNumber.size() > kMaxSerialNumberLength) return false;
  for (size_t position = serialNumber.size(); position-- > 0;) {
    if (position >= mask.size() || mask[position] != '#') continue;
    if (!IncrementDigit(serialNumber[position], hexadecimal)) break;
  }
  return true;
}
