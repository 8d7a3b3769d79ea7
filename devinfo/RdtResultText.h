#pragma once
// The texts in which the RDT page shows an RDT result block: the settings the drive used, the
// pass or fail line with its reasons, the counts and run time, the highest ECC per die and the
// bad-block records with their distribution over channels and chip enables.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/RdtResultBlock.h"

// The reasons whose bits the fail flags set, in their shown order, joined by "," (no blank).
std::string RdtFailReasons(uint16_t failFlags);

// The rows of the settings list: caption and value.
std::vector<std::pair<std::string, std::string>> RdtSettingRows(const RdtResultBlock& block);

// "RDT Pass", or "RDT Fail:" with the reasons.
std::string RdtPassFailText(const RdtResultBlock& block);
std::string RdtErrorCodeText(const RdtResultBlock& block);  // the fail flags, "0x%04X"
std::string RdtRunTimeText(const RdtResultBlock& block);    // hours:minutes:seconds
std::string RdtMaxTemperatureText(const RdtResultBlock& block);

// The memo's content: the lines of the highest-ECC table, then the bad-block records as the
// texts appended one at a time (the title and up to 20 records each, lines ended by CR LF
// inside them), and the records counted per [channel][chip enable]. Records whose channel or
// chip enable lies beyond the 4 x 4 table are listed but not counted.
struct RdtBadBlockText {
  std::vector<std::string> EccLines;
  std::vector<std::string> RecordGroups;
  std::array<std::array<int, kRdtChipEnables>, kRdtChannels> BadCounts{};
};
RdtBadBlockText RdtEccAndBadBlockText(const RdtResultBlock& block);
