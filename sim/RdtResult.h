#pragma once
// The result that the RDT firmware (the reliability test an ISP variant runs inside the drive)
// leaves on the flash, and the 163,840-byte block in which the controller hands it out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sim {

// One block that failed during the RDT run.
struct RdtBadBlock {
  uint8_t loop = 0;
  uint8_t failType = 0;  // 0 erase, 1 program, 2 read
  uint8_t mode = 0;      // 0 SLC, 2 TLC
  uint8_t channel = 0, chipEnable = 0, lun = 0, plane = 0;
  uint8_t maxEcc = 0;  // FEh: uncorrectable
  uint16_t block = 0, page = 0;
  uint8_t temperature = 0;
  uint8_t timeOut = 0;
};

struct RdtResult {
  bool signature = true;  // the block begins with "RDT@"
  bool finished = true;
  uint16_t failFlags = 0;
  uint8_t maxTemperature = 0;
  uint16_t runHours = 0, runSecondsInHour = 0;
  // The counts the block stores; by default the records given, and the records by fail type.
  std::optional<uint16_t> totalFails, eraseFails, programFails, readFails;
  std::vector<uint8_t> maxEcc;  // per die in stored order (chip enable, channel, die), at most 64
  std::vector<uint8_t> settings;  // the RDT settings from block byte 656 on, at most 33
  std::vector<uint16_t> slcProgramTimes, tlcProgramTimes;  // per die, at most 64 each
  std::vector<RdtBadBlock> badBlocks;  // the block holds the first 4096
};

inline constexpr size_t kRdtResultBlockBytes = 163840;
inline constexpr size_t kRdtSettingsBytes = 33;
inline constexpr size_t kRdtDieValues = 64;
inline constexpr size_t kRdtBadBlockRecords = 4096;

std::vector<uint8_t> RdtResultBlockBytes(const RdtResult& result);

// Bad-block records as a bench description writes them: records separated by ",", each the
// fields loop:type:mode:channel:chipEnable:lun:plane:ecc:block:page:temperature:timeOut
// (decimal or "0x" hexadecimal; channel to plane 0-15, block and page 16 bits, the others 8;
// fields left off at the end are 0). Nullopt for a bad text.
std::optional<std::vector<RdtBadBlock>> ParseRdtBadBlocks(std::string_view text);

}  // namespace sim
