#include "platform/DebugOutput.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "platform/Format.h"

namespace platform {

namespace {

enum class Sink { Off, Capture };

struct DebugState {
  std::mutex mutex;
  Sink sink = Sink::Off;
  std::vector<std::string> captured;
};

DebugState& State() {
  static DebugState state;
  return state;
}

}  // namespace

void OutputDebugString(std::string_view text) {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  switch (state.sink) {
    case Sink::Off:
      break;
    case Sink::Capture:
      state.captured.emplace_back(text);
      break;
  }
}

void DebugPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  OutputDebugString(text);
}

void WriteUnattendedMessage(std::string_view title, std::string_view text) {
  const std::string line = std::string(title) + ": " + std::string(text) + "\n";
  OutputDebugString(line);
  std::fputs(line.c_str(), stderr);
}

void DebugOutputOff() {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  state.sink = Sink::Off;
}

void DebugOutputCapture() {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  state.captured.clear();
  state.sink = Sink::Capture;
}

std::vector<std::string> TakeCapturedDebugOutput() {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  return std::exchange(state.captured, {});
}

}  // namespace platform
