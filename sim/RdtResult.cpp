/*
 * Builds the 163,840-byte result block from an RdtResult and turns the text form of bad-block
 * records into RdtBadBlock values. The two directions meet only in RdtResult::badBlocks, which the
 * parser's records can fill and the block builder then packs. The block starts out all zero, so
 * whatever the result leaves out reads as zero. Lists that are too long are cut to their fixed
 * area, while the parser rejects a whole text for one bad field.
 */
#include "sim/RdtResult.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "platform/ByteOrder.h"

namespace sim {

namespace {

// Offsets in the block and in one 32-byte bad-block record.
constexpr size_t kFinished = 8, kMaxTemperature = 9, kFailFlags = 10, kRunHours = 12, kRunSeconds = 14;
constexpr size_t kTotalFails = 32, kEraseFails = 34, kProgramFails = 36, kReadFails = 38;
constexpr size_t kMaxEcc = 48, kSettings = 656, kSlcProgramTimes = 2080, kTlcProgramTimes = 2208;
// The record area ends exactly with the block: 32768 + 4096 * 32 = 163840. Changing one of these
// numbers means changing the block size or the record limit too.
constexpr size_t kBadBlocks = 32768, kRecordBytes = 32;

uint16_t CountOfType(const RdtResult& result, uint8_t failType) {
  return static_cast<uint16_t>(std::count_if(result.badBlocks.begin(), result.badBlocks.end(),
                                             [failType](const RdtBadBlock& bad) { return bad.failType == failType; }));
}

// Packs two 4-bit numbers into each of bytes 3 and 4, so channel 3 with chip enable 1 gives 31h.
// Bytes 11 to 14 are not written and keep the block's zeros.
void PutRecord(std::span<uint8_t> record, const RdtBadBlock& bad) {
  record[0] = bad.loop;
  record[1] = bad.failType;
  record[2] = bad.mode;
  record[3] = static_cast<uint8_t>(bad.channel << 4 | (bad.chipEnable & 0x0F));
  record[4] = static_cast<uint8_t>(bad.lun << 4 | (bad.plane & 0x0F));
  record[5] = bad.maxEcc;
  platform::StoreLe16(record, 6, bad.block);
  platform::StoreLe16(record, 8, bad.page);
  record[10] = bad.temperature;
  record[15] = bad.timeOut;
}

}  // namespace

std::vector<uint8_t> RdtResultBlockBytes(const RdtResult& result) {
  std::vector<uint8_t> block(kRdtResultBlockBytes, 0);
  if (result.signature) std::memcpy(block.data(), "RDT@", 4);
  block[kFinished] = result.finished ? 1 : 0;
  block[kMaxTemperature] = result.maxTemperature;
  platform::StoreLe16(block, kFailFlags, result.failFlags);
  platform::StoreLe16(block, kRunHours, result.runHours);
  platform::StoreLe16(block, kRunSeconds, result.runSecondsInHour);
  // A count given in the result wins over the counted one, so a block can state totals that
  // disagree with its records. The counted values cover the whole list, including records past the
  // first 4096 that are not written.
  platform::StoreLe16(block, kTotalFails, result.totalFails.value_or(static_cast<uint16_t>(result.badBlocks.size())));
  platform::StoreLe16(block, kEraseFails, result.eraseFails.value_or(CountOfType(result, 0)));
  platform::StoreLe16(block, kProgramFails, result.programFails.value_or(CountOfType(result, 1)));
  platform::StoreLe16(block, kReadFails, result.readFails.value_or(CountOfType(result, 2)));
  std::copy_n(result.maxEcc.begin(), std::min(result.maxEcc.size(), kRdtDieValues), block.begin() + kMaxEcc);
  std::copy_n(result.settings.begin(), std::min(result.settings.size(), kRdtSettingsBytes), block.begin() + kSettings);
  for (size_t die = 0; die < std::min(result.slcProgramTimes.size(), kRdtDieValues); ++die)
    platform::StoreLe16(block, kSlcProgramTimes + 2 * die, result.slcProgramTimes[die]);
  for (size_t die = 0; die < std::min(result.tlcProgramTimes.size(), kRdtDieValues); ++die)
    platform::StoreLe16(block, kTlcProgramTimes + 2 * die, result.tlcProgramTimes[die]);
  for (size_t i = 0; i < std::min(result.badBlocks.size(), kRdtBadBlockRecords); ++i)
    PutRecord(std::span(block).subspan(kBadBlocks + i * kRecordBytes, kRecordBytes), result.badBlocks[i]);
  return block;
}

std::optional<std::vector<RdtBadBlock>> ParseRdtBadBlocks(std::string_view text) {
  std::vector<RdtBadBlock> records;
  // Empty or blank text means no records, which is a valid answer and not an error.
  if (text.find_first_not_of(' ') == std::string_view::npos) return records;
  size_t start = 0;
  // With <= a text ending in a comma gets one more, empty record, which the empty-field check
  // rejects. After the last record start is size + 1 and the loop ends.
  while (start <= text.size()) {
    const size_t end = std::min(text.find(',', start), text.size());
    std::string record(text.substr(start, end - start));
    record.erase(std::remove(record.begin(), record.end(), ' '), record.end());
    uint64_t fields[12] = {};
    size_t count = 0;
    for (size_t at = 0; at <= record.size(); ++count) {
      const size_t colon = std::min(record.find(':', at), record.size());
      const std::string field = record.substr(at, colon - at);
      char* stop = nullptr;
      const uint64_t value = std::strtoull(field.c_str(), &stop, 0);
      const uint64_t limit = count == 8 || count == 9 ? 0xFFFF : count >= 3 && count <= 6 ? 0x0F : 0xFF;
      // The count test comes first in the condition and before the store, so a 13th field fails
      // instead of writing past fields. A number too large for strtoull comes back as the maximum
      // value and fails the limit.
      if (count == 12 || field.empty() || *stop != '\0' || value > limit) return std::nullopt;
      fields[count] = value;
      at = colon + 1;
    }
    RdtBadBlock bad;
    // The order of the pointers must match the field order of the text. The limits above already
    // guarantee that the casts lose nothing.
    uint8_t* bytes[] = {&bad.loop, &bad.failType, &bad.mode, &bad.channel, &bad.chipEnable, &bad.lun,
                        &bad.plane, &bad.maxEcc};
    for (size_t i = 0; i < 8; ++i) *bytes[i] = static_cast<uint8_t>(fields[i]);
    bad.block = static_cast<uint16_t>(fields[8]);
    bad.page = static_cast<uint16_t>(fields[9]);
    bad.temperature = static_cast<uint8_t>(fields[10]);
    bad.timeOut = static_cast<uint8_t>(fields[11]);
    records.push_back(bad);
    start = end + 1;
  }
  return records;
}

}  // namespace sim
