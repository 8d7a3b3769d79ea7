#pragma once
// Advancing a drive serial number by one at the positions its mask marks with "#".

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t kMaxSerialNumberLength = 20;

// Counts up by one over the "#" positions of the serial number, rightmost first, in decimal
// ("0"-"9") or hexadecimal ("0"-"9", "A"-"F") digits; other positions, and positions beyond the
// mask's end, are passed over. A digit past the highest (also any character above it, such as
// a letter in decimal mode) becomes "0" and carries on; a carry past the leftmost "#" is
// dropped. False, with the serial number unchanged, when it is longer than 20 characters.
bool IncrementSerialNumber(bool hexadecimal, std::string& serialNumber, std::string_view mask);
