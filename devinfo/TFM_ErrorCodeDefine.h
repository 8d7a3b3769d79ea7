#pragma once
// The error-code reference window: a picture that explains the two shapes of a port's compact
// failure text, and on request the list of all 256 values of one code (step codes, sub error
// codes or library calls) with the short text of each value that has one. Created once at
// start-up and shown modally from the main menu; it reads no run data.

#include "toolkit/Buttons.h"
#include "toolkit/Form.h"
#include "toolkit/Indicators.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

inline constexpr int kErrorCodeValues = 256;

class TFM_ErrorCodeDefine : public toolkit::Form {
 public:
  TFM_ErrorCodeDefine();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  COMPONENT(Label, Label_ErrorCodeExample);
  COMPONENT(Picture, Image_ErrorCodeDefine);
  COMPONENT(Label, Label_ErrorCodeClass);
  COMPONENT(Edit, Edit_ErrorCodeClass);
  COMPONENT(ListView, ListView_ErrorCodeDefine);
  COMPONENT(Button, Button_ShowMajorErrorCode);
  COMPONENT(Button, Button_ShowSubErrorCode);
  COMPONENT(Button, Button_ShowDLLAPI);
#undef COMPONENT

  // Empties the list and the class name.
  void ErrorCodeDefineFormUIClear();
  // Each rebuilds the list: a row "0x%.2X" per value 00h to FFh, with the value's list text.
  void Button_ShowMajorErrorCodeClick(toolkit::Component& Sender);
  void Button_ShowSubErrorCodeClick(toolkit::Component& Sender);
  void Button_ShowDLLAPIClick(toolkit::Component& Sender);

 private:
  // listText: the value's text, empty for none.
  void ShowCodeList(const char* className, const char* (*listText)(uint8_t value));
};

inline TFM_ErrorCodeDefine* FM_ErrorCodeDefine = nullptr;
