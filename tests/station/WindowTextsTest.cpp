// The station's windows show their texts whole and legible in the room their layouts give them,
// in the station's own font: the barcode entry's mode list and PSID column, a passed port's
// status lines, the start of a long RDT fail, the all-flash-id dialog's CE labels beside their
// lines, the PSID panel's labels and edits, and the flash map's close button.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "devinfo/TFM_DisplayAllFlashID.h"
#include "engine/RdtResultBlock.h"
#include "engine/WorkerResultText.h"
#include "station/TFM_Barcode.h"
#include "station/TMainForm.h"
#include "tests/support/MainFormTest.h"
#include "toolkit/Color.h"

// After the bench's headers: Qt's keyword macros would change their names.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOptionComboBox>
#include <QTextBlock>
#include <QTreeWidget>

namespace {

using toolkit::ContrastRatio;
using toolkit::kLegibleContrast;

class WindowTextsTest : public test_support::MainFormTest {};

TEST_F(WindowTextsTest, TheBarcodeEntryShowsItsWholeModeAndAWholePsid) {
  WriteFile("System.ini", "[OPTION]\r\nShowSupportPSID=1\r\n");
  CreateForms();
  FM_Barcode->GetDeviceList(0x1);
  FM_Barcode->Show();
  auto& box = static_cast<QComboBox&>(FM_Barcode->ComboBox_ChangeOption.Widget());
  ASSERT_EQ(FM_Barcode->ComboBox_ChangeOption.Item(0), "Input [Serial Number]/[PSID]");
  // initFrom copies the box's rectangle, font metrics and state into the option; subControlRect
  // needs that rectangle to work out the part left for text beside the arrow.
  QStyleOptionComboBox option;
  option.initFrom(&box);
  const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
  // The text is measured in the box's own font, so a change of font or of layout width can each
  // make this fail.
  EXPECT_LE(box.fontMetrics().horizontalAdvance(box.itemText(0)), field.width());

  toolkit::ListView& list = FM_Barcode->ListView_Barcode;
  ASSERT_EQ(list.ColumnCaption(2), "PSID");
  auto& tree = static_cast<QTreeWidget&>(list.Widget());
  // A cell's text stands inside a margin on either side.
  const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
  // The sample is 32 characters long, and both margins come off the column's width before the
  // comparison.
  EXPECT_LE(tree.fontMetrics().horizontalAdvance(QLatin1String("PSID0123456789ABCDEF0123456789AB")), list.ColumnWidth(2) - 2 * margin);
}

TEST_F(WindowTextsTest, APassedPortsStatusLinesFitItsLabel) {
  TMainForm& form = CreateForms();
  toolkit::Label& status = form.Find<toolkit::Label>("LB_DeviceStatus1");
  auto& label = static_cast<QLabel&>(status.Widget());
  // The shortest numbers and long ones: 65535 is the largest value a uint16_t holds, so the second
  // pair gives four and five digits.
  for (auto [bad, spare] : {std::pair{0, 0}, {4095, 65535}}) {
    status.SetCaption(MainFlowPassText("Q0100B16", static_cast<uint16_t>(bad), static_cast<uint16_t>(spare)));
    // heightForWidth gives the height the text needs at the label's present width, so a line that
    // wraps once more than the layout allows for shows up here.
    EXPECT_LE(label.heightForWidth(status.Width()), status.Height()) << status.Caption();
  }
}

TEST_F(WindowTextsTest, TheRdtResultLineShowsTheStartOfALongFail) {
  TMainForm& form = CreateForms();
  auto block = std::make_unique<RdtResultBlock>();
  // 0xC0F2 has seven bits set: 1, 4 to 7, 14 and 15.
  block->FailFlags = 0xC0F2;  // every reason
  form.rdtPage.ShowRDTPassFail(*block);
  auto& line = static_cast<QLineEdit&>(form.rdtPage.Edit_RDTResult.Widget());
  // The text has to be wider than the edit: one that fits would be seen whole wherever the caret
  // stood, and the caret check below would prove nothing.
  ASSERT_GT(line.fontMetrics().horizontalAdvance(line.text()), line.width());
  ASSERT_TRUE(line.text().startsWith(QLatin1String("RDT Fail:Flash TimeOut,")));
  // The edit shows its text from the caret on.
  EXPECT_EQ(line.cursorPosition(), 0);
}

TEST_F(WindowTextsTest, EachCeLabelOfAllFlashIdsStandsBesideItsLine) {
  CreateForms();
  // Four lines in each memo, because the loop below looks up text blocks 0 to 3, one for each CE
  // label.
  for (toolkit::Memo* memo : FM_DisplayAllFlashID->Memo_Channel) {
    memo->SetText("2C, C4, 08, 32, A6, 00\r\nFF, FF, FF, FF, FF, FF\r\nFF, FF, FF, FF, FF, FF\r\nFF, FF, FF, FF, FF, FF\r\n");
  }
  // Shown before anything is measured, since Qt settles the layout of a window when it is shown.
  FM_DisplayAllFlashID->Show();
  QWidget& window = FM_DisplayAllFlashID->Widget();
  auto& memo = static_cast<QPlainTextEdit&>(FM_DisplayAllFlashID->Memo_Channel[0]->Widget());
  for (int ce = 0; ce < 4; ++ce) {
    toolkit::Label& label = FM_DisplayAllFlashID->Find<toolkit::Label>("Label_CE%d", ce);
    ASSERT_EQ(label.Caption(), "CE " + std::to_string(ce));
    const int lineHeight = label.Widget().fontMetrics().height();
    // Half a text height below the label's top is the middle of its caption if that starts at the
    // top, however tall the label is.
    const int labelMiddle = label.Widget().mapTo(&window, QPoint(0, lineHeight / 2)).y();
    const QRect line = memo.cursorRect(QTextCursor(memo.document()->findBlockByNumber(ce)));
    // cursorRect answers in the viewport's coordinates, so the mapping starts from the viewport;
    // label and line are then compared in the window's coordinates.
    const int lineMiddle = memo.viewport()->mapTo(&window, line.center()).y();
    // A quarter of a line is allowed: with a text height of 16 pixels, 4 pixels pass, while a
    // label one line off is far outside.
    EXPECT_LE(std::abs(labelMiddle - lineMiddle), lineHeight / 4) << label.Caption();
  }
}

TEST_F(WindowTextsTest, ThePsidPanelsLabelsReadWhenDisabledAndItsEditsLookEnabledWhenTicked) {
  TMainForm& form = CreateForms();
  ShowMainForm();
  PsidPanel& panel = form.psidPanel;
  panel.BTN_SetPSIDClick(panel.BTN_SetPSID);
  const QColor back = panel.PL_PsidSet.Widget().palette().color(QPalette::Window);
  // The labels are checked before the box is ticked; the assertion that they are disabled makes
  // the Disabled colours the ones that count.
  for (toolkit::Label* label : {&panel.LB_PsidSet, &panel.LB_PsidSet2, &panel.LB_MsidSet, &panel.LB_MsidSet2}) {
    ASSERT_FALSE(label->Widget().isEnabled());
    EXPECT_GE(ContrastRatio(label->Widget().palette().color(QPalette::Disabled, QPalette::WindowText), back), kLegibleContrast)
        << label->Name();
  }
  panel.CB_PsidSet.SetChecked(true);
  const QPalette desktop = QApplication::palette();
  for (toolkit::Edit* edit : {&panel.EDT_PsidSet, &panel.EDT_MsidSet}) {
    ASSERT_TRUE(edit->Widget().isEnabled());
    // The edit's background has to equal the application's own, so a grey left over from the
    // disabled state fails.
    EXPECT_EQ(edit->Widget().palette().color(QPalette::Active, QPalette::Base), desktop.color(QPalette::Base))
        << edit->Name();
  }
}

TEST_F(WindowTextsTest, TheFlashMapsCloseButtonReadsOnItsTitleBar) {
  TMainForm& form = CreateForms();
  const QPalette palette = form.flashMapPanel.BTN_FlashMapClose.Widget().palette();
  // Without a colour group named, the palette answers for the state the button was in when it was
  // copied.
  EXPECT_GE(ContrastRatio(palette.color(QPalette::ButtonText), palette.color(QPalette::Button)), kLegibleContrast);
}

}  // namespace
