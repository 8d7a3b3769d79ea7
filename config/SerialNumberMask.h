#pragma once
// The serial-number mask of the parameter page (its fields: config/SerialNumberFields.h).
// Position i of the mask governs position i of the begin and end serial numbers: "#" is a
// counting position (kept when it holds a counting digit, else the fill character), the date
// letters Y, M, D, H, N and C (either case) take the year, month, day, hour, minute and counter
// while the automatic date mask is on and the position lies in its range, and every other
// character is fixed text copied into the number.

#include <cstdint>
#include <string>
#include <string_view>


// The serial-number length in use: MPParameter.SerialLength held to the lengths the page
// offers (4 to 20), whatever the record or the length list says.
int32_t SerialLengthInUse();
// The length for a position of the length list, held to 4 to 20 (no selection gives 4).
int32_t SerialLengthOfListIndex(int32_t index);

// Rewrites the serial number over `length` positions from the mask, with the local time read
// once. Date letters count from the mask positions startPos - 1 to endPos - 1 (0-based) below
// `length`; a kind whose letter (either case) stands in hexLetters is written in upper-case
// hexadecimal. Each kind's number is cut to its last n characters, or padded on the left with
// "0" to n, for its n positions, which take them from left to right. Counting digits are "0" to
// "9", and "A" to "F" too while [OPTION] SN16 is set. The number ends where the mask ends when
// the mask is shorter than `length`.
void UpdateMaskSerialNumber(std::string& serialNumber, std::string_view mask, int32_t length, int32_t startPos,
                            int32_t endPos, bool autoDate, char fillChar, std::string_view hexLetters);

// Advances a begin serial number by one over the mask's counting positions
// (IncrementSerialNumber, hexadecimal while [OPTION] SN16 is set): the number the next drive of
// a run gets.
void IncrementBeginSerialNumber(std::string& beginSerialNumber, std::string_view mask);
