#pragma once
// Number parsers and small text helpers for texts held in fixed character buffers. Each
// parser examines at most min(length of text, maxLength) characters from the start and stops
// at the first character it does not accept; none of them fails.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kWholeText = static_cast<size_t>(-1);

// The value of a hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);

// Hex digits of either case; an "x" or "X" is skipped while the value is still 0, so a "0x"
// prefix is allowed. Higher digits fall off modulo 2^32.
uint32_t ParseHexString(std::string_view text, size_t maxLength = kWholeText);
inline uint32_t ParseHexText(std::string_view text, size_t maxLength = kWholeText) {
  return ParseHexString(text, maxLength);
}
// An optional "+" or "-", then decimal digits; the limit counts from after the sign.
int32_t ParseDecimalString(std::string_view text, size_t maxLength = kWholeText);
// As the C library's atoll: leading blanks skipped, an optional sign, then decimal digits up
// to the first other character; 0 without a digit. Saturates instead of overflowing.
int64_t ParseLeadingInteger(std::string_view text);
// A first character that must be a digit (else FFFFFFFFh), then digits; a blank is skipped
// while the value is still 0. The limit counts the characters read for the value (0 gives 0).
uint32_t ParseUnsignedDecimal(std::string_view text, size_t maxLength = kWholeText);

// True when the part occurs anywhere in the text.
inline bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Index of the n-th occurrence (n from 1) of the character, or -1.
int FindNthChar(std::string_view text, size_t maxLength, char character, int n);

// Option texts of the light-switch table: "3Fh", or "1/On".
std::string TextBeforeHexSuffix(std::string_view text);  // part before the first "h"; empty without one
std::string TextBeforeSlash(std::string_view text);      // part before the first "/"; empty without one
std::string TextAfterSlash(std::string_view text);       // part after the first "/"; the whole text without one
// True when the first n characters are blanks; true for n = 0, false for n < 0.
bool IsAllBlanks(std::string_view text, int n);
// The text without the blanks and NULs that pad it at its end, as a drive pads its identity
// texts and the station its fixed fields.
std::string_view WithoutTrailingPadding(std::string_view text);

// 16 x d(first) + d(second), d being a digit's value, a letter's code minus 55, else 0; not cut to 8 bits.
int HexPairToByte(std::string_view text);
inline uint16_t BytesToWord(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

// Key filters of numeric edit fields: a key that passes is returned, any other becomes 0.
char FilterDecimalKey(char key);
char FilterHexKey(char key);
