// The error-code reference window: its three lists of all 256 values with their texts, rebuilt
// on every press, and its picture.

#include <gtest/gtest.h>

#include <QPixmap>
#include <cstdio>
#include <map>
#include <string>

#include "devinfo/TFM_ErrorCodeDefine.h"
#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/Application.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

// Creates and shows the window before each test and lets pending messages run, so the tests start
// from a form that is open and has had no button pressed.
class ErrorCodeDefineTest : public test_support::ToolkitTest {
 protected:
  ErrorCodeDefineTest() {
    toolkit::Application::Instance().CreateForm(FM_ErrorCodeDefine);
    FM_ErrorCodeDefine->Show();
    toolkit::Application::Instance().ProcessMessages();
  }
  toolkit::ListView& List() { return FM_ErrorCodeDefine->ListView_ErrorCodeDefine; }
};

struct ListCase {
  const char* button;
  std::string className;
  // Number of rows whose text is not empty. It catches a text lost or added in a row that the map
  // below does not name.
  int rowsWithText;
  std::map<int, std::string> rows;  // some rows and their texts
};

// The base fixture is already a gtest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base class.
class CodeListTest : public ErrorCodeDefineTest, public testing::WithParamInterface<ListCase> {};

TEST_P(CodeListTest, HasARowForEveryValueWithItsText) {
  toolkit::Button& button = FM_ErrorCodeDefine->Find<toolkit::Button>(GetParam().button);
  // Presses twice because a list that was appended to instead of rebuilt would have 512 rows after
  // the second press.
  for (int press = 0; press < 2; ++press) {
    ASSERT_TRUE(Operator::Click(button));
    ASSERT_EQ(List().ItemCount(), 256) << "press " << press;
  }
  EXPECT_EQ(FM_ErrorCodeDefine->Edit_ErrorCodeClass.Text(), GetParam().className);
  int withText = 0;
  for (int row = 0; row < 256; ++row) {
    char caption[8];
    // Two upper-case hex digits with a leading zero, so row 5 is 0x05 and row 255 is 0xFF. With
    // the terminator this takes five of the eight characters.
    std::snprintf(caption, sizeof caption, "0x%.2X", row);
    ASSERT_EQ(List().ItemCaption(row), caption);
    ASSERT_EQ(List().SubItemCount(row), 1);
    withText += !List().SubItem(row, 0).empty();
  }
  EXPECT_EQ(withText, GetParam().rowsWithText);
  for (const auto& [row, text] : GetParam().rows) EXPECT_EQ(List().SubItem(row, 0), text) << row;
}

// The DLL API list has 42 texts, one for each code from 0x01 to 0x2A, so its rows 0x00 and 0x2B
// check both sides of that range. The last argument names each test after its button, which works
// because the button names have only letters and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Lists, CodeListTest,
    testing::Values(ListCase{"Button_ShowMajorErrorCode",
                             "Major Procedure",
                             21,
                             {{0x00, ""},
                              {0x01, "Init Memory"},
                              {0x21, ""},
                              {0x30, "Do Pretest"},
                              {0x55, ""},
                              {0x56, ""},
                              {0x62, "QC"},
                              {0x64, "Copy Compare"},
                              {0x65, ""},
                              {0x66, "Set PSID/MSID"}}},
                    ListCase{"Button_ShowSubErrorCode",
                             "Sub Error",
                             102,
                             {{0x00, ""}, {0x06, "GPIO Setting Fail"}, {0x53, "QC FW Version Fail"}}},
                    ListCase{"Button_ShowDLLAPI", "DLL API", 42, {{0x00, ""}, {0x2B, ""}, {0x3A, ""}}}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.button); });

// Checks the window before any button is pressed, then the clear function.
TEST_F(ErrorCodeDefineTest, OpensWithAnEmptyListAndShowsItsPicture) {
  EXPECT_EQ(List().ItemCount(), 0);
  EXPECT_EQ(FM_ErrorCodeDefine->Edit_ErrorCodeClass.Text(), "");
  EXPECT_TRUE(FM_ErrorCodeDefine->Edit_ErrorCodeClass.ReadOnly());
  EXPECT_EQ(FM_ErrorCodeDefine->Caption(), "Error Code Define");
  EXPECT_EQ(FM_ErrorCodeDefine->ClientWidth(), 517);
  EXPECT_EQ(FM_ErrorCodeDefine->ClientHeight(), 536);
  EXPECT_FALSE(FM_ErrorCodeDefine->Image_ErrorCodeDefine.Pixmap().isNull());

  // Fills the list first, so that the clear below has rows and a class name to remove.
  ASSERT_TRUE(Operator::Click(FM_ErrorCodeDefine->Button_ShowDLLAPI));
  FM_ErrorCodeDefine->ErrorCodeDefineFormUIClear();
  EXPECT_EQ(List().ItemCount(), 0);
  EXPECT_EQ(FM_ErrorCodeDefine->Edit_ErrorCodeClass.Text(), "");
}

}  // namespace
