// The toolkit's texts are 8-bit texts: whatever bytes a control is given, it gives back.

#include <gtest/gtest.h>

#include <QLabel>
#include <string>

#include "tests/toolkit/ToolkitTestForms.h"
#include "toolkit/ListControls.h"
#include "toolkit/QtText.h"
#include "toolkit/TextControls.h"

namespace toolkit_test {
namespace {

using namespace toolkit;

using EightBitTextTest = LayoutTest;

// Every byte from 01h to FFh, except those that end a line where the control holds lines.
std::string EveryByte(bool withLineEnds) {
  std::string text;
  for (int byte = 1; byte <= 0xFF; ++byte) {
    if (!withLineEnds && (byte == '\r' || byte == '\n')) continue;
    text.push_back(static_cast<char>(byte));
  }
  return text;
}

TEST_F(EightBitTextTest, EveryByteReadsBackUnchanged) {
  auto form = ShowForm("Texts", R"(
    {"kind": "Edit", "name": "EDT_Text", "left": 10, "top": 10, "width": 200, "height": 22},
    {"kind": "Label", "name": "LB_Text", "left": 10, "top": 40},
    {"kind": "Memo", "name": "MM_Text", "left": 10, "top": 70, "width": 200, "height": 80},
    {"kind": "ListView", "name": "LV_Text", "left": 10, "top": 160, "width": 200, "height": 80},
    {"kind": "ComboBox", "name": "CMB_Text", "left": 10, "top": 250, "width": 200, "height": 22})");
  const std::string bytes = EveryByte(true);
  const std::string line = EveryByte(false);
  // The en dash of the device-information texts, inside and at the end of a text.
  const std::string dashes = "A\xA1\x56Z \xA1 \xA1\x56";

  for (const std::string& text : {bytes, line, dashes}) {
    auto& edit = form->Find<Edit>("EDT_Text");
    edit.SetText(text);
    EXPECT_EQ(edit.Text(), text);

    auto& label = form->Find<Label>("LB_Text");
    label.SetCaption(line + dashes);
    EXPECT_EQ(FromQt(dynamic_cast<QLabel&>(label.Widget()).text()), line + dashes);

    auto& memo = form->Find<Memo>("MM_Text");
    memo.Clear();
    memo.AddLine(line);
    memo.AddLine(dashes);
    ASSERT_EQ(memo.LineCount(), 2);
    EXPECT_EQ(memo.Line(0), line);
    EXPECT_EQ(memo.Line(1), dashes);

    auto& list = form->Find<ListView>("LV_Text");
    list.ClearItems();
    list.AddItem(text, {text});
    EXPECT_EQ(list.ItemCaption(0), text);
    EXPECT_EQ(list.SubItem(0, 0), text);

    auto& combo = form->Find<ComboBox>("CMB_Text");
    combo.ClearItems();
    combo.AddItem(text);
    EXPECT_EQ(combo.Item(0), text);
  }
}

TEST(EightBitTextMappingTest, BytesFrom80hShowAsTheirOwnCharactersAndTheDashAsAnEnDash) {
  EXPECT_EQ(ToQt("\x41\x80\xE9\xFF"), QString::fromUtf16(u"A\u0080\u00E9\u00FF"));
  EXPECT_EQ(ToQt("1\xA1\x56" "2"), QString::fromUtf16(u"1\u20132"));
  EXPECT_EQ(FromQt(QString::fromUtf16(u"1\u20132\u00E9")), "1\xA1\x56" "2\xE9");
  EXPECT_EQ(FromQt(QString::fromUtf16(u"\u4E2D")), "?");  // no byte stands for it
}

}  // namespace
}  // namespace toolkit_test
