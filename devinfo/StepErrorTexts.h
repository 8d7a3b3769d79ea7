#pragma once
// The texts of a port's step code (which production step failed) and sub error code (what went
// wrong inside it): the lines of the fail report and the short texts of the error-code reference
// lists. Codes are 8-bit values, 0 none, shown as two upper-case hexadecimal digits.

#include <cstdint>
#include <string>

#include "engine/PortRunSummary.h"

// Replaces the text with the step line of the summary's MajorStepCode.
void AppendStepFailText(const PortRunSummary& summary, std::string& text);
// Appends the error part of the summary's SubErrorCode, then the detail blocks that the sub
// error and the step call for: the RDT fail description, the SLC speed table, the grade die map.
void AppendSubErrorText(const PortRunSummary& summary, std::string& text);

// The reference-list texts; empty for a code without one.
const char* StepCodeListText(uint8_t majorStepCode);
const char* SubErrorCodeListText(uint8_t subErrorCode);
