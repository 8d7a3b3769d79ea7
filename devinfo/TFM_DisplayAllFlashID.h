#pragma once
// The flash ids of all four CEs of every channel at once, one memo a channel with a line per CE;
// filled and shown modally by the device-information dialog.

#include <array>

#include "toolkit/Buttons.h"
#include "toolkit/Form.h"
#include "toolkit/TextControls.h"

class TFM_DisplayAllFlashID : public toolkit::Form {
 public:
  TFM_DisplayAllFlashID();

  toolkit::Button& Button_Close{Find<toolkit::Button>("Button_Close")};
  // Memo_Channel0 to Memo_Channel3.
  std::array<toolkit::Memo*, 4> Memo_Channel;

  void Button_CloseClick(toolkit::Component& Sender);
};

inline TFM_DisplayAllFlashID* FM_DisplayAllFlashID = nullptr;
