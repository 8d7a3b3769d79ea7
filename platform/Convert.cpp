/*
 * Trims blanks, reads one number and insists that the digits reach the end of the text.
 * TryStrToInt does the work for the signed forms and reports failure as nullopt, which StrToInt
 * turns into an exception and StrToIntDef into the default. Hexadecimal digits go through one
 * helper that HexToUInt shares.
 */
#include "platform/Convert.h"

#include <charconv>

namespace platform {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<uint32_t> ParseHexDigits(std::string_view digits) {
  // Eight digits fill 32 bits, so the parse cannot overflow; a ninth is refused even when it is a
  // leading zero.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

[[noreturn]] void RaiseNotInteger(std::string_view text) {
  throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

std::optional<int32_t> TryStrToInt(std::string_view text) {
  std::string_view body = TrimBlanks(text);
  bool negative = false;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  std::optional<int64_t> magnitude;
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    // The cast reads the digits as a signed pattern: "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives
    // 1.
    if (auto hex = ParseHexDigits(body.substr(2))) magnitude = static_cast<int32_t>(*hex);
  } else if (!body.empty() && body[0] == '$') {
    if (auto hex = ParseHexDigits(body.substr(1))) magnitude = static_cast<int32_t>(*hex);
  } else if (!body.empty() && body[0] != '-' && body[0] != '+') {
    int64_t value = 0;
    auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, 10);
    if (error == std::errc() && end == body.data() + body.size()) magnitude = value;
  }
  if (!magnitude) return std::nullopt;
  // Negating in 64 bits lets "-2147483648" through, while "2147483648" and "-$80000000" both fail
  // the range check.
  int64_t value = negative ? -*magnitude : *magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t StrToInt(std::string_view text) {
  if (auto value = TryStrToInt(text)) return *value;
  RaiseNotInteger(text);
}

int32_t StrToIntDef(std::string_view text, int32_t defaultValue) { return TryStrToInt(text).value_or(defaultValue); }

uint32_t HexToUInt(std::string_view text) {
  if (auto value = ParseHexDigits(TrimBlanks(text))) return *value;
  RaiseNotInteger(text);
}

}  // namespace platform
