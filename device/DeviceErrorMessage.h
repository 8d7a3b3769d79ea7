#pragma once
// The error messages of the flash database and the firmware copies pass through here. The
// operator's message box is not connected yet: without a handler the text goes to the debug
// output. Tests install a handler to see the texts.

#include <functional>
#include <string>

void ShowDeviceErrorMessage(const std::string& text);
// Replaces where the messages go; an empty handler returns them to the debug output.
void SetDeviceErrorMessageHandler(std::function<void(const std::string&)> handler);
