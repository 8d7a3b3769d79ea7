// The message box: its size, buttons, picture, focus and results, and the message functions.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QScreen>
#include <string>
#include <utility>
#include <vector>

#include "device/MessageBoxes.h"
#include "device/MessageFunctions.h"
#include "device/MsgBox.h"
#include "platform/Thread.h"
#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/Application.h"
#include "toolkit/ModalAnswers.h"

namespace {

using toolkit::ModalAnswers;
using toolkit::ModalTarget;

// Queues an answer in ModalAnswers, then opens the real message box modally; while ShowMsgBox is
// still running, the answer looks at the box and presses a button, and the value that comes back
// is checked. The order matters: the answer has to be queued before the box opens, because nothing
// after the call runs until the box is answered. Show wraps this path for a box that the test can
// inspect by reference. Tests of the keyboard, the message functions and the worker thread queue
// their answers themselves, and the unattended test queues none.
class MsgBoxTest : public test_support::ToolkitTest {
 protected:
  // Shows a box, looks at it through the seam, presses the button and returns the result.
  uint32_t Show(uint32_t style, const std::string& text, const std::function<void(TFM_MsgBox&)>& look,
                const std::string& press = "BTN_OK", toolkit::Control* owner = nullptr) {
    TFM_MsgBox box;
    ModalAnswers answers;
    // The wait of 50 leaves time for the focus timer to fire before the look; without it a test
    // could find no active control and the timer still enabled.
    auto& answer = answers.Next().Wait(50).Inspect([&](ModalTarget&) { look(box); });
    // An empty name closes the box without a button, which ResultsFollowTheButtonPressed uses for
    // the frame's close box.
    if (press.empty()) {
      answer.Close();
    } else {
      answer.Press(press);
    }
    // The look runs inside this call, so what it captures by reference from the test is still
    // alive.
    return box.ShowMsgBox(owner, "Title", style, text);
  }
};

TEST_F(MsgBoxTest, SizeFollowsTheTextLength) {
  // The widths fit 8 per character plus 50, held between 380 and 650: 41 characters give 378 and
  // so 380, 42 give 386, 75 give 650. The panel heights fit 24 for each full 75 characters plus 24
  // more, with a minimum of 64: 149 characters stay at 64, 150 give 3 * 24 = 72 and 300 give 5 *
  // 24 = 120.
  struct Case {
    size_t length;
    int width, panelHeight;
  } cases[] = {
      {0, 380, 64},    {10, 380, 64},  {41, 380, 64},  {42, 386, 64},   {74, 642, 64},
      {75, 650, 64},   {149, 650, 64}, {150, 650, 72}, {200, 650, 72},  {300, 650, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Show(0, std::string(c.length, 'x'), [&](TFM_MsgBox& box) {
      EXPECT_EQ(box.Width(), c.width);
      EXPECT_EQ(box.Panel1.Height(), c.panelHeight);
      EXPECT_EQ(box.LB_Msg.Height(), c.panelHeight - 4);
      // The rest of the form hangs on the panel height: a panel of 64 gives a label of 60, a form
      // of 144 and a button top of 91. The centring test relies on that 144.
      EXPECT_EQ(box.Height(), c.panelHeight + 80);
      EXPECT_EQ(box.Panel1.Width(), c.width);
      EXPECT_EQ(box.BTN_OK.Top(), c.panelHeight + 27);
    });
  }
}

TEST_F(MsgBoxTest, ButtonsFollowTheLowThreeBitsOfTheStyle) {
  struct Shown {
    const char* name;
    const char* caption;
    int fromRight;  // left = width - fromRight
  };
  // Bits above the low three must not change the buttons: 0x13 acts as 3 and 0x24 as 4. The values
  // 2, 5 and 7 fall back to a single OK. YES is BTN_OK with another caption, and the focus goes to
  // the rightmost visible button.
  struct Case {
    uint32_t style;
    std::vector<Shown> buttons;
    const char* focus;
  } cases[] = {
      {0x00, {{"BTN_OK", "OK", 100}}, "BTN_OK"},
      {0x01, {{"BTN_OK", "OK", 200}, {"BTN_CANCEL", "CANCEL", 100}}, "BTN_CANCEL"},
      {0x02, {{"BTN_OK", "OK", 100}}, "BTN_OK"},
      {0x13, {{"BTN_OK", "YES", 300}, {"BTN_NO", "NO", 200}, {"BTN_CANCEL", "CANCEL", 100}}, "BTN_CANCEL"},
      {0x24, {{"BTN_OK", "YES", 200}, {"BTN_NO", "NO", 100}}, "BTN_NO"},
      {0x45, {{"BTN_OK", "OK", 100}}, "BTN_OK"},
      {0x07, {{"BTN_OK", "OK", 100}}, "BTN_OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Show(c.style, "Load Bin File Fail", [&](TFM_MsgBox& box) {
      std::vector<std::string> visible;
      for (toolkit::Button* button : {&box.BTN_OK, &box.BTN_NO, &box.BTN_CANCEL}) {
        if (button->Visible()) visible.push_back(button->Name());
      }
      // A failed ASSERT leaves just this lambda, not the test, so the queued press still closes
      // the box. The count catches a visible button that the row doesn't list.
      ASSERT_EQ(visible.size(), c.buttons.size());
      for (const Shown& shown : c.buttons) {
        auto& button = box.Find<toolkit::Button>(shown.name);
        EXPECT_TRUE(button.Visible()) << shown.name;
        EXPECT_EQ(button.Caption(), shown.caption);
        EXPECT_EQ(button.Left(), box.Width() - shown.fromRight);
        EXPECT_EQ(button.Width(), 80);
        EXPECT_EQ(button.Height(), 29);
      }
      ASSERT_NE(box.ActiveControl(), nullptr);
      EXPECT_EQ(box.ActiveControl()->Name(), c.focus);
      EXPECT_FALSE(box.TM_SetFoucs.Enabled());
    });
  }
}

TEST_F(MsgBoxTest, PictureFollowsTheHighFourBitsOfTheStyleUnlessTheStyleAsksForNone) {
  // The picture comes from bits 4 to 7: 0x14 gives 1, the error picture, while 0, 5 and 15 fall
  // back to the warning. The last row shows that the no-picture flag wins over a picture named in
  // the same style.
  struct Case {
    uint32_t style;
    const char* picture;  // empty: none shown
  } cases[] = {{0x10, "error"},   {0x20, "question"}, {0x30, "warning"}, {0x40, "information"},
               {0x00, "warning"}, {0x50, "warning"},  {0xF1, "warning"}, {0x14, "error"},
               {kMsgBoxNoPicture, ""},     {kMsgBoxNoPicture | kMsgBoxInformationPicture | kMsgBoxOkCancel, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Show(c.style, "text", [&](TFM_MsgBox& box) {
      EXPECT_EQ(box.IMG_Icon.Visible() ? box.IMG_Icon.PictureName() : std::string(), c.picture);
      EXPECT_FALSE(box.IMG_Error.Visible());
    });
  }
}

TEST_F(MsgBoxTest, ResultsFollowTheButtonPressed) {
  // YES returns 1 just as OK does, since both are BTN_OK. Closing by the frame returns 2 even for
  // style 0x00, which has no Cancel button, so a caller can get 2 from a box that offers OK alone.
  struct Case {
    uint32_t style;
    const char* press;  // empty: the frame's close box
    uint32_t result;
  } cases[] = {
      {0x00, "BTN_OK", 1},     {0x04, "BTN_OK", 1}, {0x04, "BTN_NO", 7},    {0x03, "BTN_CANCEL", 2},
      {0x01, "BTN_CANCEL", 2}, {0x03, "", 2},       {0x00, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " " + c.press);
    EXPECT_EQ(Show(c.style, "Password is not correct", [](TFM_MsgBox&) {}, c.press), c.result);
  }
}

// The keyboard answers the box once the focus timer has given the focus: Return and the keypad's
// Enter press the button that has it.
TEST_F(MsgBoxTest, ReturnAndKeypadEnterPressTheFocusedButton) {
  const struct {
    uint32_t style;
    uint32_t result;
  } cases[] = {{kMsgBoxErrorPicture, kMsgBoxOk}, {kMsgBoxOkCancel, kMsgBoxCancel}, {kMsgBoxYesNo, kMsgBoxNo}};
  const std::pair<Qt::Key, Qt::KeyboardModifier> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                            {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& [key, modifiers] : keys) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "key " << key << ", style " << c.style);
      TFM_MsgBox box;
      ModalAnswers answers;
      // No press is queued here, so the key event itself has to end the box.
      answers.Next().Wait(50).Inspect([&](ModalTarget&) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QStringLiteral("\r"));
        // sendEvent delivers at once and doesn't take ownership, so the event may live on the
        // stack. The focus widget exists here because of the wait before the look.
        QApplication::sendEvent(box.Widget().focusWidget(), &press);
      });
      EXPECT_EQ(box.ShowMsgBox(nullptr, "Fail", c.style, "Password is not correct"), c.result);
    }
  }
}

