#include "station/RS232Thread.h"

#include <exception>
#include <span>

#include "platform/DebugOutput.h"
#include "toolkit/Application.h"

RS232Thread::RS232Thread() : thread_(std::make_unique<platform::Thread>([this] { Execute(); })) {}

RS232Thread::~RS232Thread() {
  Terminate();
  thread_.reset();
}

bool RS232Thread::Notify(toolkit::Message& message) {
  try {
    toolkit::Application::Instance().SendMessage(*window_, message);
    return true;
  } catch (const std::exception& error) {
    platform::DebugPrintf("[RS232 Receive]: stopped, %s", error.what());
    return false;
  }
}

void RS232Thread::Execute() {
  if (port_ == nullptr || window_ == nullptr) return;
  // Bytes were handed over since the line last went quiet.
  bool textOpen = false;
  while (!terminated_) {
    char buffer[kRs232ReceiveChunk + 1] = {};
    size_t received = 0;
    platform::SerialReadEnd end{};
    if (!port_->Read(std::span(reinterpret_cast<uint8_t*>(buffer), kRs232ReceiveChunk), received, &end)) {
      platform::OutputDebugString("[RS232 Receive]: the device is gone");
      toolkit::Message lost{kRs232LinkLostMessage, 0, 0, 0};
      Notify(lost);
      return;
    }
    if (received > 0) {
      buffer[received] = '\0';
      platform::DebugPrintf("[RS232 Receive]: %s", buffer);
      toolkit::Message text{kRs232ReceiveMessage, reinterpret_cast<uintptr_t>(buffer), static_cast<intptr_t>(received),
                            0};
      if (!Notify(text)) return;
      textOpen = true;
    }
    // A read that ended at its total time-out in the middle of what the line computer sends
    // says nothing of a gap: the next read tells.
    const bool quiet = received == 0 || end == platform::SerialReadEnd::QuietGap;
    if (textOpen && quiet) {
      toolkit::Message quietLine{kRs232LineQuietMessage, 0, 0, 0};
      if (!Notify(quietLine)) return;
      textOpen = false;
    }
  }
}
