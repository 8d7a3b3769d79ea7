#include "device/SerialNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct IncrementCase {
  bool hexadecimal;
  const char* mask;
  const char* before;
  const char* after;
};

const IncrementCase kIncrementCases[] = {
    // Decimal.
    {false, "AA##", "AA19", "AA20"},
    {false, "AA##", "AA99", "AA00"},  // the carry past the leftmost "#" is dropped
    {false, "A#B#", "1819", "1910"},  // the carry passes over the fixed position
    {false, "####", "0999", "1000"},  // carry over several positions
    {false, "##", "1A", "20"},        // a letter at a counting position overflows at once
    {false, "##", "A5", "A6"},        // untouched while no carry reaches it
    {false, "##", "A9", "00"},
    {false, "QV####", "QV0009", "QV0010"},
    {false, "##AB", "12CD", "13CD"},  // the rightmost "#" need not be the last character
    {false, "####", "", ""},
    {false, "ABCD", "1234", "1234"},  // no counting position
    {false, "#####", "99", "00"},     // shorter than the mask: only its own positions
    {false, "#", "19", "29"},         // longer than the mask: positions without a mask character are fixed
    // Hexadecimal.
    {true, "####", "00A9", "00AA"},
    {true, "####", "00AF", "00B0"},
    {true, "####", "FFFF", "0000"},
    {true, "####", "0009", "000A"},
    {true, "##", "0f", "10"},  // lower-case letters are above "F"
    {true, "##", "0G", "10"},
    {true, "S#N##", "SFNFF", "S0N00"},
    {false, "#", "\x7F", "\x80"},  // codes from 80h compare as negative, so they never overflow
};

TEST(SerialNumberTest, IncrementsTheMaskedPositions) {
  for (const IncrementCase& c : kIncrementCases) {
    SCOPED_TRACE(std::string(c.hexadecimal ? "hex " : "dec ") + c.mask + " " + c.before);
    std::string serial = c.before;
    EXPECT_TRUE(IncrementSerialNumber(c.hexadecimal, serial, c.mask));
    EXPECT_EQ(serial, c.after);
  }
}

TEST(SerialNumberTest, SuccessiveIncrementsCountThroughTheRange) {
  std::string serial = "SN098";
  for (int i = 0; i < 3; ++i) IncrementSerialNumber(false, serial, "SN###");
  EXPECT_EQ(serial, "SN101");
}

TEST(SerialNumberTest, TwentyCharactersAreTheLongestSerialNumber) {
  const std::string mask(21, '#');
  std::string longest(20, '9');
  EXPECT_TRUE(IncrementSerialNumber(false, longest, mask));
  EXPECT_EQ(longest, std::string(20, '0'));

  std::string tooLong = std::string(20, '0') + "1";
  EXPECT_FALSE(IncrementSerialNumber(false, tooLong, mask));
  EXPECT_EQ(tooLong, std::string(20, '0') + "1");
}

}  // namespace
