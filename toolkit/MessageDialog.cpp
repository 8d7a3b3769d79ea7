/*
 * Builds a fixed-layout modal window around one text and shows it until it is closed. The
 * constructor sizes the window from the length of the text alone, then places picture, label and
 * button inside that size. ShowMessageDialog first asks whether the application is unattended; if
 * so, the text is written out and no window is created.
 */
#include "toolkit/MessageDialog.h"

#include <algorithm>

#include "platform/DebugOutput.h"
#include "toolkit/Application.h"
#include "toolkit/Buttons.h"
#include "toolkit/Form.h"
#include "toolkit/Indicators.h"
#include "toolkit/TextControls.h"

namespace toolkit {

namespace {

class MessageDialog : public Form {
 public:
  MessageDialog(const std::string& title, const std::string& text) : Form("MessageDialog", BuiltInCode{}) {
    SetCaption(title);
    SetBorderStyle(BorderStyle::Dialog);
    SetPosition(FormPosition::ScreenCenter);
    // Reckons 7 pixels a character and 18 a line. 200 characters give 1400, clamped to a width of
    // 560; 1400 / 480 + 1 is 3 lines, so 54 high and a client height of 118.
    const int width = std::clamp(static_cast<int>(text.size()) * 7, 260, 560);
    const int textHeight = (static_cast<int>(text.size()) * 7 / (width - 80) + 1) * 18;
    SetClientWidth(width);
    SetClientHeight(std::max(textHeight, 40) + 64);
    auto& picture = Add<Picture>("IMG_Error");
    picture.SetBounds(12, 12, 40, 40);
    picture.SetStretch(true);
    picture.SetStockPicture("error");
    auto& message = Add<Label>("LB_Message");
    message.SetBounds(64, 12, width - 76, std::max(textHeight, 40));
    message.SetWordWrap(true);
    message.SetCaption(text);
    auto& ok = Add<Button>("BTN_OK");
    ok.SetCaption("OK");
    ok.SetBounds((width - 80) / 2, ClientHeight() - 40, 80, 28);
    ok.SetModalResult(mrOk);
    ok.SetDefault(true);
    ok.SetCancel(true);
  }
};

}  // namespace

void ShowMessageDialog(const std::string& title, const std::string& text) {
  if (Application::Instance().Unattended()) return platform::WriteUnattendedMessage(title, text);
  MessageDialog dialog(title, text);
  dialog.ShowModal();
}


}  // namespace toolkit
