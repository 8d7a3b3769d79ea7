#include "device/DeviceErrorMessage.h"

namespace {
std::function<void(const std::string&)> handler;
}

void ShowDeviceErrorMessage(const std::string& text) {
  if (handler) handler(text);
}

void SetDeviceErrorMessageHandler(std::function<void(const std::string&)> newHandler) { handler = std::move(newHandler); }
