/*
 * Turns an RDT result block into the strings the page shows, without changing the block or keeping
 * anything between calls. The settings, verdict, run time and temperature come from short
 * independent functions; the verdict takes its reasons from the same flag table that other callers
 * can use directly. The largest function goes through the ECC maxima first and the bad-block
 * records second, passing each record to one line formatter while it numbers, groups and counts
 * them. Headings and row formats are aligned by fixed widths, so a change to one needs the same
 * change in the other.
 */
#include "devinfo/RdtResultText.h"

#include "platform/Format.h"

namespace {

constexpr int kRecordsPerGroup = 20;
constexpr uint8_t kReferenceTotalBad = 0, kNoReference = 1;
constexpr uint8_t kEraseFail = 0, kProgramFail = 1, kReadFail = 2;
constexpr uint8_t kSlcMode = 0, kTlcMode = 2;

std::string EnableText(bool enabled) { return enabled ? "Enable" : "Disable"; }

// A threshold in its unit; 0 is no threshold.
std::string ThresholdText(int value, const char* format) {
  return value == 0 ? "Don't Care" : platform::Format(format, value);
}

// The sequence is the record's position in the whole list, while typeCount is its running number
// within its own fail type. A third record that is the first read failure therefore starts with
// "Read Fail 1" and has sequence 3.
std::string RecordLine(const RdtBadBlockRecord& record, int sequence, int typeCount) {
  static constexpr const char* kFailTypes[] = {"Erase Fail %d", "Program Fail %d", "Read Fail %d"};
  // The comparison comes before the indexing because a type above 2 has no entry in the
  // three-element array.
  const char* failType = record.FailType <= kReadFail ? kFailTypes[record.FailType] : "Unknown Fail %d";
  const char* mode = record.Mode == kSlcMode ? "SLC" : record.Mode == kTlcMode ? "TLC" : "Unknown";
  // The count is formatted first and the result padded afterwards, so the column stays 19 wide
  // whether the count has one digit or several.
  std::string line = platform::Format("%-19s", platform::Format(failType, typeCount).c_str());
  line += platform::Format("%4d", sequence);
  line += platform::Format("  %4d", record.LoopNumber);
  line += platform::Format("  %-8s", mode);
  line += platform::Format("0x%04X / %-4d  ", record.Block, record.Block);
  // An erase works on a whole block, so there is no page to show. The "xx" and 13 blanks take the
  // same 15 columns as a page such as "0x0123 / 291   ", which keeps the later columns in place.
  line += record.FailType == kEraseFail ? "xx" + std::string(13, ' ')
                                        : platform::Format("0x%04X / %-4d  ", record.Page, record.Page);
  line += record.MaxEccBits == kRdtEccUncorrectable ? platform::Format("  %5s", "UNC")
                                                    : platform::Format("  %5d", record.MaxEccBits);
  // Channel and chip enable share one byte, high half first: 0x21 is channel 2, chip enable 1. LUN
  // and plane are packed the same way.
  line += platform::Format("  %2d", record.ChannelCe >> 4);
  line += platform::Format("  %2d", record.ChannelCe & 0x0F);
  line += platform::Format("  %3d", record.LunPlane >> 4);
  line += platform::Format("  %5d", record.LunPlane & 0x0F);
  line += platform::Format("  %3d'C", record.Temperature);
  line += platform::Format("  %.3s", record.TimeOut ? "Yes" : "No");
  return line + "\r\n";
}

}  // namespace

