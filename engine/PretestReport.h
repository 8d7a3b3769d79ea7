#pragma once
// The day log "Log File/<yyyymmdd>.txt" beside the program: one fixed-width line per port and
// run under a header line, numbered on across program starts within a day. Each port's line is
// made from its report record.

#include <cstdint>
#include <string>
#include <string_view>

#include "device/OperatorMessage.h"
#include "platform/Clock.h"

// One port's line of the day log, started when its worker is set up and filled by the worker.
struct PortReportRecord {
  uint32_t RunningNo;
  uint32_t PortIndex;
  platform::SystemTime StartTime;
  platform::SystemTime EndTime;
  char Model[40];
  char SerialNumber[21];
  char PPID[32];
  uint8_t Guid[16];
  uint16_t OriginalBadCount;
  uint16_t PretestBadCount;
  uint16_t SpareBlockCount;
  // Step results and the final result: 0 not run, 1 pass, 2 fail.
  uint32_t PretestStepResult;
  uint32_t DownloadIspStepResult;
  uint32_t CheckIspStepResult;
  uint32_t CopyCompareStepResult;
  uint32_t ClearCopyCompareStepResult;
  uint32_t QcCheckStepResult;
  uint32_t FinalResult;
};

// The first line of every day log, CR LF included.
inline constexpr std::string_view kPretestReportHeader =
    "  No.    Port.        StartTime              EndTime         SerialNumber          Original Bad     Pretest Bad "
    "  SLC tProg    TLC tProg   TLC tProg2  Pretest     DL_ISP   CheckISP   CopyCompare   ClearCC   QcCheck   "
    "Result  \r\n";

// The day log's path, the last running number written to it, and the local time of the day the
// path belongs to.
extern std::string DailyLogPath;
extern uint32_t ReportRunningNo;
extern platform::SystemTime LogDate;

// Creates the file with its header line: 0 when it did, 1 when the file already existed.
int WritePretestReportHeader(const std::string& path);
// Raises runningNo to the largest running number of the file's lines after its header; a file
// that this call had to create leaves it. A file that cannot be read tells the warning
// "Cannot open <path>".
void GetLastPretestReportNo(const std::string& path, uint32_t& runningNo, const OperatorMessageSink& tell);
// Today's path (AppDir + "Log File/" + "%04d%02d%02d.txt" of the local date), and the
// running number read back from it.
void InitDailyLogFile(const OperatorMessageSink& tell);

struct PortMPContext;
// The port's report record started: cleared, then its port, the local time now, and the
// context's model, serial number, PPID and GUID.
void RecordPortTestStart(PortMPContext& context);
// The run start's begin of a port's report.
inline void BeginPortReport(PortMPContext& context) { RecordPortTestStart(context); }

// What a day-log line is made of: the port's report record, its tProg values with the two
// sorting switches that show them, and the failure record's codes.
struct PortReportLineInputs {
  PortReportRecord Record{};
  uint32_t SlcTProg = 0;
  uint32_t TlcTProg = 0;
  uint32_t TlcTProg2 = 0;
  bool SlcTProgSorting = false;
  bool TlcTProgSorting = false;
  uint8_t MajorStepCode = 0;
  uint8_t SubErrorCode = 0;
  uint8_t DllApiCode = 0;
  uint8_t DllReturnCode = 0;
};
PortReportLineInputs PortReportLineInputsOf(const PortMPContext& context);
// The line, CR LF included: "Pass" at its end when the final result is 1, else the step, error,
// call and return codes in hexadecimal, the last two in brackets, and a tab.
std::string PretestReportLineText(const PortReportLineInputs& inputs);
// Appends the line to the file, with the header first when the file is new: 1 when it was
// written, 0 when the file cannot be opened for appending.
int AppendPretestReportLine(const std::string& path, const PortReportLineInputs& inputs);
int AppendPretestReportLine(const std::string& path, const PortMPContext& context);
// The port's line of the day log: a new day of month first moves to that day's file (numbered
// anew, telling what InitDailyLogFile tells), then the next running number goes into the record
// and the line is appended; returns that number. A file that cannot be written loses the line
// without a message.
uint32_t WritePortReportLine(PortReportLineInputs inputs, const OperatorMessageSink& tell);
// The same for a port whose worker has finished; the number is kept in its report record.
void WritePortReportLine(PortMPContext& context, const OperatorMessageSink& tell);
