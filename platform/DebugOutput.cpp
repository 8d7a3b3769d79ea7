#include "platform/DebugOutput.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/Format.h"
#include "platform/Paths.h"

namespace platform {

namespace {

enum class Sink { Off, StandardError, File, Capture };

struct DebugState {
  std::mutex mutex;
  Sink sink = Sink::Off;
  std::FILE* file = nullptr;
  std::vector<std::string> captured;

  void CloseFile() {
    if (file) std::fclose(file);
    file = nullptr;
  }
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
    case Sink::StandardError:
      std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
      break;
    case Sink::File:
      std::fprintf(state.file, "%.*s\n", static_cast<int>(text.size()), text.data());
      std::fflush(state.file);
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

void DebugOutputOff() {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  state.CloseFile();
  state.sink = Sink::Off;
}

void DebugOutputToStandardError() {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  state.CloseFile();
  state.sink = Sink::StandardError;
}

bool DebugOutputToFile(const std::string& path) {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  state.CloseFile();
  state.file = std::fopen(ResolvePath(path).c_str(), "a");
  state.sink = state.file ? Sink::File : Sink::Off;
  return state.file != nullptr;
}

void DebugOutputCapture() {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  state.CloseFile();
  state.captured.clear();
  state.sink = Sink::Capture;
}

std::vector<std::string> TakeCapturedDebugOutput() {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  return std::exchange(state.captured, {});
}

}  // namespace platform
