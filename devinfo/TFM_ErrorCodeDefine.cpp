/*
 * Lists every value of an 8-bit code with its short text. The three buttons share one routine and
 * differ only in the class name and the lookup function they pass to it, so another code list
 * needs just one more such pair.
 */
#include "devinfo/TFM_ErrorCodeDefine.h"

#include "devinfo/DllErrorDescriptions.h"
#include "devinfo/StepErrorTexts.h"
#include "platform/Format.h"
#include "toolkit/Application.h"

TFM_ErrorCodeDefine::TFM_ErrorCodeDefine() : Form("TFM_ErrorCodeDefine") {
  Button_ShowMajorErrorCode.OnClick = [this](toolkit::Component& s) { Button_ShowMajorErrorCodeClick(s); };
  Button_ShowSubErrorCode.OnClick = [this](toolkit::Component& s) { Button_ShowSubErrorCodeClick(s); };
  Button_ShowDLLAPI.OnClick = [this](toolkit::Component& s) { Button_ShowDLLAPIClick(s); };
}

void TFM_ErrorCodeDefine::ErrorCodeDefineFormUIClear() {
  ListView_ErrorCodeDefine.ClearItems();
  Edit_ErrorCodeClass.SetText("");
  // Handles waiting messages now, so that the emptied list can be painted before it is filled
  // again.
  toolkit::Application::Instance().ProcessMessages();
}

void TFM_ErrorCodeDefine::ShowCodeList(const char* className, const char* (*listText)(uint8_t value)) {
  ErrorCodeDefineFormUIClear();
  Edit_ErrorCodeClass.SetText(className);
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256. Values
  // without a text still get a row, so a row's index equals its code.
  for (int value = 0; value < kErrorCodeValues; ++value) {
    ListView_ErrorCodeDefine.AddItem(platform::Format("0x%.2X", value), {listText(static_cast<uint8_t>(value))});
  }
  toolkit::Application::Instance().ProcessMessages();
}

void TFM_ErrorCodeDefine::Button_ShowMajorErrorCodeClick(toolkit::Component&) {
  ShowCodeList("Major Procedure", StepCodeListText);
}

void TFM_ErrorCodeDefine::Button_ShowSubErrorCodeClick(toolkit::Component&) {
  ShowCodeList("Sub Error", SubErrorCodeListText);
}

void TFM_ErrorCodeDefine::Button_ShowDLLAPIClick(toolkit::Component&) { ShowCodeList("DLL API", DllApiCodeListText); }
