/*
 * Parses and trims short texts such as typed numbers and padded fields, without throwing on
 * malformed input. The number parsers stop at the first character that does not fit and return
 * what they have so far. They differ in how they treat signs, blanks, overflow and empty text, so
 * one cannot simply replace another. The functions share no state, and most build on the same
 * digit tests.
 */
#include "device/TextHelpers.h"

#include <algorithm>

namespace {

constexpr char kBackspace = 8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Examined(std::string_view text, size_t maxLength) {
  return text.substr(0, std::min(text.size(), maxLength));
}

}  // namespace

int HexDigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint32_t ParseHexString(std::string_view text, size_t maxLength) {
  uint32_t value = 0;
  for (char c : Examined(text, maxLength)) {
    // Lets a prefix through: "0x1F" gives 31. Once the value is nonzero an x ends the number, so
    // "1x2" gives 1.
    if ((c == 'x' || c == 'X') && value == 0) continue;
    int digit = HexDigitValue(c);
    if (digit < 0) break;
    // Past eight significant digits the highest ones are shifted out: "123456789" gives 23456789h.
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return value;
}

int32_t ParseDecimalString(std::string_view text, size_t maxLength) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    // The sign is removed before the limit applies, so "-1234" with a limit of 2 gives -12.
    text.remove_prefix(1);
  }
  uint32_t value = 0;
  for (char c : Examined(text, maxLength)) {
    if (!IsDigit(c)) break;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return negative ? -static_cast<int32_t>(value) : static_cast<int32_t>(value);
}

int64_t ParseLeadingInteger(std::string_view text) {
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) break;
    int digit = c - '0';
    // Tested before multiplying, so the product cannot overflow. After 922337203685477580 a 7
    // still fits and gives INT64_MAX, while an 8 saturates. Negative numbers stop at -INT64_MAX,
    // so the negation below cannot overflow either.
    if (value > (INT64_MAX - digit) / 10) {
      value = INT64_MAX;
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

uint32_t ParseUnsignedDecimal(std::string_view text, size_t maxLength) {
  // The first character decides, even where the limit examines none.
  if (text.empty() || !IsDigit(text[0])) return 0xFFFFFFFFu;
  text = Examined(text, maxLength);
  uint32_t value = 0;
  for (char c : text) {
    // The first character is known to be a digit, so this skips blanks after leading zeros: "0 12"
    // gives 12, but "1 2" gives 1.
    if (c == ' ' && value == 0) continue;
    if (!IsDigit(c)) break;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

int FindNthChar(std::string_view text, size_t maxLength, char character, int n) {
  if (n <= 0) return -1;
  text = Examined(text, maxLength);
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The counter advances only on a match. In "a/b/c" the second slash is found at index 3.
    if (text[i] == character && ++seen == n) return static_cast<int>(i);
  }
  return -1;
}

std::string TextBeforeHexSuffix(std::string_view text) {
  size_t at = text.find('h');
  return at == std::string_view::npos ? std::string() : std::string(text.substr(0, at));
}

std::string TextBeforeSlash(std::string_view text) {
  size_t at = text.find('/');
  return at == std::string_view::npos ? std::string() : std::string(text.substr(0, at));
}

// Without a slash the whole text is returned, whereas TextBeforeSlash returns an empty one. Only
// the first slash splits: "a/b/c" gives "b/c".
std::string TextAfterSlash(std::string_view text) {
  size_t at = text.find('/');
  return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

// True for n = 0, even on an empty text; false when the text is shorter than n.
bool IsAllBlanks(std::string_view text, int n) {
  if (n < 0) return false;
  if (static_cast<size_t>(n) > text.size()) return false;
  return std::all_of(text.begin(), text.begin() + n, [](char c) { return c == ' '; });
}

int HexPairToByte(std::string_view text) {
  auto d = [](char c) {
    if (IsDigit(c)) return c - '0';
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return c - 55;
    return 0;
  };
  // A missing character becomes NUL and counts as zero, so "7" gives 7 * 16 = 112.
  char first = text.size() > 0 ? text[0] : '\0';
  char second = text.size() > 1 ? text[1] : '\0';
  return 16 * d(first) + d(second);
}

char FilterDecimalKey(char key) { return IsDigit(key) || key == kBackspace ? key : 0; }

// Compared with >= 0 because the digit 0 has the value 0 and -1 marks a rejected key.
char FilterHexKey(char key) { return HexDigitValue(key) >= 0 || key == kBackspace ? key : 0; }

std::string_view WithoutTrailingPadding(std::string_view text) {
  // The explicit length 2 keeps the NUL in the set; a bare literal would end before it. The result
  // points into the caller's text, which must outlive it.
  const size_t end = text.find_last_not_of(std::string_view(" \0", 2));
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}
