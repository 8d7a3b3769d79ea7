#include "platform/DebugOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/MessagePump.h"

namespace platform {

namespace {

struct DebugState {
  std::mutex mutex;
  std::vector<std::string> captured;
  int sinkFd = -1;  // the trace file or standard error; -1: no sink
  bool ownsSinkFd = false;
};

DebugState& State() {
  static DebugState state;
  return state;
}

// Read without the lock, so that a trace that nobody takes costs these two reads alone.
std::atomic<bool> capturing{false};
std::atomic<bool> sinking{false};

bool Wanted() {
  return capturing.load(std::memory_order_relaxed) || sinking.load(std::memory_order_relaxed);
}

std::string ThreadLabel() {
  if (IsMainThread()) return "main";
  thread_local const pid_t id = ::gettid();
  return std::to_string(id);
}

// The trace as the sink writes it, after its time and thread: on one line, whatever line ends
// the trace holds.
std::string SinkText(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::string escaped;
  escaped.reserve(text.size() + 1);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      escaped += Format("\\x%02X", byte);
    } else {
      escaped += c;
    }
  }
  escaped += '\n';
  return escaped;
}

std::string SinkLinePrefix() {
  const SystemTime now = GetLocalTime();
  return Format("%02d:%02d:%02d.%03d [%s] ", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                ThreadLabel().c_str());
}

// One write per line, so that lines of several threads, or of several stations appending to
// one file, never mix.
void WriteWhole(int fd, const std::string& line) {
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t written = ::write(fd, line.data() + done, line.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a full disk loses the trace, not the station
    done += static_cast<size_t>(written);
  }
}

void CloseSink(DebugState& state) {
  if (state.ownsSinkFd) ::close(state.sinkFd);
  state.sinkFd = -1;
  state.ownsSinkFd = false;
  sinking.store(false, std::memory_order_relaxed);
}

// The program's start takes the sink from its environment.
[[maybe_unused]] const bool sinkFromEnvironment = [] {
  if (const char* setting = std::getenv("STATION_DEBUG_OUTPUT")) SetDebugOutputSink(setting);
  return true;
}();

}  // namespace

void OutputDebugString(std::string_view text) {
  if (!Wanted()) return;
  const std::string sinkText = sinking.load(std::memory_order_relaxed) ? SinkText(text) : std::string();
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  if (capturing.load(std::memory_order_relaxed)) state.captured.emplace_back(text);
  // Stamped under the lock, so that the times of the sink's lines never go back.
  if (state.sinkFd >= 0 && !sinkText.empty()) WriteWhole(state.sinkFd, SinkLinePrefix() + sinkText);
}

void DebugPrintf(const char* format, ...) {
  if (!Wanted()) return;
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

void SetDebugOutputSink(std::string_view setting) {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  CloseSink(state);
  if (setting.empty()) return;
  if (setting == "-") {
    state.sinkFd = STDERR_FILENO;
  } else {
    const std::string path(setting);
    state.sinkFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (state.sinkFd < 0) {
      const std::string reason = std::error_code(errno, std::generic_category()).message();
      std::fprintf(stderr, "STATION_DEBUG_OUTPUT: cannot open %s (%s); no trace is written\n", path.c_str(),
                   reason.c_str());
      return;
    }
    state.ownsSinkFd = true;
  }
  sinking.store(true, std::memory_order_relaxed);
}

void DebugOutputOff() {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  capturing.store(false, std::memory_order_relaxed);
}

void DebugOutputCapture() {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  state.captured.clear();
  capturing.store(true, std::memory_order_relaxed);
}

std::vector<std::string> TakeCapturedDebugOutput() {
  DebugState& state = State();
  std::lock_guard lock(state.mutex);
  return std::exchange(state.captured, {});
}

}  // namespace platform
