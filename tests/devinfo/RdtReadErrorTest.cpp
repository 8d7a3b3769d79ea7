/*
 * Checks that an RDT read error code of the library becomes the right text and that
 * ShowRDTReadError puts this text into an edit field in red.
 */
#include "devinfo/RdtReadError.h"

#include <gtest/gtest.h>

#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/Form.h"

namespace {

TEST(RdtReadErrorTest, EachLibraryCodeHasItsText) {
  // Codes 1 to 7 have their own text; 0, 8 and 0xAB fall back to the code as two uppercase hex
  // digits.
  const std::pair<uint8_t, const char*> cases[] = {
      {1, "Seed Table Error"},
      {2, "Cannot Find RDT Block"},
      {3, "Read RDT Result Vendor Command Fail"},
      {4, "Read Ram Fail in Step1"},
      {5, "Read Ram Fail in Step2"},
      {6, "Read Ram Fail in Step3"},
      {7, "Read Ram Fail in Step4"},
      {0, "(0x00) : Unknown Fail"},
      {8, "(0x08) : Unknown Fail"},
      {0xAB, "(0xAB) : Unknown Fail"},
  };
  // The cast prints the code as a number; a uint8_t would be streamed as a character.
  for (auto [code, text] : cases) EXPECT_EQ(RdtReadErrorText(code), text) << int(code);
}

class ResultField : public toolkit::Form {
 public:
  ResultField() : Form("ResultField", BuiltInCode{}) {}
  toolkit::Edit& Edit_RDTResult{Add<toolkit::Edit>("Edit_RDTResult")};
};

using ShowRdtReadErrorTest = test_support::ToolkitTest;

TEST_F(ShowRdtReadErrorTest, ShowsTheTextInRed) {
  ResultField window;
  // Older text in the field must be replaced, not added to.
  window.Edit_RDTResult.SetText("Reading...");
  ShowRDTReadError(window.Edit_RDTResult, 2);
  EXPECT_EQ(window.Edit_RDTResult.Text(), "Cannot Find RDT Block");
  EXPECT_EQ(window.Edit_RDTResult.FontColor(), toolkit::colors::Red);
}

}  // namespace