// Without a display nobody can press a button: the box answers with the button that has the
// focus, and its title and text go to standard error.
TEST_F(MsgBoxTest, UnattendedTheDefaultButtonAnswers) {
  const struct {
    uint32_t style;
    uint32_t result;
  } cases[] = {
      {kMsgBoxErrorPicture, kMsgBoxOk},
      {kMsgBoxOkCancel, kMsgBoxCancel},
      {kMsgBoxYesNoCancel | kMsgBoxQuestionPicture, kMsgBoxCancel},
      {kMsgBoxYesNo, kMsgBoxNo},
  };
  // Declared outside the loop so that it covers each row; with no answer queued, ShowMsgBox has to
  // return by itself.
  test_support::UnattendedApplication unattended;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    TFM_MsgBox box;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(box.ShowMsgBox(nullptr, "Title", c.style, "A text"), c.result);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Title: A text\n");
    EXPECT_FALSE(box.Visible());
  }
}

TEST_F(MsgBoxTest, CentredOnTheOwnerOrTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  Show(0, "x", [&](TFM_MsgBox& box) {
    EXPECT_EQ(box.Left(), screen.left() + (screen.width() - 380) / 2);
    EXPECT_EQ(box.Top(), screen.top() + (screen.height() - 144) / 2);
  });
  TFM_MsgBox owner;
  // The owner is never shown; its bounds are enough. The box of 380 by 144 lands at 100 + 210 =
  // 310 and 50 + 228 = 278.
  owner.SetBounds(100, 50, 800, 600);
  Show(0, "x", [&](TFM_MsgBox& box) {
    EXPECT_EQ(box.Left(), 100 + (800 - 380) / 2);
    EXPECT_EQ(box.Top(), 50 + (600 - 144) / 2);
  }, "BTN_OK", &owner);
}

