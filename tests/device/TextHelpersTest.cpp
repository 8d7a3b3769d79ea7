/*
 * Feeds the number parsers, the search and split helpers, the hex-pair converters and the key
 * filters with edge inputs and compares exact results. Many rows sit on a boundary: a length limit
 * shorter than the text, an empty text, a bad first character, a number too large. A failing row
 * of the parser tables prints its input text, which tells the rows of one loop apart.
 */
#include "device/TextHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberParsersTest, HexDecimalAndUnsignedTexts) {
  struct HexCase {
    const char* text;
    size_t maxLength;
    uint32_t value;
  } hexCases[] = {
      {"0x1F", kWholeText, 0x1F}, {"1x2", kWholeText, 1},         {"FFFFFFFFF", 9, 0xFFFFFFFF},
      {"ab12", 2, 0xAB},         {"x7", kWholeText, 7},          {"", kWholeText, 0},
      {"g1", kWholeText, 0},     {"00x5", kWholeText, 5},        {"12 34", kWholeText, 0x12},
  };
  // An x is passed over while the value is still 0, so 00x5 gives 5, but after a nonzero digit it
  // ends the number, so 1x2 gives 1.
  for (const auto& c : hexCases) EXPECT_EQ(ParseHexString(c.text, c.maxLength), c.value) << c.text;

  struct DecimalCase {
    const char* text;
    size_t maxLength;
    int32_t value;
  } decimalCases[] = {
      {"-42abc", kWholeText, -42}, {"abc", kWholeText, 0}, {"+", kWholeText, 0},
      {"+17", kWholeText, 17},     {"-123", 2, -12},       {"987", 1, 9},
  };
  for (const auto& c : decimalCases) EXPECT_EQ(ParseDecimalString(c.text, c.maxLength), c.value) << c.text;

  struct UnsignedCase {
    const char* text;
    size_t maxLength;
    uint32_t value;
  } unsignedCases[] = {
      {"0 5", kWholeText, 5}, {"x1", kWholeText, 0xFFFFFFFF}, {" 5", kWholeText, 0xFFFFFFFF},
      {"12 3", kWholeText, 12}, {"", kWholeText, 0xFFFFFFFF}, {"007", kWholeText, 7},
      {"12345", 4, 1234},     {"7", 0, 0},                    {"x7", 0, 0xFFFFFFFF},
  };
  // The first character counts even with limit 0: 7 then gives 0, but x7 gives 0xFFFFFFFF, the
  // result for a text that does not start with a digit.
  for (const auto& c : unsignedCases) {
    EXPECT_EQ(ParseUnsignedDecimal(c.text, c.maxLength), c.value) << c.text << " limit " << c.maxLength;
  }

  struct LeadingCase {
    const char* text;
    int64_t value;
  } leadingCases[] = {
      {"  4294967296x", 4294967296}, {"\t-12", -12}, {"+7", 7},          {"abc", 0},
      {"- 5", 0},                     {"", 0},        {"99999999999999999999", INT64_MAX},
  };
  for (const auto& c : leadingCases) EXPECT_EQ(ParseLeadingInteger(c.text), c.value) << c.text;
}

TEST(TextHelpersTest, SearchSplitAndBlanks) {
  EXPECT_EQ(FindNthChar("a,b,c", kWholeText, ',', 2), 3);
  EXPECT_EQ(FindNthChar("a,b,c", kWholeText, ',', 3), -1);
  EXPECT_EQ(FindNthChar("a,b,c", kWholeText, ',', 0), -1);
  // Limit 3 leaves a,b to search, which has one comma, so there is no second one.
  EXPECT_EQ(FindNthChar("a,b,c", 3, ',', 2), -1);

  EXPECT_EQ(TextBeforeHexSuffix("3Fh"), "3F");
  EXPECT_EQ(TextBeforeHexSuffix("12"), "");
  EXPECT_EQ(TextBeforeSlash("1/On"), "1");
  EXPECT_EQ(TextBeforeSlash("Off"), "");
  EXPECT_EQ(TextAfterSlash("1/On"), "On");
  EXPECT_EQ(TextAfterSlash("Off"), "Off");

  EXPECT_TRUE(IsAllBlanks("   x", 3));
  EXPECT_FALSE(IsAllBlanks("   x", 4));
  EXPECT_TRUE(IsAllBlanks("x", 0));
  // A negative length, or one past the end of the text, gives false even though the characters are
  // blanks.
  EXPECT_FALSE(IsAllBlanks("   ", -1));
  EXPECT_FALSE(IsAllBlanks("  ", 3));
}

TEST(TextHelpersTest, HexPairsAndKeyFilters) {
  EXPECT_EQ(HexPairToByte("1F"), 31);
  EXPECT_EQ(HexPairToByte("A0"), 160);
  EXPECT_EQ(HexPairToByte("a0"), 672);
  EXPECT_EQ(HexPairToByte("-1"), 1);
  EXPECT_EQ(BytesToWord(0x12, 0x34), 0x1234);

  for (char key : {'0', '9', '\b'}) EXPECT_EQ(FilterDecimalKey(key), key);
  for (char key : {'a', '-', ' ', 'x'}) EXPECT_EQ(FilterDecimalKey(key), 0);
  for (char key : {'0', 'a', 'f', 'A', 'F', '\b'}) EXPECT_EQ(FilterHexKey(key), key);
  for (char key : {'g', 'G', 'x', '.'}) EXPECT_EQ(FilterHexKey(key), 0);
}

}  // namespace
