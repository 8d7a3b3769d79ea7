/*
 * Opens a serial port with fixed timing and framing, and sends text commands over it. OpenComPort
 * hands its caller ownership of a port that is already fully configured; UARTSendCommand only
 * borrows it, and writes the sent text or the failure to the debug output.
 */
#include "device/ComPort.h"

#include <span>

#include "platform/DebugOutput.h"

std::unique_ptr<platform::SerialPort> OpenComPort(std::string_view path, int parity) {
  // Parity codes beyond a byte cannot be named to the device.
  if (parity < 0 || parity > 255) return nullptr;
  std::unique_ptr<platform::SerialPort> port = platform::SerialPort::Open(path);
  if (!port) return nullptr;
  platform::SerialTimeouts timeouts;
  timeouts.ReadIntervalTimeout = kComPortQuietGapMs;
  timeouts.ReadTotalTimeoutConstant = kComPortTimeoutMs;
  timeouts.WriteTotalTimeoutConstant = kComPortTimeoutMs;
  platform::SerialLineSettings line;
  line.BaudRate = kComPortBaudRate;
  line.ByteSize = 8;
  line.StopBits = platform::ONESTOPBIT;
  line.Parity = static_cast<uint8_t>(parity);
  // The chain stops at the first refused setting, and returning then destroys the port object.
  if (!port->SetTimeouts(timeouts) || !port->SetLineSettings(line) ||
      !port->SetQueueSizes(kComPortQueueSize, kComPortQueueSize))
    return nullptr;
  return port;
}

int UARTSendCommand(platform::SerialPort* port, std::string_view text) {
  if (port == nullptr || !port->IsOpen()) return 0;
  size_t written = 0;
  if (!port->Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), written)) {
    platform::OutputDebugString("[RS232]UARTSendCommand() fail");
    return 0;
  }
  const int length = static_cast<int>(text.size());
  if (length <= kComPortTraceLimit) {
    // The explicit length is needed because a string_view need not end in a NUL.
    platform::DebugPrintf("[RS232]Send:%.*s, Size:%d", length, text.data(), length);
  } else {
    platform::DebugPrintf("[RS232]UARTSendCommand buffer is not enought, %d > %d", length, kComPortTraceLimit);
  }
  return 1;
}
