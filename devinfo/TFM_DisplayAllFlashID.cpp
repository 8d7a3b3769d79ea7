/*
 * Finds its four memos by name once, so that the caller can fill them by channel index, and closes
 * on its button.
 */
#include "devinfo/TFM_DisplayAllFlashID.h"

TFM_DisplayAllFlashID::TFM_DisplayAllFlashID() : Form("TFM_DisplayAllFlashID") {
  for (size_t channel = 0; channel < Memo_Channel.size(); ++channel) {
    Memo_Channel[channel] = &Find<toolkit::Memo>("Memo_Channel%d", static_cast<int>(channel));
  }
  Button_Close.OnClick = [this](toolkit::Component& sender) { Button_CloseClick(sender); };
}

void TFM_DisplayAllFlashID::Button_CloseClick(toolkit::Component&) { Close(); }
