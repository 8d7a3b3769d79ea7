#pragma once
// The station's message box: a text beside a picture (or none), with up to three buttons chosen
// by a style value, shown modally. A box lives for one message: its creator shows it and then
// destroys it.

#include <cstdint>
#include <string_view>

#include "device/MsgBoxStyles.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/Form.h"
#include "toolkit/Indicators.h"
#include "toolkit/TextControls.h"
#include "toolkit/Timer.h"

class TFM_MsgBox : public toolkit::Form {
 public:
  TFM_MsgBox();

  // Shows the text under the caption and returns the button code: 1 for "OK" or "YES", 7 for
  // "NO", 2 for "CANCEL" or a close by the frame. The box is centred on the owner control, or
  // on the screen without one. Unattended (toolkit::Application::Unattended) the caption and
  // text go to standard error and the default button answers at once.
  virtual uint32_t ShowMsgBox(toolkit::Control* owner, std::string_view caption, uint32_t style, std::string_view text);

  toolkit::Panel& Panel1;
  toolkit::Panel& Panel2;
  toolkit::Label& LB_Msg;
  toolkit::Panel& Panel3;
  toolkit::Picture& IMG_Icon;
  toolkit::Picture& IMG_Error;
  toolkit::Picture& IMG_Warnning;
  toolkit::Picture& IMG_Information;
  toolkit::Picture& IMG_Question;
  toolkit::Button& BTN_OK;
  toolkit::Button& BTN_NO;
  toolkit::Button& BTN_CANCEL;
  toolkit::Timer& TM_SetFoucs;

  void BTN_OKClick(toolkit::Component& sender);
  void BTN_NOClick(toolkit::Component& sender);
  void BTN_CANCELClick(toolkit::Component& sender);
  void TM_SetFoucsTimer(toolkit::Component& sender);

 private:
  // The button that takes the focus, and Enter: the first shown of CANCEL, NO and OK.
  toolkit::Button& DefaultButton();

  uint32_t result = kMsgBoxCancel;
};
