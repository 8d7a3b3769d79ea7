#pragma once
// The description of a failed library call in a port's fail report, and the short names of the
// library calls for the error-code reference list. A call is named by its DllApiCode, the number
// the engine records for the failed pretest-library entry (not the binding's error number);
// the library's own return code chooses the line that follows and any detail block.

#include <cstdint>
#include <string>

#include "engine/PortRunSummary.h"

// Appends the "DLL Error Description" section of the summary's failed call: nothing when no call
// failed, the section header alone for a call without a description. Capacity blocks show the
// per-plane tables when the station option ShowBadBlockByPlane is set.
void AppendDllErrorDescription(const PortRunSummary& summary, std::string& text);

// The reference-list text of a library call; empty when it has none.
const char* DllApiCodeListText(uint8_t dllApiCode);
