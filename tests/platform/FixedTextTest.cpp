#include "platform/FixedText.h"

#include <gtest/gtest.h>

namespace {

TEST(FixedTextTest, CopiesAreCutAtTheFieldAndZeroFilled) {
  char field[6];
  std::memset(field, 'x', sizeof field);
  platform::CopyToField(field, "abcdefgh");
  EXPECT_EQ(std::string(field, sizeof field), std::string("abcde\0", 6));
  platform::CopyToField(field, std::string_view());
  EXPECT_EQ(std::string(field, sizeof field), std::string(6, '\0'));
  platform::CopyToField(field, std::string_view("a\0b", 3));
  EXPECT_EQ(platform::FieldText(field), "a");

  // Without a terminator a text of the full width fills the field, and reads back whole.
  platform::CopyToField(field, sizeof field, "abcdefgh", false);
  EXPECT_EQ(std::string(field, sizeof field), "abcdef");
  EXPECT_EQ(platform::FieldText(field), "abcdef");
  platform::CopyToField(field, sizeof field, "ab", false);
  EXPECT_EQ(std::string(field, sizeof field), std::string("ab\0\0\0\0", 6));
}

}  // namespace
