#pragma once
// Debug traces (the station's "[RUReze]", "[RS232]" and other prefixed lines). They go to the
// trace sink that the environment variable STATION_DEBUG_OUTPUT names at the program's start:
// a file, appended to, or "-" for standard error. Each trace becomes one line there, led by
// the local time of the station clock and the thread: "hh:mm:ss.mmm [main] text" ("main" or
// the system's thread id). The trace's own line ends at its end are dropped; inside it a
// carriage return, a line feed and other control characters are written as \r, \n and \xNN.
// Without a sink and a capture a trace costs two reads and is not even formatted. Tests can
// capture the traces beside the sink.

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

// The trace sink, named as STATION_DEBUG_OUTPUT names it: empty for none, "-" for standard
// error, else a file. A file that cannot be opened is said on standard error, and no trace is
// written. The program's start sets it from the environment.
void SetDebugOutputSink(std::string_view setting);

// Ends the capture; the sink stays as it is.
void DebugOutputOff();
// Keeps every trace in memory until TakeCapturedDebugOutput.
void DebugOutputCapture();
std::vector<std::string> TakeCapturedDebugOutput();

}  // namespace platform
