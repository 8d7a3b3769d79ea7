#pragma once
// The COM port of the line-computer link: fixed line settings (9600 baud, 8 data bits, 1 stop
// bit, the caller's parity, no flow control), 500 ms read and write time-outs, a read that
// also ends once the line has been quiet for 100 ms after a byte, 1024-byte queues. The main
// window owns the port; the link's receive thread reads from the same one.

#include <memory>
#include <string_view>

#include "platform/SerialPort.h"

inline constexpr uint32_t kComPortBaudRate = 9600;
inline constexpr uint32_t kComPortTimeoutMs = 500;
// A line computer sends a command in one burst (a byte takes about 1 ms at 9600 baud, a USB
// serial adapter passes bytes on every 16 ms or so): a longer quiet gap ends what it sent.
inline constexpr uint32_t kComPortQuietGapMs = 100;
inline constexpr uint32_t kComPortQueueSize = 1024;
// Longer commands are still sent, but traced as too long.
inline constexpr int kComPortTraceLimit = 512;

// Opens the port ("\\.\COM3") and applies time-outs, line settings and queue sizes in that
// order; parity is 0 none, 1 odd, 2 even. Null when the port cannot be opened or a setting is
// refused (the port is closed again); nothing is shown.
std::unique_ptr<platform::SerialPort> OpenComPort(std::string_view path, int parity);

// Writes the text (without a terminator) in one write; nonzero when the write succeeded.
// A null or closed port gives 0 without a trace line.
int UARTSendCommand(platform::SerialPort* port, std::string_view text);
