#include "devinfo/RdtReadError.h"

#include "platform/Format.h"

std::string RdtReadErrorText(uint8_t code) {
  switch (code) {
    case 1: return "Seed Table Error";
    case 2: return "Cannot Find RDT Block";
    case 3: return "Read RDT Result Vendor Command Fail";
    case 4: return "Read Ram Fail in Step1";
    case 5: return "Read Ram Fail in Step2";
    case 6: return "Read Ram Fail in Step3";
    case 7: return "Read Ram Fail in Step4";
    default: return platform::Format("(0x%.2X) : Unknown Fail", code);
  }
}

void ShowRdtReadFailure(toolkit::Edit& resultField, const std::string& text) {
  resultField.SetFontColor(toolkit::colors::Red);
  resultField.SetText(text);
}

void ShowRDTReadError(toolkit::Edit& resultField, uint8_t code) {
  ShowRdtReadFailure(resultField, RdtReadErrorText(code));
}
