/*
 * Writes the day log, one numbered line per finished port. A record is started when the port's
 * worker is set up; at the end its contents are gathered with the context's result codes, given
 * the next running number, formatted and appended. DailyLogPath, ReportRunningNo and LogDate carry
 * the state between lines and are changed without a lock, so the line writers must not run at the
 * same time. The counter is restored from the day's file, which is why the column layout matters
 * for reading as well as writing.
 */
#include "engine/PretestReport.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "device/CommonServices.h"
#include "engine/PortMPContext.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

std::string DailyLogPath;
uint32_t ReportRunningNo = 0;
// Starts with day 0, which no real date has, so the first line written after program start opens
// the day's file and reads its last number.
platform::SystemTime LogDate{};

namespace {

// Matches the "%06d" that PretestReportLineText puts first in a line; the two must be kept in
// step.
constexpr size_t kRunningNoWidth = 6;

// The running number at the start of a line, as a C decimal read of its first six characters.
uint32_t LeadingRunningNo(std::string_view line) {
  line = line.substr(0, kRunningNoWidth);
  size_t at = 0;
  while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
  uint32_t number = 0;
  for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])); ++at) {
    number = number * 10 + static_cast<uint32_t>(line[at] - '0');
  }
  return number;
}

}  // namespace

int WritePretestReportHeader(const std::string& path) {
  if (platform::FileExists(path)) return 1;
  platform::AppendTextFile(path, kPretestReportHeader);
  return 0;
}

void GetLastPretestReportNo(const std::string& path, uint32_t& runningNo, const OperatorMessageSink& tell) {
  // A file just created has no numbered lines yet, so there is nothing to read back.
  if (WritePretestReportHeader(path) == 0) return;
  std::optional<std::string> text = platform::ReadTextFile(path);
  if (!text) {
    tell(WarningMessage("Cannot open " + path));
    return;
  }
  bool headerSeen = false;
  for (std::string_view line : platform::SplitLines(*text)) {
    if (!headerSeen) {
      // Everything up to and including the first line with "Pretest" in it is passed over; the
      // header contains that word. A file without such a line adds no number.
      headerSeen = line.find("Pretest") != std::string_view::npos;
      continue;
    }
    // Takes the largest number instead of the last one, so a damaged or blank final line cannot
    // set the count back.
    runningNo = std::max(runningNo, LeadingRunningNo(line));
  }
}

void InitDailyLogFile(const OperatorMessageSink& tell) {
  platform::SystemTime today = platform::GetLocalTime();
  DailyLogPath = AppDir + "Log File/" + platform::Format("%04d%02d%02d.txt", today.wYear, today.wMonth, today.wDay);
  // Has to be reset first, because the read-back only ever raises it. If one day ended at 57, a
  // new day's file would otherwise go on with 58 instead of 1.
  ReportRunningNo = 0;
  GetLastPretestReportNo(DailyLogPath, ReportRunningNo, tell);
}

void RecordPortTestStart(PortMPContext& context) {
  PortReportRecord& record = context.PortReportRecord;
  // Clearing the record sets the step results to 0, so steps that this run never reaches print
  // "----" and not the result of the run before.
  record = PortReportRecord{};
  record.PortIndex = context.UiPortIndex;
  record.StartTime = platform::GetLocalTime();
  std::memcpy(record.Model, context.ModelText, sizeof record.Model);
  // One byte is held back so that the cleared record's last byte ends the text. Model and PPID are
  // copied at full width and have no end mark when their text fills the field.
  std::memcpy(record.SerialNumber, context.SerialText, sizeof record.SerialNumber - 1);
  std::memcpy(record.PPID, context.PpidText, sizeof record.PPID);
  std::memcpy(record.Guid, context.GuidBytes, sizeof record.Guid);
}

namespace {

const char* StepResultText(uint32_t result) {
  switch (result) {
    case 1:
      return "Pass";
    case 2:
      return "Fail";
    default:
      return "----";
  }
}

std::string DateAndTime(const platform::SystemTime& time) {
  return platform::Format("%04d/%02d/%02d ", time.wYear, time.wMonth, time.wDay) +
         platform::Format("%02d:%02d:%02d   ", time.wHour, time.wMinute, time.wSecond);
}

constexpr size_t kSerialColumnWidth = 20;

}  // namespace

