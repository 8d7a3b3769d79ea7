#include "engine/PretestReport.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "device/CommonServices.h"
#include "device/MessageFunctions.h"
#include "engine/PortMPContext.h"
#include "platform/Files.h"
#include "platform/Format.h"

std::string DailyLogPath;
uint32_t ReportRunningNo = 0;
platform::SystemTime LogDate{};

namespace {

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

void GetLastPretestReportNo(const std::string& path, uint32_t& runningNo) {
  if (WritePretestReportHeader(path) == 0) return;
  std::optional<std::string> text = platform::ReadTextFile(path);
  if (!text) {
    ShowWarningMessage("Cannot open " + path);
    return;
  }
  bool headerSeen = false;
  for (std::string_view line : platform::SplitLines(*text)) {
    if (!headerSeen) {
      headerSeen = line.find("Pretest") != std::string_view::npos;
      continue;
    }
    runningNo = std::max(runningNo, LeadingRunningNo(line));
  }
}

void InitDailyLogFile() {
  platform::SystemTime today = platform::GetLocalTime();
  DailyLogPath = AppDir + "Log File/" + platform::Format("%04d%02d%02d.txt", today.wYear, today.wMonth, today.wDay);
  ReportRunningNo = 0;
  GetLastPretestReportNo(DailyLogPath, ReportRunningNo);
}

void RecordPortTestStart(PortMPContext& context) {
  PortReportRecord& record = context.PortReportRecord;
  record = PortReportRecord{};
  record.PortIndex = context.UiPortIndex;
  record.StartTime = platform::GetLocalTime();
  std::memcpy(record.Model, context.ModelText, sizeof record.Model);
  std::memcpy(record.SerialNumber, context.SerialText, sizeof record.SerialNumber - 1);
  std::memcpy(record.PPID, context.PpidText, sizeof record.PPID);
  std::memcpy(record.Guid, context.GuidBytes, sizeof record.Guid);
}
