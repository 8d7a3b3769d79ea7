// The debug output: the tests' capture, and the trace sink that STATION_DEBUG_OUTPUT names (a
// file appended to, or standard error) with its line per trace.

#include "platform/DebugOutput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(DebugOutputTest, TracesGoNowhereUntilCaptured) {
  platform::OutputDebugString("[RUReze] lost");
  platform::DebugOutputCapture();
  platform::DebugPrintf("[RS232] %s %d", "COM", 3);
  platform::OutputDebugString("[RUReze] kept");
  EXPECT_EQ(platform::TakeCapturedDebugOutput(), (std::vector<std::string>{"[RS232] COM 3", "[RUReze] kept"}));
  platform::DebugOutputOff();
  platform::OutputDebugString("[RUReze] lost again");
  EXPECT_TRUE(platform::TakeCapturedDebugOutput().empty());
}

class DebugOutputSinkTest : public ::testing::Test {
 protected:
  ~DebugOutputSinkTest() override {
    platform::SetDebugOutputSink("");
    platform::DebugOutputOff();
    test_support::ResetTestClock();
  }
  std::string SinkFile() const { return folder_ / "traces.txt"; }
  // The file's bytes as they are: its lines end in a line feed alone.
  std::string SinkText() const {
    const std::optional<std::vector<uint8_t>> bytes = platform::ReadFileBytes(SinkFile());
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<no file>";
  }

  test_support::TemporaryFolder folder_;
};

// Each trace is one line led by the station's local time and the thread, whatever line ends
// and control characters it holds; the capture beside the sink keeps the traces as they were.
TEST_F(DebugOutputSinkTest, EachTraceIsOneLineWithTimeAndThread) {
  struct Case {
    const char* trace;
    const char* line;
  } cases[] = {
      {"[RUReze] plain", "[RUReze] plain"},
      {"Null dll_GetPhysicalId\n", "Null dll_GetPhysicalId"},
      {"[RS232]Send:SCAN_READY\r\n", "[RS232]Send:SCAN_READY"},
      {"[RS232 Receive]START\r\nTEST\r\n\r\n", "[RS232 Receive]START\\r\\nTEST"},
      {"bare\rreturn", "bare\\rreturn"},
      {"tab\tstays, escape \x1b and delete \x7f do not", "tab\tstays, escape \\x1B and delete \\x7F do not"},
      {"C:\\Station\\Config\\Prod 7.ini", "C:\\Station\\Config\\Prod 7.ini"},
      {"\r\n", ""},
  };
  platform::SetLocalTime({2026, 3, 4, 5, 9, 7, 5, 42});
  platform::SetDebugOutputSink(SinkFile());
  platform::DebugOutputCapture();
  std::string expected;
  std::vector<std::string> captured;
  for (const Case& c : cases) {
    platform::OutputDebugString(c.trace);
    expected += std::string("09:07:05.042 [main] ") + c.line + "\n";
    captured.emplace_back(c.trace);
  }
  platform::DebugPrintf("[Tester]Port %d, %s", 3, "Power On");
  expected += "09:07:05.042 [main] [Tester]Port 3, Power On\n";
  captured.emplace_back("[Tester]Port 3, Power On");
  EXPECT_EQ(SinkText(), expected);
  EXPECT_EQ(platform::TakeCapturedDebugOutput(), captured);

  // Ending the capture leaves the sink on; the sink off writes nothing more.
  platform::DebugOutputOff();
  platform::OutputDebugString("after the capture");
  expected += "09:07:05.042 [main] after the capture\n";
  platform::SetDebugOutputSink("");
  platform::OutputDebugString("after the sink");
  EXPECT_EQ(SinkText(), expected);
}

// A file that holds lines already keeps them: the sink appends.
TEST_F(DebugOutputSinkTest, TheFileIsAppendedTo) {
  const std::string earlier = "an earlier run\n";
  platform::WriteFileBytes(SinkFile(), std::span(reinterpret_cast<const uint8_t*>(earlier.data()), earlier.size()));
  platform::SetLocalTime({2026, 3, 4, 5, 9, 7, 5, 42});
  platform::SetDebugOutputSink(SinkFile());
  platform::OutputDebugString("[RUReze] this run");
  EXPECT_EQ(SinkText(), earlier + "09:07:05.042 [main] [RUReze] this run\n");
}

// Twelve workers tracing at once: every line whole, in each thread's own order, under the
// system's id of its thread.
TEST_F(DebugOutputSinkTest, LinesOfTwelveThreadsStayWhole) {
  constexpr int kThreads = 12;
  constexpr int kLines = 200;
  const std::string padding(300, '.');
  platform::SetDebugOutputSink(SinkFile());
  std::vector<pid_t> ids(kThreads);
  test_support::RunOnStationThreads(kThreads, [&](int index) {
    ids[static_cast<size_t>(index)] = ::gettid();
    for (int n = 0; n < kLines; ++n) platform::DebugPrintf("[Port%d] line %d %s", index, n, padding.c_str());
  });
  platform::SetDebugOutputSink("");

  const std::regex shape("\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[(\\d+)\\] \\[Port(\\d+)\\] line (\\d+) \\.{300}");
  std::map<int, int> nextLine;
  int lines = 0;
  const std::string text = SinkText();
  for (std::string_view line : platform::SplitLines(text)) {
    std::cmatch match;
    ASSERT_TRUE(std::regex_match(line.begin(), line.end(), match, shape)) << line;
    const int port = std::stoi(match[2]);
    ASSERT_LT(port, kThreads);
    EXPECT_EQ(std::stoi(match[1]), ids[static_cast<size_t>(port)]) << line;
    EXPECT_EQ(std::stoi(match[3]), nextLine[port]++) << line;
    ++lines;
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

TEST_F(DebugOutputSinkTest, DashIsStandardError) {
  platform::SetLocalTime({2026, 3, 4, 5, 23, 59, 58, 7});
  ::testing::internal::CaptureStderr();
  platform::SetDebugOutputSink("-");
  platform::OutputDebugString("[MainForm RS232]Open COM3\r\n");
  platform::SetDebugOutputSink("");
  platform::OutputDebugString("not written");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "23:59:58.007 [main] [MainForm RS232]Open COM3\n");
}

// A file that cannot be opened is said once; the traces are then lost, the capture still works.
TEST_F(DebugOutputSinkTest, AFileThatCannotBeOpenedIsSaidOnce) {
  const std::string unopenable = folder_ / "no folder/traces.txt";
  ::testing::internal::CaptureStderr();
  platform::SetDebugOutputSink(unopenable);
  platform::DebugOutputCapture();
  for (int n = 0; n < 3; ++n) platform::DebugPrintf("[RUReze] trace %d", n);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "STATION_DEBUG_OUTPUT: cannot open " + unopenable +
                      " (No such file or directory); no trace is written\n");
  EXPECT_EQ(platform::TakeCapturedDebugOutput().size(), 3u);
  EXPECT_FALSE(platform::FileExists(unopenable));
}

}  // namespace
