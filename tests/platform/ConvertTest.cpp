/*
 * Pins down which texts convert to a 32-bit integer and how the others fail: an empty optional, an
 * exception or the caller's default.
 */
#include "platform/Convert.h"

#include <gtest/gtest.h>

namespace {

// Hexadecimal may fill all 32 bits, so 0xFFFFFFFF becomes -1, while decimal 2147483648 is already
// out of range.
TEST(ConvertTest, IntegerTexts) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"0", 0},
      {"  42 ", 42},
      {"-17", -17},
      {"+5", 5},
      {"0x1f", 0x1F},
      {"$FF", 0xFF},
      {"0xFFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"0x100000000", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"--1", std::nullopt},
      {"0x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::TryStrToInt(c.text), c.value) << c.text;
}

TEST(ConvertTest, StrToIntRaisesTheConversionError) {
  EXPECT_EQ(platform::StrToInt("12"), 12);
  try {
    platform::StrToInt("x1");
    FAIL();
  } catch (const platform::ConvertError& error) {
    EXPECT_STREQ(error.what(), "'x1' is not a valid integer value");
  }
  EXPECT_EQ(platform::StrToIntDef("x1", 7), 7);
  EXPECT_EQ(platform::HexToUInt("a9"), 0xA9u);
  // Only bare digits are taken here; the 0x prefix that TryStrToInt accepts is an error.
  EXPECT_THROW(platform::HexToUInt("0x1F"), platform::ConvertError);
}

}  // namespace
