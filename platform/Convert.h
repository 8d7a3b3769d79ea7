#pragma once
// Text-to-number conversions of the station's string class: StrToInt raises ConvertError
// for a text that is not an integer, which ends the event handler that called it and shows
// its message; the ...Def forms give a default instead.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decimal with an optional sign, or hexadecimal after "0x", "0X" or "$"; surrounding blanks
// are allowed. Nullopt when the text is no 32-bit integer.
std::optional<int32_t> TryStrToInt(std::string_view text);
// As TryStrToInt; raises ConvertError("'<text>' is not a valid integer value").
int32_t StrToInt(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);
// Hexadecimal digits only (no prefix), as a 32-bit pattern; raises ConvertError otherwise.
uint32_t HexToUInt(std::string_view text);

}  // namespace platform
