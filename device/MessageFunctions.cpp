#include "device/MessageFunctions.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "device/MsgBox.h"
#include "platform/DebugOutput.h"
#include "toolkit/Application.h"

namespace {

void ShowMessage(toolkit::Control* owner, std::string_view title, uint32_t style, std::string_view text) {
  if (!toolkit::Application::Exists()) {
    const std::string line = std::string(title) + ": " + std::string(text) + "\n";
    platform::OutputDebugString(line);
    std::fputs(line.c_str(), stderr);
    return;
  }
  toolkit::Application::Instance().Synchronize([&] {
    TFM_MsgBox box;
    box.ShowMsgBox(owner, title, style, text);
  });
}

}  // namespace

void ShowTitledMessage(std::string_view title, uint32_t style, std::string_view text) {
  ShowMessage(nullptr, title, style, text);
}

void MsgBoxError(toolkit::Control* owner, std::string_view text) { ShowMessage(owner, "Error", kMsgBoxErrorPicture, text); }

void MsgBoxWarning(toolkit::Control* owner, std::string_view text) {
  ShowMessage(owner, "WARNING", kMsgBoxWarningPicture, text);
}

void MsgBoxInformation(toolkit::Control* owner, std::string_view text) {
  ShowMessage(owner, "INFORMATION", kMsgBoxInformationPicture, text);
}

void ShowErrorMessage(std::string_view text) { MsgBoxError(nullptr, text); }
void ShowWarningMessage(std::string_view text) { MsgBoxWarning(nullptr, text); }
void ShowInformationMessage(std::string_view text) { MsgBoxInformation(nullptr, text); }