// Works on a copy of the record, so later changes to the context do not reach a line whose inputs
// are already gathered.
PortReportLineInputs PortReportLineInputsOf(const PortMPContext& context) {
  PortReportLineInputs inputs;
  inputs.Record = context.PortReportRecord;
  inputs.SlcTProg = context.SlcTProgResult;
  inputs.TlcTProg = context.TlcTProgResult;
  inputs.TlcTProg2 = context.TlcTProgResult2;
  inputs.SlcTProgSorting = context.SlcTProgSorting != 0;
  inputs.TlcTProgSorting = context.TlcTProgSorting != 0;
  inputs.MajorStepCode = context.MajorStepCode;
  inputs.SubErrorCode = context.SubErrorCode;
  inputs.DllApiCode = context.DllApiCode;
  inputs.DllReturnCode = context.DllReturnCode;
  return inputs;
}

// The spaces in the formats below line the values up under kPretestReportHeader, so a column can
// only be widened in both places.
std::string PretestReportLineText(const PortReportLineInputs& inputs) {
  const PortReportRecord& record = inputs.Record;
  std::string line = platform::Format("%06d  ", record.RunningNo) + platform::Format("%06d  ", record.PortIndex);
  line += DateAndTime(record.StartTime) + DateAndTime(record.EndTime);
  std::string serial(platform::FieldText(record.SerialNumber));
  // Pads a short serial to 20 characters; a longer one is not cut and pushes the rest of its line
  // to the right.
  if (serial.size() < kSerialColumnWidth) serial.append(kSerialColumnWidth - serial.size(), ' ');
  line += serial;
  line += platform::Format("    %05d        ", record.OriginalBadCount);
  line += platform::Format("    %05d         ", record.PretestBadCount);
  // The dashes take the same width as the number they replace, so the later columns stay in place.
  line += inputs.SlcTProgSorting ? platform::Format("  %04d    ", inputs.SlcTProg) : std::string("  ----    ");
  line += inputs.TlcTProgSorting ? platform::Format("     %04d   ", inputs.TlcTProg) : std::string("     ----   ");
  line += inputs.TlcTProgSorting ? platform::Format("     %04d     ", inputs.TlcTProg2) : std::string("     ----     ");
  line += platform::Format("  %s      ", StepResultText(record.PretestStepResult));
  line += platform::Format("  %s   ", StepResultText(record.DownloadIspStepResult));
  line += platform::Format("  %s      ", StepResultText(record.CheckIspStepResult));
  line += platform::Format("  %s       ", StepResultText(record.CopyCompareStepResult));
  line += platform::Format("  %s   ", StepResultText(record.ClearCopyCompareStepResult));
  line += platform::Format("  %s      ", StepResultText(record.QcCheckStepResult));
  // A final result of 0 takes the other branch too. Codes 03, 29, 1D and 01 then print as
  // "0329(1D01)".
  if (record.FinalResult == 1) {
    line += "Pass\r\n";
  } else {
    line += platform::Format("%.2X%.2X(%.2X%.2X)\t\r\n", inputs.MajorStepCode, inputs.SubErrorCode, inputs.DllApiCode,
                             inputs.DllReturnCode);
  }
  return line;
}

int AppendPretestReportLine(const std::string& path, const PortReportLineInputs& inputs) {
  // Done before each line, so a day file removed in the meantime starts again with its header.
  WritePretestReportHeader(path);
  return platform::AppendTextFile(path, PretestReportLineText(inputs)) ? 1 : 0;
}

int AppendPretestReportLine(const std::string& path, const PortMPContext& context) {
  return AppendPretestReportLine(path, PortReportLineInputsOf(context));
}

uint32_t WritePortReportLine(PortReportLineInputs inputs, const OperatorMessageSink& tell) {
  const platform::SystemTime now = platform::GetLocalTime();
  // Must come before the number is taken, because InitDailyLogFile replaces ReportRunningNo with
  // the new file's count.
  if (now.wDay != LogDate.wDay) {
    LogDate = now;
    InitDailyLogFile(tell);
  }
  // The number goes into this function's own copy of the inputs, and it is used up even if the
  // append fails.
  inputs.Record.RunningNo = ++ReportRunningNo;
  AppendPretestReportLine(DailyLogPath, inputs);
  return inputs.Record.RunningNo;
}

void WritePortReportLine(PortMPContext& context, const OperatorMessageSink& tell) {
  // The other overload only sees a copy, so the number has to be stored back into the context
  // here.
  context.PortReportRecord.RunningNo = WritePortReportLine(PortReportLineInputsOf(context), tell);
}
