/*
 * Routes each operator message through one replaceable presenter and writes it out when none is
 * installed or the presenter declines. The Show forms for the three kinds call the Msg forms with
 * a null owner; these add title and picture and end in ShowMessage. The presenter is shared
 * without a lock.
 */
#include "device/MessageFunctions.h"

#include "device/MsgBoxStyles.h"
#include "platform/DebugOutput.h"

namespace {

// Built on first use, so a presenter set during another file's static initialisation is kept.
MessagePresenter& Presenter() {
  static MessagePresenter presenter;
  return presenter;
}

void ShowMessage(toolkit::Control* owner, std::string_view title, uint32_t style, std::string_view text) {
  // Calling an empty std::function throws, so it is tested first.
  if (Presenter() && Presenter()(owner, title, style, text)) return;
  platform::WriteUnattendedMessage(title, text);
}

}  // namespace

void SetMessagePresenter(MessagePresenter presenter) { Presenter() = std::move(presenter); }

void ShowTitledMessage(std::string_view title, uint32_t style, std::string_view text) {
  ShowMessage(nullptr, title, style, text);
}

void MsgBoxError(toolkit::Control* owner, std::string_view text) {
  ShowMessage(owner, "Error", kMsgBoxErrorPicture, text);
}

void MsgBoxWarning(toolkit::Control* owner, std::string_view text) {
  ShowMessage(owner, "WARNING", kMsgBoxWarningPicture, text);
}

void MsgBoxInformation(toolkit::Control* owner, std::string_view text) {
  ShowMessage(owner, "INFORMATION", kMsgBoxInformationPicture, text);
}

void ShowErrorMessage(std::string_view text) { MsgBoxError(nullptr, text); }
void ShowWarningMessage(std::string_view text) { MsgBoxWarning(nullptr, text); }
void ShowInformationMessage(std::string_view text) { MsgBoxInformation(nullptr, text); }

void ShowOperatorMessage(const OperatorMessage& message) {
  switch (message.kind) {
    case OperatorMessage::Kind::Warning: return ShowWarningMessage(message.text);
    case OperatorMessage::Kind::Information: return ShowInformationMessage(message.text);
    // Error shares the path after the switch with any value outside the enumeration.
    case OperatorMessage::Kind::Error: break;
  }
  ShowErrorMessage(message.text);
}