// Flags of 0 give an empty string. A set bit that has no row in the table adds nothing to the
// text.
std::string RdtFailReasons(uint16_t failFlags) {
  static constexpr struct {
    uint16_t bit;
    const char* text;
  } kReasons[] = {
      {kRdtFailFlashTimeOut, "Flash TimeOut"},
      {kRdtFailVdtError, "VDT Error"},
      {kRdtFailTotalOverThreshold, "Total Fail Count Over TH"},
      {kRdtFailEraseOverThreshold, "Erase Fail Count Over TH"},
      {kRdtFailProgramOverThreshold, "Program Fail Count Over TH"},
      {kRdtFailReadOverThreshold, "Read Fail Count Over TH"},
      {kRdtFailTemperatureOverThreshold, "Temperature Over TH"},
  };
  std::string text;
  for (const auto& reason : kReasons) {
    if (!(failFlags & reason.bit)) continue;
    if (!text.empty()) text += ",";
    text += reason.text;
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> RdtSettingRows(const RdtResultBlock& block) {
  // A mode other than these two leaves the value empty, but the row itself stays in the list.
  const std::string referenceMode = block.ReferenceMode == kReferenceTotalBad ? "Ref Total Bad"
                                    : block.ReferenceMode == kNoReference     ? "No Ref Mode"
                                                                              : "";
  return {
      {"Ref Mode", referenceMode},
      {"SLC Loop", platform::Format("%d", block.SlcLoopCount)},
      {"SLC ECC TH", platform::Format("%d bits", block.SlcEccThreshold)},
      {"TLC Loop", platform::Format("%d", block.TlcLoopCount)},
      {"TLC ECC TH", platform::Format("%d bits", block.TlcEccThreshold)},
      {"Erase Mode", EnableText(block.TestItems & kRdtTestErase)},
      {"Program Mode", EnableText(block.TestItems & kRdtTestProgram)},
      {"Read Mode", EnableText(block.TestItems & kRdtTestRead)},
      {"Test Mode", block.TestItems & kRdtWriteAllThenRead ? "Write All Block Then Read" : "One Block Write/Read"},
      {"Temperature TH", ThresholdText(block.TemperatureThreshold, "%d'C")},
      {"Total Fail TH", ThresholdText(block.TotalFailThreshold, "%d Counts")},
      {"Erase Fail TH", ThresholdText(block.EraseFailThreshold, "%d Counts")},
      {"Program Fail TH", ThresholdText(block.ProgramFailThreshold, "%d Counts")},
      {"Read Fail TH", ThresholdText(block.ReadFailThreshold, "%d Counts")},
  };
}

std::string RdtPassFailText(const RdtResultBlock& block) {
  return block.FailFlags == 0 ? "RDT Pass" : "RDT Fail:" + RdtFailReasons(block.FailFlags);
}

std::string RdtErrorCodeText(const RdtResultBlock& block) { return platform::Format("0x%04X", block.FailFlags); }

std::string RdtRunTimeText(const RdtResultBlock& block) {
  // The seconds count within the current hour, not from the start of the run: 5 hours and 754
  // seconds give "5:12:34".
  return platform::Format("%d:%02d:%02d", block.RunHours, block.RunSecondsInHour / 60, block.RunSecondsInHour % 60);
}

std::string RdtMaxTemperatureText(const RdtResultBlock& block) {
  return platform::Format("%2d'C", block.MaxTemperature);
}

RdtBadBlockText RdtEccAndBadBlockText(const RdtResultBlock& block) {
  RdtBadBlockText text;
  const std::string dashes(103, '-');
  text.EccLines = {dashes, "<<<   RDT Max ECC by Die   >>>",
                   "              DIE0                      DIE1                      DIE2                      DIE3",
                   "       CH0  CH1  CH2  CH3        CH0  CH1  CH2  CH3        CH0  CH1  CH2  CH3        CH0  CH1  CH2  CH3"};
  for (int ce = 0; ce < kRdtChipEnables; ++ce) {
    std::string row;
    for (int die = 0; die < kRdtDies; ++die) {
      const auto ecc = [&](int channel) { return int(block.MaxEccBits[ce][channel][die]); };
      // The format names four channels one by one, so it does not follow a change of kRdtChannels.
      // Dies after the first get one more leading blank to match the spacing of the heading.
      row += platform::Format(die == 0 ? "  CE%-2d %3d  %3d  %3d  %3d" : "   CE%-2d %3d  %3d  %3d  %3d", ce, ecc(0), ecc(1),
                              ecc(2), ecc(3));
    }
    text.EccLines.push_back(row);
  }
  text.EccLines.push_back(dashes);

  const uint32_t records = RdtBadBlockRecordsInUse(block);
  const std::string groupHeader =
      "Fail type          Seq   Loop  Mode    Block          Page           Max ECC  CH  CE  Lun  Plane   Temp  "
      "TimeOut\r\n" +
      std::string(112, '-') + "\r\n";
  std::string group = "<<<   Bad Block Information   >>>\r\n";
  // The fourth counter is shared by all unknown fail types.
  int typeCounts[4] = {};
  for (uint32_t index = 0; index < records; ++index) {
    // With 45 records a new group starts at index 0, 20 and 40, giving groups of 20, 20 and 5. The
    // first also carries the title; the others begin with the column heading.
    if (index % kRecordsPerGroup == 0) {
      if (index != 0) {
        // The group already ends in CR LF, so these two blanks form a separating line once the
        // memo adds its own line end.
        text.RecordGroups.push_back(group + "  ");
        group.clear();
      }
      group += groupHeader;
    }
    const RdtBadBlockRecord& record = block.BadBlocks[index];
    int& typeCount = typeCounts[record.FailType <= kReadFail ? record.FailType : 3];
    group += RecordLine(record, static_cast<int>(index) + 1, ++typeCount);
    const int channel = record.ChannelCe >> 4, ce = record.ChannelCe & 0x0F;
    if (channel < kRdtChannels && ce < kRdtChipEnables) ++text.BadCounts[channel][ce];
  }
  // The memo ends every addition with a line end of its own.
  if (group.ends_with("\r\n")) group.resize(group.size() - 2);
  // This is reached without records too, and the only group is then the title.
  text.RecordGroups.push_back(group);
  return text;
}
