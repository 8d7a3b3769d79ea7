// The day log's header, the read-back of its last running number at start-up, and its lines:
// their columns, the numbering across the lines of a run and a new day's file.

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "device/CommonServices.h"
#include "device/MessageFunctions.h"
#include "engine/PortMPContext.h"
#include "engine/PretestReport.h"
#include "platform/Clock.h"
#include "platform/Files.h"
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
    GetLastPretestReportNo(path, runningNo, ShowOperatorMessage);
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
  InitDailyLogFile(ShowOperatorMessage);
  EXPECT_EQ(DailyLogPath, InFolder(name));
  EXPECT_EQ(ReportRunningNo, 2u);

  std::remove(InFolder(name).c_str());
  InitDailyLogFile(ShowOperatorMessage);
  EXPECT_EQ(ReportRunningNo, 0u);
  EXPECT_EQ(ReadFile(name), kPretestReportHeader);
}

// A record of a port that started on 2026/03/05 at 10:00:00 and ended five minutes later.
PortReportLineInputs Inputs(const char* serial) {
  PortReportLineInputs inputs;
  PortReportRecord& record = inputs.Record;
  record.RunningNo = 7;
  record.PortIndex = 11;
  record.StartTime = {2026, 3, 4, 5, 10, 0, 0, 0};
  record.EndTime = {2026, 3, 4, 5, 10, 5, 0, 0};
  std::snprintf(record.SerialNumber, sizeof record.SerialNumber, "%s", serial);
  record.OriginalBadCount = 12;
  record.PretestBadCount = 345;
  return inputs;
}

TEST_F(PretestReportTest, ALineHasItsColumnsInPlace) {
  const std::string start = "000007  000011  2026/03/05 10:00:00   2026/03/05 10:05:00   ";
  const std::string counts = "    00012            00345         ";
  const std::string noTProg = "  ----         ----        ----     ";
  struct Case {
    const char* name;
    const char* serial;
    void (*change)(PortReportLineInputs&);
    std::string expected;
  } cases[] = {
      {"a passed port", "SN0001",
       [](PortReportLineInputs& in) {
         in.Record.PretestStepResult = in.Record.DownloadIspStepResult = in.Record.CheckIspStepResult = 1;
         in.Record.FinalResult = 1;
       },
       start + "SN0001              " + counts + noTProg +
           "  Pass        Pass     Pass        ----         ----     ----      Pass\r\n"},
      {"a failed port ends with its four codes", "SN0001",
       [](PortReportLineInputs& in) {
         in.Record.PretestStepResult = 2;
         in.Record.FinalResult = 2;
         in.MajorStepCode = 0x30;
         in.SubErrorCode = 0x0A;
         in.DllApiCode = 0x1B;
         in.DllReturnCode = 0xE5;
       },
       start + "SN0001              " + counts + noTProg +
           "  Fail        ----     ----        ----         ----     ----      300A(1BE5)\t\r\n" },
      {"a serial of 20 characters gets no blanks", "ABCDEFGHIJKLMNOPQRST",
       [](PortReportLineInputs& in) { in.Record.FinalResult = 1; },
       start + "ABCDEFGHIJKLMNOPQRST" + counts + noTProg +
           "  ----        ----     ----        ----         ----     ----      Pass\r\n"},
      {"an empty serial keeps its 20 blanks", "",
       [](PortReportLineInputs& in) { in.Record.FinalResult = 0; },
       start + std::string(20, ' ') + counts + noTProg +
           "  ----        ----     ----        ----         ----     ----      0000(0000)\t\r\n"},
      {"the tProg values with their sorting on", "SN0001",
       [](PortReportLineInputs& in) {
         in.Record.FinalResult = 1;
         in.Record.CopyCompareStepResult = in.Record.ClearCopyCompareStepResult = in.Record.QcCheckStepResult = 1;
         in.SlcTProgSorting = in.TlcTProgSorting = true;
         in.SlcTProg = 310;
         in.TlcTProg = 1850;
         in.TlcTProg2 = 12;
       },
       start + "SN0001              " + counts + "  0310         1850        0012     " +
           "  ----        ----     ----        Pass         Pass     Pass      Pass\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortReportLineInputs inputs = Inputs(c.serial);
    c.change(inputs);
    EXPECT_EQ(PretestReportLineText(inputs), c.expected);
  }
}

// The lines of a run number on from the file's last line; a new day of month moves to that
// day's file, whose numbering starts again; a file that cannot be written loses its line.
TEST_F(PretestReportTest, PortLinesNumberOnAndANewDayStartsItsOwnFile) {
  platform::SetLocalTime({2026, 3, 4, 5, 9, 0, 0, 0});
  WriteFile("Log File/20260305.txt", std::string(kPretestReportHeader) + Line(41, 0));
  InitDailyLogFile(ShowOperatorMessage);
  LogDate = platform::GetLocalTime();
  PortMPContext& context = PortMPContexts[3];
  context.PortReportRecord = Inputs("SN3").Record;
  context.PortReportRecord.FinalResult = 1;
  WritePortReportLine(context, ShowOperatorMessage);
  EXPECT_EQ(context.PortReportRecord.RunningNo, 42u);
  EXPECT_EQ(WritePortReportLine(Inputs("SN4"), ShowOperatorMessage), 43u);
  const std::string day = ReadFile("Log File/20260305.txt");
  const std::vector<std::string_view> lines = platform::SplitLines(day);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].substr(0, 8), "000042  ");
  EXPECT_EQ(lines[3].substr(0, 8), "000043  ");

  // The same day of the next month is taken for the same day.
  platform::SetLocalTime({2026, 4, 0, 5, 9, 0, 0, 0});
  WritePortReportLine(Inputs("SN5"), ShowOperatorMessage);
  EXPECT_EQ(platform::SplitLines(ReadFile("Log File/20260305.txt")).size(), 5u);
  platform::SetLocalTime({2026, 4, 1, 6, 9, 0, 0, 0});
  EXPECT_EQ(WritePortReportLine(Inputs("SN6"), ShowOperatorMessage), 1u);
  EXPECT_EQ(DailyLogPath, InFolder("Log File/20260406.txt"));
  EXPECT_EQ(platform::SplitLines(ReadFile("Log File/20260406.txt")).size(), 2u);

  DailyLogPath = InFolder("no folder/day.txt");
  EXPECT_EQ(AppendPretestReportLine(DailyLogPath, context), 0);
  test_support::ResetTestClock();
  // The context is too large for a temporary on the stack.
  PortMPContexts[3].~PortMPContext();
  new (&PortMPContexts[3]) PortMPContext();
}

}  // namespace
