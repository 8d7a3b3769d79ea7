/*
 * Computes the CRC four bits at a time through a 16-entry table built at compile time. FileCrc16
 * feeds a file to Crc16 in chunks, each result being the start value of the next, and
 * AppendCrcLine writes the file's CRC into the file itself.
 */
#include "device/Crc16.h"

#include <array>

#include "platform/Files.h"
#include "platform/Format.h"

namespace {

// CRC-16/ARC of each 4-bit value: the nibble table of the reflected polynomial A001h.
constexpr std::array<uint16_t, 16> kNibbleTable = [] {
  std::array<uint16_t, 16> table{};
  for (uint16_t i = 0; i < 16; ++i) {
    uint16_t crc = i;
    for (int bit = 0; bit < 4; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    table[i] = crc;
  }
  return table;
}();
static_assert(kNibbleTable[1] == 0xCC01 && kNibbleTable[8] == 0xA001 && kNibbleTable[15] == 0x4400);

}  // namespace

uint16_t Crc16(std::span<const uint8_t> data, uint16_t crc) {
  for (uint8_t byte : data) {
    // The reflected form takes the low nibble first: XORed with the CRC's low four bits it picks
    // the table entry, and the rest of the CRC moves down by four. Byte 01h from 0 gives CC01h
    // here and C0C1h after the high nibble.
    crc = static_cast<uint16_t>(kNibbleTable[(byte ^ crc) & 0x0F] ^ (crc >> 4));
    crc = static_cast<uint16_t>(kNibbleTable[((byte >> 4) ^ crc) & 0x0F] ^ (crc >> 4));
  }
  return crc;
}

uint16_t FileCrc16(const std::string& path, size_t excludedTail) {
  auto file = platform::File::Open(path, "rb");
  if (!file) return 0;
  int64_t size = file->Size();
  if (size < 0 || static_cast<uint64_t>(size) < excludedTail) return 0;
  uint64_t remaining = static_cast<uint64_t>(size) - excludedTail;
  uint16_t crc = 0;
  uint8_t chunk[4096];
  while (remaining > 0) {
    size_t want = remaining < sizeof chunk ? static_cast<size_t>(remaining) : sizeof chunk;
    size_t got = file->Read(chunk, want);
    if (got == 0) break;
    crc = Crc16(std::span(chunk, got), crc);
    remaining -= got;
  }
  return crc;
}

std::string CrcLineText(uint16_t fileCrc, uint16_t value) { return platform::Format("CRC,%04Xh,%04Xh,\n", fileCrc, value); }

bool AppendCrcLine(const std::string& path, uint16_t value) {
  // Taken before the append, so the stored CRC covers the file only up to its own line.
  uint16_t crc = FileCrc16(path, 0);
  if (crc == 0) return false;
  return platform::AppendTextFile(path, CrcLineText(crc, value));
}
