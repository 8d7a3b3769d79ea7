#pragma once
// PROVISIONAL: error messages of the flash database and the firmware copies.

#include <functional>
#include <string>

void ShowDeviceErrorMessage(const std::string& text);
void SetDeviceErrorMessageHandler(std::function<void(const std::string&)> handler);
