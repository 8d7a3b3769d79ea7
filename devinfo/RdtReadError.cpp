/*
 * Looks up the text of an RDT error code in a switch built from the shared code list and puts it,
 * or another failure text, into a result field in red.
 */
#include "devinfo/RdtReadError.h"

#include "devinfo/RdtErrorCodeTexts.h"
#include "platform/Format.h"

std::string RdtReadErrorText(uint8_t code) {
  switch (code) {
#define RDT_ERROR_CASE(value, text) \
  case value: return text;
    // A code listed twice would give two equal case labels and stop the build.
    RDT_ERROR_CODE_TEXTS(RDT_ERROR_CASE)
#undef RDT_ERROR_CASE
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
