/*
 * Maps COM names to host terminal devices and moves bytes through them, with the station's
 * time-outs built on a non-blocking descriptor. Open looks the name up in the port map, locks the
 * device and switches it to raw mode. Read and Write then copy the time-outs, turn them into
 * deadlines and sleep in WaitFor while the device has nothing to give or take. mutex_ covers the
 * time-outs and queue sizes, and mapMutex the process-wide map override. fd_ and quietGapDue_ are
 * used without a lock, which is why reads must not overlap one another or Close.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/ClockScheduler.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

namespace platform {

namespace {

// Guards mapOverride, which may be replaced while another thread looks up a port.
std::mutex mapMutex;
std::string mapOverride;

struct BaudCode {
  uint32_t rate;
  speed_t code;
};
constexpr BaudCode kBaudRates[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// "COM<n>" of "\\.\COM<n>", "//./COM<n>" or "COM<n>", upper-cased; empty for other names.
std::string ComPortName(std::string_view name) {
  for (std::string_view prefix : {"\\\\.\\", "//./"}) {
    if (name.substr(0, prefix.size()) == prefix) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  if (name.size() < 4 || !EqualsIgnoreCase(name.substr(0, 3), "COM")) return {};
  std::string_view number = name.substr(3);
  // A leading zero is refused, so "COM0" and "COM01" are no ports while "COM10" is one.
  if (number.front() == '0' || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {};
  return "COM" + std::string(number);
}

std::string PortMap() {
  {
    std::lock_guard lock(mapMutex);
    if (!mapOverride.empty()) return mapOverride;
  }
  const char* setting = std::getenv("STATION_SERIAL_PORTS");
  return setting ? setting : "";
}

// Waits until the device is ready for the events or the deadline (station time) passes: 1
// ready, 0 time-out, -1 failure (last error set), -2 the far end hung up.
int WaitFor(int fd, short events, int64_t deadline) {
  for (;;) {
    clock_detail::HostWait wait(deadline);
    // Past the deadline the device is looked at once more, without waiting.
    const bool expired = wait.Expired();
    // An empty slice leaves timeout null, and ppoll then waits without limit. A slice of
    // 1,500,000,000 ns becomes 1 s and 500,000,000 ns.
    const std::optional<std::chrono::nanoseconds> slice = expired ? std::chrono::nanoseconds::zero() : wait.Slice();
    timespec span{};
    timespec* timeout = nullptr;
    if (slice) {
      span.tv_sec = static_cast<time_t>(slice->count() / 1000000000);
      span.tv_nsec = static_cast<long>(slice->count() % 1000000000);
      timeout = &span;
    }
    pollfd entry{fd, events, 0};
    int result = ::ppoll(&entry, 1, timeout, nullptr);
    if (result < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return -1;
    }
    if (result == 0) {
      // A slice may run out before the deadline; only the look made after expiry counts as a
      // time-out.
      if (expired) return 0;
      continue;
    }
    // Readiness is tested before hang-up, so bytes still queued when the far end leaves are read
    // first.
    if (entry.revents & events) return 1;
    if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) return -2;
  }
}

// The station time `milliseconds` from now; none for 0.
int64_t DeadlineAfter(uint64_t milliseconds) {
  if (milliseconds == 0) return clock_detail::kNever;
  // The cap keeps the cast from wrapping: 5,000,000,000 ms becomes 4,294,967,294 instead of
  // 705,032,704.
  return clock_detail::DeadlineAfter(static_cast<uint32_t>(std::min<uint64_t>(milliseconds, UINT32_MAX - 1)));
}

uint64_t TotalTimeout(uint32_t multiplier, uint32_t constant, size_t bytes) {
  // The product is formed in 64 bits. Multiplier 2 with constant 50 and 100 bytes gives 250 ms;
  // multiplier kSerialTimeoutMax leaves just the constant.
  uint64_t perByte = multiplier == kSerialTimeoutMax ? 0 : uint64_t{multiplier} * bytes;
  return perByte + constant;
}

}  // namespace

std::string SerialPortHostDevice(std::string_view name) {
  std::string port = ComPortName(name);
  if (port.empty()) return {};
  std::string map = PortMap();
  std::string_view entries(map);
  // Takes one entry off the front per pass. For port "COM3", the map "COM1=/dev/ttyS0; com3 =
  // /dev/ttyUSB0" skips the first entry and returns "/dev/ttyUSB0". The first matching entry wins,
  // text without "=" is passed over, and an empty value reads as no device.
  while (!entries.empty()) {
    size_t end = entries.find(';');
    std::string_view entry = entries.substr(0, end);
    entries.remove_prefix(end == std::string_view::npos ? entries.size() : end + 1);
    size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    if (EqualsIgnoreCase(TrimSpace(entry.substr(0, equals)), port)) return std::string(TrimSpace(entry.substr(equals + 1)));
  }
  return {};
}

void SetSerialPortMap(std::string map) {
  std::lock_guard lock(mapMutex);
  mapOverride = std::move(map);
}

std::unique_ptr<SerialPort> SerialPort::Open(std::string_view name) {
  std::string device = SerialPortHostDevice(name);
  if (device.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // O_NONBLOCK leaves the waiting to WaitFor, O_NOCTTY keeps the line from becoming the
  // controlling terminal, and O_CLOEXEC keeps started programs from inheriting the port.
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  termios line{};
  if (!::isatty(fd) || ::tcgetattr(fd, &line) != 0) {
    ::close(fd);
    SetLastError(ERROR_INVALID_FUNCTION);
    return nullptr;
  }
  // One user at a time: the lock keeps out other station processes, the exclusive mode other
  // programs.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Bytes pass unchanged, as through the station system's serial driver; speed, byte size,
  // parity and stop bits stay as the device had them until the caller sets them.
  const tcflag_t kept = line.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  const speed_t speed = ::cfgetospeed(&line);
  ::cfmakeraw(&line);
  // cfmakeraw has forced CS8 and cleared PARENB, so the saved bits go back in here. CLOCAL ignores
  // the modem control lines and CREAD turns the receiver on.
  line.c_cflag = (line.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS)) | kept | CLOCAL | CREAD;
  ::cfsetspeed(&line, speed);
  // With both at 0 the driver never holds a read back to collect bytes; the time limits live in
  // Read.
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &line) != 0) {
    SetLastErrorFromErrno();
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<SerialPort>(new SerialPort(fd, std::move(device)));
}

SerialPort::SerialPort(int fd, std::string hostDevice) : fd_(fd), hostDevice_(std::move(hostDevice)) {}

SerialPort::~SerialPort() { Close(); }

void SerialPort::Close() {
  // A repeated call does nothing, which lets the destructor call Close after an explicit one.
  if (fd_ < 0) return;
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

bool SerialPort::SetTimeouts(const SerialTimeouts& timeouts) {
  if (fd_ < 0) return FailWith(ERROR_INVALID_HANDLE);
  std::lock_guard lock(mutex_);
  // Read and Write copy the time-outs when they start, so a change takes effect with the next
  // call.
  timeouts_ = timeouts;
  return true;
}

SerialTimeouts SerialPort::Timeouts() const {
  std::lock_guard lock(mutex_);
  return timeouts_;
}

bool SerialPort::SetLineSettings(const SerialLineSettings& settings) {
  if (fd_ < 0) return FailWith(ERROR_INVALID_HANDLE);
  // The table must hold the speed, since its code is what termios takes; nothing is written to the
  // device until all checks pass.
  auto baud = std::find_if(std::begin(kBaudRates), std::end(kBaudRates),
                           [&](const BaudCode& entry) { return entry.rate == settings.BaudRate; });
  if (baud == std::end(kBaudRates) || settings.ByteSize < 5 || settings.ByteSize > 8 ||
      settings.Parity > SPACEPARITY || (settings.StopBits != ONESTOPBIT && settings.StopBits != TWOSTOPBITS))
    return FailWith(ERROR_INVALID_PARAMETER);
  termios line{};
  if (::tcgetattr(fd_, &line) != 0) return FailWithErrno();
  ::cfmakeraw(&line);
  line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  line.c_cflag |= CLOCAL | CREAD;
  static constexpr tcflag_t kByteSizes[] = {CS5, CS6, CS7, CS8};
  // The range check above keeps the index within 0 to 3: 8 data bits pick CS8 at index 3.
  line.c_cflag |= kByteSizes[settings.ByteSize - 5];
  switch (settings.Parity) {
    case ODDPARITY: line.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: line.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant, and PARODD then picks its value: 1 for mark, 0 for
    // space.
    case MARKPARITY: line.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: line.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (settings.Parity != NOPARITY) line.c_iflag |= INPCK;
  if (settings.StopBits == TWOSTOPBITS) line.c_cflag |= CSTOPB;
  if (settings.RtsCtsFlowControl) line.c_cflag |= CRTSCTS;
  if (settings.XonXoffFlowControl) line.c_iflag |= IXON | IXOFF;
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  ::cfsetspeed(&line, baud->code);
  if (::tcsetattr(fd_, TCSANOW, &line) != 0) return FailWithErrno();
  return true;
}

std::optional<SerialLineSettings> SerialPort::LineSettings() const {
  termios line{};
  if (fd_ < 0 || ::tcgetattr(fd_, &line) != 0) return std::nullopt;
  SerialLineSettings settings;
  speed_t speed = ::cfgetospeed(&line);
  auto baud = std::find_if(std::begin(kBaudRates), std::end(kBaudRates),
                           [&](const BaudCode& entry) { return entry.code == speed; });
  // A speed outside the table is reported as 0, a value SetLineSettings would refuse if handed
  // back.
  settings.BaudRate = baud == std::end(kBaudRates) ? 0 : baud->rate;
  switch (line.c_cflag & CSIZE) {
    case CS5: settings.ByteSize = 5; break;
    case CS6: settings.ByteSize = 6; break;
    case CS7: settings.ByteSize = 7; break;
    default: settings.ByteSize = 8; break;
  }
  if (!(line.c_cflag & PARENB)) {
    settings.Parity = NOPARITY;
  } else if (line.c_cflag & CMSPAR) {
    settings.Parity = (line.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  } else {
    settings.Parity = (line.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  }
  settings.StopBits = (line.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  settings.RtsCtsFlowControl = (line.c_cflag & CRTSCTS) != 0;
  settings.XonXoffFlowControl = (line.c_iflag & (IXON | IXOFF)) != 0;
  return settings;
}

bool SerialPort::SetQueueSizes(uint32_t inputBytes, uint32_t outputBytes) {
  if (fd_ < 0) return FailWith(ERROR_INVALID_HANDLE);
  std::lock_guard lock(mutex_);
  inputQueueSize_ = inputBytes;
  outputQueueSize_ = outputBytes;
  return true;
}

uint32_t SerialPort::InputQueueSize() const {
  std::lock_guard lock(mutex_);
  return inputQueueSize_;
}

uint32_t SerialPort::OutputQueueSize() const {
  std::lock_guard lock(mutex_);
  return outputQueueSize_;
}

bool SerialPort::Read(std::span<uint8_t> buffer, size_t& bytesRead, SerialReadEnd* end) {
  bytesRead = 0;
  SerialReadEnd unasked;
  if (end == nullptr) end = &unasked;
  if (fd_ < 0) return FailWith(ERROR_INVALID_HANDLE);
  *end = SerialReadEnd::BufferFull;
  if (buffer.empty()) return true;
  const SerialTimeouts timeouts = Timeouts();
  const bool returnWithAny = timeouts.ReadIntervalTimeout == kSerialTimeoutMax;
  const bool returnAtOnce =
      returnWithAny && timeouts.ReadTotalTimeoutMultiplier == 0 && timeouts.ReadTotalTimeoutConstant == 0;
  // Set once from the size asked for, so bytes that trickle in do not extend it.
  const auto totalDeadline = DeadlineAfter(
      TotalTimeout(timeouts.ReadTotalTimeoutMultiplier, timeouts.ReadTotalTimeoutConstant, buffer.size()));
  // A gap that began after an earlier read's last byte ends this read too.
  int64_t intervalDeadline = returnWithAny ? clock_detail::kNever : quietGapDue_;
  for (;;) {
    // The nearer limit counts; kNever has to compare above real times for this to work. A deadline
    // of now makes WaitFor look once without sleeping.
    int64_t deadline = returnAtOnce ? clock_detail::NowNanos() : std::min(totalDeadline, intervalDeadline);
    int ready = WaitFor(fd_, POLLIN, deadline);
    if (ready == 0) {
      if (returnAtOnce) {
        *end = SerialReadEnd::WhatArrived;
      } else if (intervalDeadline <= totalDeadline) {
        *end = SerialReadEnd::QuietGap;
        // This gap is now reported; without the reset the next read would end on the same one
        // again.
        quietGapDue_ = clock_detail::kNever;
      } else {
        *end = SerialReadEnd::TotalTimeout;
      }
      return true;
    }
    if (ready == -1) return false;
    ssize_t count = ::read(fd_, buffer.data() + bytesRead, buffer.size() - bytesRead);
    if (count > 0) {
      bytesRead += static_cast<size_t>(count);
      if (!returnWithAny && timeouts.ReadIntervalTimeout != 0) {
        // Kept in the member so that the gap outlives this call. With a 20 ms interval and the
        // last byte taken at 100 ms, a read that starts at 110 ms, gets nothing and has no nearer
        // total limit ends at 120 ms as QuietGap with 0 bytes.
        intervalDeadline = quietGapDue_ = DeadlineAfter(timeouts.ReadIntervalTimeout);
      }
      if (bytesRead == buffer.size()) return true;
      if (returnWithAny) {
        *end = SerialReadEnd::WhatArrived;
        return true;
      }
      continue;
    }
    // Readiness without data, or a signal, is no failure: the loop waits again.
    if (count < 0 && ready != -2 && (errno == EAGAIN || errno == EINTR)) continue;
    // The device went away: a hung-up far end reads as end of file or EIO. The bytes read
    // before are handed on, but the line never went quiet after them: the last may be cut off.
    if (ready == -2 || count == 0 || errno == EIO) {
      *end = SerialReadEnd::DeviceGone;
      return bytesRead > 0 || FailWith(ERROR_DEVICE_NOT_CONNECTED);
    }
    return FailWithErrno();
  }
}

// Tries the device first and waits just when it takes nothing, so a write that fits the driver's
// buffer does not sleep. On failure bytesWritten still tells how much was accepted before.
bool SerialPort::Write(std::span<const uint8_t> bytes, size_t& bytesWritten) {
  bytesWritten = 0;
  if (fd_ < 0) return FailWith(ERROR_INVALID_HANDLE);
  const SerialTimeouts timeouts = Timeouts();
  const auto deadline = DeadlineAfter(
      TotalTimeout(timeouts.WriteTotalTimeoutMultiplier, timeouts.WriteTotalTimeoutConstant, bytes.size()));
  while (bytesWritten < bytes.size()) {
    ssize_t count = ::write(fd_, bytes.data() + bytesWritten, bytes.size() - bytesWritten);
    if (count > 0) {
      bytesWritten += static_cast<size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN) {
      return errno == EIO ? FailWith(ERROR_DEVICE_NOT_CONNECTED) : FailWithErrno();
    }
    int ready = WaitFor(fd_, POLLOUT, deadline);
    // Time ran out: this is success with bytesWritten short, so a caller must compare it with the
    // size it passed.
    if (ready == 0) return true;
    if (ready == -1) return false;
    if (ready == -2) return FailWith(ERROR_DEVICE_NOT_CONNECTED);
  }
  return true;
}

}  // namespace platform