TEST_F(MsgBoxTest, MessageFunctionsShowTheirTitleAndPictureWithOneOkButton) {
  struct Case {
    void (*show)(std::string_view);
    const char* title;
    const char* picture;
  } cases[] = {
      {&ShowErrorMessage, "Error", "error"},
      {&ShowWarningMessage, "WARNING", "warning"},
      {&ShowInformationMessage, "INFORMATION", "information"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ModalAnswers answers;
    answers.Next().Inspect([&](ModalTarget& target) {
      // The message function creates its own box, so the look has to reach it through the target.
      auto& box = static_cast<TFM_MsgBox&>(*target.AsForm());
      EXPECT_EQ(box.IMG_Icon.PictureName(), c.picture);
      EXPECT_FALSE(box.BTN_NO.Visible());
      EXPECT_FALSE(box.BTN_CANCEL.Visible());
    }).Press("BTN_OK");
    c.show("Cannot Open \r\nFirmware/MPISP5813.bin");
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].name, "TFM_MsgBox");
    EXPECT_EQ(answers.Shown()[0].caption, c.title);
    EXPECT_EQ(answers.Shown()[0].text, "Cannot Open \r\nFirmware/MPISP5813.bin");
  }
}

// A message handed over as a value is shown in the box of its kind; before the station's boxes
// are installed it is written out and no box opens.
TEST_F(MsgBoxTest, AnOperatorMessageIsShownInTheBoxOfItsKindOrWrittenOutWithoutTheBoxes) {
  const std::pair<OperatorMessage::Kind, const char*> kinds[] = {{OperatorMessage::Kind::Error, "Error"},
                                                                 {OperatorMessage::Kind::Warning, "WARNING"},
                                                                 {OperatorMessage::Kind::Information, "INFORMATION"}};
  for (const auto& [kind, title] : kinds) {
    ModalAnswers answers;
    answers.Next().Press("BTN_OK");
    ShowOperatorMessage({kind, "Cannot Open Tables/Retry.bin"});
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].caption, title);
    EXPECT_EQ(answers.Shown()[0].text, "Cannot Open Tables/Retry.bin");
  }
  // The destructor puts the boxes back however the test ends, so the empty presenter set below
  // can't leak into later tests.
  struct BoxesAgain {
    ~BoxesAgain() { UseMessageBoxes(); }
  } boxesAgain;
  SetMessagePresenter({});
  testing::internal::CaptureStderr();
  ShowOperatorMessage(WarningMessage("Cannot open Log File/20240101.txt"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Cannot open Log File/20240101.txt\n");
}

TEST_F(MsgBoxTest, AMessageFromAnotherThreadIsShownOnTheMainThread) {
  ModalAnswers answers;
  answers.Next().Press("BTN_OK");
  platform::Thread worker([] { ShowWarningMessage("from a worker"); });
  // The box opens on the main thread, so this thread has to keep processing messages until the
  // worker has finished; a plain wait would leave the box unopened.
  worker.Resume();
  while (!worker.Finished()) toolkit::Application::Instance().ProcessMessages();
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].text, "from a worker");
}

}  // namespace
