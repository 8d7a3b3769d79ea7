#include "station/RS232Thread.h"

#include <exception>
#include <span>

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "toolkit/Application.h"

namespace {
// The wait after a read that failed (the device went away), so the loop does not spin.
constexpr uint32_t kFailedReadPauseMs = 500;
}  // namespace

RS232Thread::RS232Thread() : thread_(std::make_unique<platform::Thread>([this] { Execute(); })) {}

RS232Thread::~RS232Thread() {
  Terminate();
  thread_.reset();
}

void RS232Thread::Execute() {
  while (!terminated_) {
    char buffer[kRs232ReceiveChunk + 1] = {};
    size_t received = 0;
    const bool read = port_ != nullptr &&
                      port_->Read(std::span(reinterpret_cast<uint8_t*>(buffer), kRs232ReceiveChunk), received);
    if (!read) {
      platform::Sleep(kFailedReadPauseMs);
      continue;
    }
    if (received == 0 || window_ == nullptr) continue;
    buffer[received] = '\0';
    platform::DebugPrintf("[RS232 Receive]: %s", buffer);
    toolkit::Message message{kRs232ReceiveMessage, reinterpret_cast<uintptr_t>(buffer),
                             static_cast<intptr_t>(received), 0};
    try {
      toolkit::Application::Instance().SendMessage(*window_, message);
    } catch (const std::exception& error) {
      // The window's message loop is gone: nothing can take a text any more.
      platform::DebugPrintf("[RS232 Receive]: stopped, %s", error.what());
      return;
    }
  }
}
