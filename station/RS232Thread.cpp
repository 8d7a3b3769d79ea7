#include "station/RS232Thread.h"

#include <exception>
#include <span>
#include <utility>

#include "platform/DebugOutput.h"
#include "toolkit/Application.h"

RS232Thread::RS232Thread() : thread_(std::make_unique<platform::Thread>([this] { Execute(); })) {}

RS232Thread::~RS232Thread() {
  Terminate();
  thread_.reset();
}

void RS232Thread::Terminate() {
  terminated_ = true;
  release_.Release();
}

bool RS232Thread::Notify(uint32_t msg, std::string text) {
  try {
    return toolkit::Application::Instance().SendMessage(*window_, msg, std::move(text), release_);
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
      Notify(kRs232LinkLostMessage, "");
      return;
    }
    if (received > 0) {
      buffer[received] = '\0';
      platform::DebugPrintf("[RS232 Receive]: %s", buffer);
      if (!Notify(kRs232ReceiveMessage, std::string(buffer, received))) return;
      textOpen = true;
    }
    // A read that ended at its total time-out or with its buffer full, or after which the device
    // went away, says nothing of a gap: the next read ends once the line has been quiet for
    // the port's interval after the last byte, or fails with the device gone.
    const bool quiet = received == 0 || end == platform::SerialReadEnd::QuietGap;
    if (textOpen && quiet) {
      if (!Notify(kRs232LineQuietMessage, "")) return;
      textOpen = false;
    }
  }
}
