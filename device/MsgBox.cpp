/*
 * Sizes and fills a message box from its text and style, then reports which button closed it.
 * ShowMsgBox lays out panel, buttons and picture first, then either answers by itself when
 * unattended or runs the box modally. The click handlers store their code in result and close the
 * form, and ShowMsgBox returns that field afterwards.
 */
#include "device/MsgBox.h"

#include <algorithm>

#include "platform/DebugOutput.h"
#include "toolkit/Application.h"

TFM_MsgBox::TFM_MsgBox()
    : Form("TFM_MsgBox"),
      Panel1(Find<toolkit::Panel>("Panel1")),
      Panel2(Find<toolkit::Panel>("Panel2")),
      LB_Msg(Find<toolkit::Label>("LB_Msg")),
      Panel3(Find<toolkit::Panel>("Panel3")),
      IMG_Icon(Find<toolkit::Picture>("IMG_Icon")),
      IMG_Error(Find<toolkit::Picture>("IMG_Error")),
      IMG_Warnning(Find<toolkit::Picture>("IMG_Warnning")),
      IMG_Information(Find<toolkit::Picture>("IMG_Information")),
      IMG_Question(Find<toolkit::Picture>("IMG_Question")),
      BTN_OK(Find<toolkit::Button>("BTN_OK")),
      BTN_NO(Find<toolkit::Button>("BTN_NO")),
      BTN_CANCEL(Find<toolkit::Button>("BTN_CANCEL")),
      TM_SetFoucs(Find<toolkit::Timer>("TM_SetFoucs")) {
  BTN_OK.OnClick = [this](toolkit::Component& sender) { BTN_OKClick(sender); };
  BTN_NO.OnClick = [this](toolkit::Component& sender) { BTN_NOClick(sender); };
  BTN_CANCEL.OnClick = [this](toolkit::Component& sender) { BTN_CANCELClick(sender); };
  TM_SetFoucs.OnTimer = [this](toolkit::Component& sender) { TM_SetFoucsTimer(sender); };
}

uint32_t TFM_MsgBox::ShowMsgBox(toolkit::Control* owner, std::string_view caption, uint32_t style, std::string_view text) {
  const int length = static_cast<int>(text.size());
  // Counts one line per 75 bytes of text: 160 bytes give 2, so the panel is at least (2 + 1) * 24
  // = 72 high.
  const int lines = length / 75;
  // Eight units a byte, held between 330 and 600, plus 50: 20 bytes give 380, 50 bytes 450, 100
  // bytes 650.
  const int width = std::clamp(8 * length, 330, 600) + 50;
  const int panelHeight = std::max(Panel1.Height(), (lines + 1) * 24);
  Panel1.SetHeight(panelHeight);
  LB_Msg.SetHeight(panelHeight - 4);
  const int height = panelHeight + 80;
  if (owner != nullptr) {
    SetPosition(toolkit::FormPosition::Designed);
    // Half the difference of the sizes centres the box; when the box is larger than its owner the
    // offset is negative and it overhangs both sides equally.
    SetBounds(owner->ScreenLeft() + (owner->Width() - width) / 2, owner->ScreenTop() + (owner->Height() - height) / 2,
              width, height);
  } else {
    SetPosition(toolkit::FormPosition::ScreenCenter);
    SetBounds(Left(), Top(), width, height);
  }
  for (toolkit::Button* button : {&BTN_OK, &BTN_NO, &BTN_CANCEL}) button->SetTop(panelHeight + 27);

  // A close by the frame runs no click handler, so this value is what it returns.
  result = kMsgBoxCancel;
  // All three are hidden first, since place only shows the buttons of the chosen style and
  // DefaultButton goes by what is visible.
  BTN_OK.Hide();
  BTN_NO.Hide();
  BTN_CANCEL.Hide();
  auto place = [](toolkit::Button& button, const char* caption, int left) {
    button.SetCaption(caption);
    button.SetLeft(left);
    button.Show();
  };
  // Buttons are set from the right edge in steps of 100: at width 380, YES, NO and CANCEL start at
  // 80, 180 and 280.
  switch (style & 7) {
    case kMsgBoxOkCancel:
      place(BTN_OK, "OK", width - 200);
      place(BTN_CANCEL, "CANCEL", width - 100);
      break;
    case kMsgBoxYesNoCancel:
      place(BTN_OK, "YES", width - 300);
      place(BTN_NO, "NO", width - 200);
      place(BTN_CANCEL, "CANCEL", width - 100);
      break;
    case kMsgBoxYesNo:
      place(BTN_OK, "YES", width - 200);
      place(BTN_NO, "NO", width - 100);
      break;
    default:
      place(BTN_OK, "OK", width - 100);
      break;
  }
  IMG_Icon.SetVisible((style & kMsgBoxNoPicture) == 0);
  // A picture is copied even under kMsgBoxNoPicture; IMG_Icon is merely hidden then.
  switch (style & 0xF0) {
    case kMsgBoxErrorPicture:
      IMG_Icon.CopyPicture(IMG_Error);
      break;
    case kMsgBoxQuestionPicture:
      IMG_Icon.CopyPicture(IMG_Question);
      break;
    case kMsgBoxInformationPicture:
      IMG_Icon.CopyPicture(IMG_Information);
      break;
    default:
      IMG_Icon.CopyPicture(IMG_Warnning);
      break;
  }
  if (toolkit::Application::Instance().Unattended()) {
    platform::WriteUnattendedMessage(caption, text);
    DefaultButton().Click();
    return result;
  }
  SetCaption(std::string(caption));
  LB_Msg.SetCaption(std::string(text));
  // Started before ShowModal, which returns only once the box is closed.
  TM_SetFoucs.SetEnabled(true);
  ShowModal();
  return result;
}

toolkit::Button& TFM_MsgBox::DefaultButton() {
  // A YES and NO box therefore answers 7 when unattended, and a lone OK answers 1.
  for (toolkit::Button* button : {&BTN_CANCEL, &BTN_NO}) {
    if (button->Visible()) return *button;
  }
  return BTN_OK;
}

void TFM_MsgBox::BTN_OKClick(toolkit::Component&) {
  result = kMsgBoxOk;
  Close();
}

void TFM_MsgBox::BTN_NOClick(toolkit::Component&) {
  result = kMsgBoxNo;
  Close();
}

void TFM_MsgBox::BTN_CANCELClick(toolkit::Component&) {
  result = kMsgBoxCancel;
  Close();
}

void TFM_MsgBox::TM_SetFoucsTimer(toolkit::Component&) {
  // One tick is enough; a running timer would keep pulling the focus back from a button the
  // operator moved to.
  TM_SetFoucs.SetEnabled(false);
  DefaultButton().SetFocus();
}
