/*
 * Passes each error text to one program-wide handler if it is set, else to the debug output with
 * "Error: " in front.
 */
#include "device/DeviceErrorMessage.h"

#include "platform/DebugOutput.h"

namespace {
std::function<void(const std::string&)> messageHandler;
}

void ShowDeviceErrorMessage(const std::string& text) {
  if (messageHandler) {
    messageHandler(text);
  } else {
    platform::OutputDebugString("Error: " + text);
  }
}

void SetDeviceErrorMessageHandler(std::function<void(const std::string&)> handler) { messageHandler = std::move(handler); }
