#pragma once
// The operator messages: a modal message box with one "OK" button, titled "Error", "WARNING"
// or "INFORMATION" with its picture, that returns when the operator closes it. The Msg forms
// centre the box on a control; the Show forms, which every caller uses, on the screen.
// The box is the station's message box (device/MessageBoxes.h), which the program installs at
// its start; called on another thread it is shown on the main thread. Until it is installed,
// without a window system, or with nobody to answer it (an offscreen batch run), the message
// goes to standard error.

#include <cstdint>
#include <functional>
#include <string_view>

#include "device/OperatorMessage.h"

namespace toolkit {
class Control;
}

// What shows a message: true when it was shown, false to have it written out instead.
using MessagePresenter =
    std::function<bool(toolkit::Control* owner, std::string_view title, uint32_t style, std::string_view text)>;
// Installed while no message is being shown (at start, before other threads run).
void SetMessagePresenter(MessagePresenter presenter);

// The message in the box of its kind.
void ShowOperatorMessage(const OperatorMessage& message);

void ShowErrorMessage(std::string_view text);
void ShowWarningMessage(std::string_view text);
void ShowInformationMessage(std::string_view text);

// A box with a title of its own and a style of TFM_MsgBox (its picture: kMsgBox...Picture).
void ShowTitledMessage(std::string_view title, uint32_t style, std::string_view text);

void MsgBoxError(toolkit::Control* owner, std::string_view text);
void MsgBoxWarning(toolkit::Control* owner, std::string_view text);
void MsgBoxInformation(toolkit::Control* owner, std::string_view text);
