// The day log's header and the read-back of its last running number at start-up.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "device/CommonServices.h"
#include "engine/PretestReport.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "tests/support/toolkit/ToolkitTest.h"

namespace {

class PretestReportTest : public test_support::ToolkitTest {
 protected:
  PretestReportTest() {
    AppDir = Folder();
    ReportRunningNo = 0;
    DailyLogPath.clear();
  }
  ~PretestReportTest() override {
    AppDir.clear();
    DailyLogPath.clear();
  }

  static std::string Line(int runningNo, int port) {
    return platform::Format("%06d  %06d  2026/03/05 10:00:00   2026/03/05 10:05:00   SN1                     ", runningNo,
                            port) +
           "    00001        \r\n";
  }
};

TEST_F(PretestReportTest, TheHeaderIsTheDayLogsFirstLine) {
  EXPECT_EQ(kPretestReportHeader,
            "  No.    Port.        StartTime              EndTime         SerialNumber          Original Bad     "
            "Pretest Bad   SLC tProg    TLC tProg   TLC tProg2  Pretest     DL_ISP   CheckISP   CopyCompare   "
            "ClearCC   QcCheck   Result  \r\n");
  const std::string path = InFolder("day.txt");
  EXPECT_EQ(WritePretestReportHeader(path), 0);
  EXPECT_EQ(ReadFile("day.txt"), kPretestReportHeader);
  EXPECT_EQ(WritePretestReportHeader(path), 1);
  EXPECT_EQ(ReadFile("day.txt"), kPretestReportHeader);
}

// The largest number of the lines after the header wins, together with the number passed in;
// a new file leaves the number as it was.
TEST_F(PretestReportTest, TheLastRunningNumberIsTheLargestAfterTheHeader) {
  const std::string header(kPretestReportHeader);
  struct Case {
    const char* name;
    std::string content;  // none: the file does not exist
    uint32_t before;
    uint32_t after;
  } cases[] = {
      {"new file", "", 7, 7},
      {"header only", header, 0, 0},
      {"lines in any order", header + Line(3, 0) + Line(12, 1) + Line(9, 2), 0, 12},
      {"the number passed in is larger", header + Line(3, 0), 40, 40},
      {"lines before the header are not read", Line(99, 0) + header + Line(2, 0), 0, 2},
      {"a line without a number counts as 0", header + "garbage\r\n" + Line(5, 0) + "\r\n", 0, 5},
      {"only six characters are read", header + "0000123\r\n", 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = InFolder(std::string(c.name) + ".txt");
    if (!c.content.empty()) WriteFile(std::string(c.name) + ".txt", c.content);
    uint32_t runningNo = c.before;
    GetLastPretestReportNo(path, runningNo);
    EXPECT_EQ(runningNo, c.after);
    if (c.content.empty()) {
      EXPECT_EQ(ReadFile(std::string(c.name) + ".txt"), kPretestReportHeader);
    }
  }
}

// Start-up names today's file below "Log File" and goes on after its largest number; a new day's
// file is created with its header and numbering starts again.
TEST_F(PretestReportTest, TheDailyLogFileIsTodaysFileWithItsNumberReadBack) {
  const platform::SystemTime today = platform::GetLocalTime();
  const std::string name = platform::Format("Log File/%04d%02d%02d.txt", today.wYear, today.wMonth, today.wDay);
  WriteFile(name, std::string(kPretestReportHeader) + Line(1, 0) + Line(2, 1));
  ReportRunningNo = 50;
  InitDailyLogFile();
  EXPECT_EQ(DailyLogPath, InFolder(name));
  EXPECT_EQ(ReportRunningNo, 2u);

  std::remove(InFolder(name).c_str());
  InitDailyLogFile();
  EXPECT_EQ(ReportRunningNo, 0u);
  EXPECT_EQ(ReadFile(name), kPretestReportHeader);
}

}  // namespace
