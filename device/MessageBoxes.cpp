/*
 * Shows each operator message in a box of its own, run through Synchronize, and declines it while
 * no application exists to host one.
 */
#include "device/MessageBoxes.h"

#include "device/MessageFunctions.h"
#include "device/MsgBox.h"
#include "toolkit/Application.h"

void UseMessageBoxes() {
  SetMessagePresenter([](toolkit::Control* owner, std::string_view title, uint32_t style, std::string_view text) {
    if (!toolkit::Application::Exists()) return false;
    toolkit::Application::Instance().Synchronize([&] {
      TFM_MsgBox box;
      box.ShowMsgBox(owner, title, style, text);
    });
    return true;
  });
}
