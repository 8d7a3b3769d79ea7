#pragma once
// Debug traces (the station's "[RUReze]", "[RS232]" and other prefixed lines). The sink is
// off by default; tests can capture it.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

void OutputDebugString(std::string_view text);
// printf-style form of OutputDebugString.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A message that no window shows: "title: text" and a line end on standard error and in the
// debug output.
void WriteUnattendedMessage(std::string_view title, std::string_view text);

void DebugOutputOff();
// Keeps every trace in memory until TakeCapturedDebugOutput.
void DebugOutputCapture();
std::vector<std::string> TakeCapturedDebugOutput();

}  // namespace platform
