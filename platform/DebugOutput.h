#pragma once
// Debug traces (the station's "[RUReze]", "[RS232]" and other prefixed lines). The sink is
// off by default; it can go to standard error or a file, and tests can capture it.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

void OutputDebugString(std::string_view text);
// printf-style form of OutputDebugString.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

void DebugOutputOff();
void DebugOutputToStandardError();
// Appends to the file; false when it cannot be opened (the sink is then off).
bool DebugOutputToFile(const std::string& path);
// Keeps every trace in memory until TakeCapturedDebugOutput.
void DebugOutputCapture();
std::vector<std::string> TakeCapturedDebugOutput();

}  // namespace platform
