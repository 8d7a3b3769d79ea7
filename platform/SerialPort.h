#pragma once
// Serial ports as the station uses them: "\\.\COM<n>" (or "COM<n>") names a host serial
// device through the setting STATION_SERIAL_PORTS, a list such as
// "COM1=/dev/ttyS0;COM3=/dev/ttyUSB0"; a port without an entry does not exist. A port is
// opened for read and write by one user at a time, transfers bytes unchanged, and times its
// reads and writes with the station's time-outs on the station clock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Parity codes (the station's parity list "No Parity", "Odd Parity", "Even Parity" gives 0-2).
inline constexpr uint8_t NOPARITY = 0;
inline constexpr uint8_t ODDPARITY = 1;
inline constexpr uint8_t EVENPARITY = 2;
inline constexpr uint8_t MARKPARITY = 3;
inline constexpr uint8_t SPACEPARITY = 4;

inline constexpr uint8_t ONESTOPBIT = 0;
inline constexpr uint8_t TWOSTOPBITS = 2;

// A time-out value that means "return at once" (read interval) or "no total" (multiplier).
inline constexpr uint32_t kSerialTimeoutMax = 0xFFFFFFFF;

struct SerialLineSettings {
  uint32_t BaudRate = 9600;
  uint8_t ByteSize = 8;  // 5 to 8 data bits
  uint8_t Parity = NOPARITY;
  uint8_t StopBits = ONESTOPBIT;
  bool RtsCtsFlowControl = false;
  bool XonXoffFlowControl = false;

  bool operator==(const SerialLineSettings&) const = default;
};

// Milliseconds. A read waits at most multiplier x bytes asked + constant in total (0 and 0: no
// total limit) and, once bytes have arrived, at most the interval between two of them (0: no
// interval limit). The interval runs on across reads: after a read that took bytes and did not
// end at a quiet gap (its buffer filled, or its total time-out came first), the next read ends
// once the line has been quiet for the interval after the last of them, even without a byte of
// its own, so a reader finds the gap where it falls whatever the reads' boundaries. Interval
// kSerialTimeoutMax with both totals 0 returns at once with what has arrived; with multiplier
// kSerialTimeoutMax and a constant it returns as soon as any byte is there, or after the
// constant. A write waits at most multiplier x bytes + constant (0 and 0: until it is done). A
// time-out ends a transfer successfully with the bytes moved so far.
struct SerialTimeouts {
  uint32_t ReadIntervalTimeout = 0;
  uint32_t ReadTotalTimeoutMultiplier = 0;
  uint32_t ReadTotalTimeoutConstant = 0;
  uint32_t WriteTotalTimeoutMultiplier = 0;
  uint32_t WriteTotalTimeoutConstant = 0;

  bool operator==(const SerialTimeouts&) const = default;
};

// Why a read returned: its buffer is full, the line stayed quiet for the interval time-out after
// a byte, the total time-out passed, (the forms that return with what is there) it took what
// had arrived, or the device went away after the bytes read, before the line had gone quiet.
enum class SerialReadEnd { BufferFull, QuietGap, TotalTimeout, WhatArrived, DeviceGone };

class SerialPort {
 public:
  // Null, with the reason in GetLastError(), when the name is no COM port or has no host device
  // (ERROR_FILE_NOT_FOUND), the device cannot be opened, is not a serial device
  // (ERROR_INVALID_FUNCTION), or another user holds it (ERROR_ACCESS_DENIED).
  static std::unique_ptr<SerialPort> Open(std::string_view name);

  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  bool SetTimeouts(const SerialTimeouts& timeouts);
  SerialTimeouts Timeouts() const;
  // Refuses a speed, byte size, parity or stop-bit code the device cannot take with
  // ERROR_INVALID_PARAMETER and leaves the line as it was.
  bool SetLineSettings(const SerialLineSettings& settings);
  // The settings as the device holds them.
  std::optional<SerialLineSettings> LineSettings() const;
  // The driver's queue sizes. The host's serial driver keeps its own buffers, so the sizes are
  // a recommendation, as on the station's system; they are kept and reported back.
  bool SetQueueSizes(uint32_t inputBytes, uint32_t outputBytes);
  uint32_t InputQueueSize() const;
  uint32_t OutputQueueSize() const;

  // Reads up to buffer.size() bytes within the read time-outs; bytesRead may be less (0 at a
  // time-out without data), and `end` tells why. False when the port is closed or the device
  // failed or went away before a byte of this read came. One thread reads at a time.
  bool Read(std::span<uint8_t> buffer, size_t& bytesRead, SerialReadEnd* end = nullptr);
  // Writes the bytes within the write time-out; bytesWritten may be less at a time-out.
  bool Write(std::span<const uint8_t> bytes, size_t& bytesWritten);

  bool IsOpen() const { return fd_ >= 0; }
  // Closes the device; a thread reading from the port must have stopped.
  void Close();
  const std::string& HostDevice() const { return hostDevice_; }

 private:
  SerialPort(int fd, std::string hostDevice);

  int fd_ = -1;
  std::string hostDevice_;
  // The reading thread's own: the station time at which the line will have been quiet for the
  // interval after the last byte read, while no read has ended at that gap yet; none otherwise.
  int64_t quietGapDue_ = INT64_MAX;
  mutable std::mutex mutex_;  // guards the settings below
  SerialTimeouts timeouts_;
  uint32_t inputQueueSize_ = 0;
  uint32_t outputQueueSize_ = 0;
};

// The host device of a port name by the setting (or the map a test set); empty when none.
std::string SerialPortHostDevice(std::string_view name);
// Replaces the setting's map ("COM3=/dev/pts/4;COM4=/dev/ttyUSB0"); empty returns to the setting.
void SetSerialPortMap(std::string map);

}  // namespace platform
