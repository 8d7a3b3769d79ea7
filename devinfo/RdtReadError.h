#pragma once
// The texts of the pretest library's RDT error codes (status byte 1 of a failed RDT report
// check, and byte 1 of a port's RDT read status).

#include <cstdint>
#include <string>

#include "toolkit/TextControls.h"

std::string RdtReadErrorText(uint8_t code);

// Shows a failure of an RDT read in the result field, in red.
void ShowRdtReadFailure(toolkit::Edit& resultField, const std::string& text);

// Shows the code's text in the result field, in red.
void ShowRDTReadError(toolkit::Edit& resultField, uint8_t code);
