#pragma once
// The operator messages: a modal message box with one "OK" button, titled "Error", "WARNING"
// or "INFORMATION" with its picture, that returns when the operator closes it. The Msg forms
// centre the box on a control; the Show forms, which every caller uses, on the screen.
// Called on another thread the box is shown on the main thread; without a window system the
// message goes to standard error.

#include <cstdint>
#include <string_view>

namespace toolkit {
class Control;
}

void ShowErrorMessage(std::string_view text);
void ShowWarningMessage(std::string_view text);
void ShowInformationMessage(std::string_view text);

// A box with a title of its own and a style of TFM_MsgBox (its picture: kMsgBox...Picture).
void ShowTitledMessage(std::string_view title, uint32_t style, std::string_view text);

void MsgBoxError(toolkit::Control* owner, std::string_view text);
void MsgBoxWarning(toolkit::Control* owner, std::string_view text);
void MsgBoxInformation(toolkit::Control* owner, std::string_view text);
