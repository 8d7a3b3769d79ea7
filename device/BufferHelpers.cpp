/*
 * Searches buffers and tables, counts bits, tests drive-information blocks and run-length encodes
 * data. The functions share no state and can be called in any order; results go back as values,
 * positions in the caller's buffer, or bytes in the caller's output.
 */
#include "device/BufferHelpers.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "device/DriveInfoBlock.h"
#include "device/LayoutBytes.h"

const uint8_t* MemorySearch(std::span<const uint8_t> buffer, size_t start, std::span<const uint8_t> pattern) {
  // The first test keeps the subtraction from wrapping when start lies past the end. An empty
  // pattern matches at start.
  if (start > buffer.size() || buffer.size() - start < pattern.size()) return nullptr;
  auto matchesAt = [&](size_t p) {
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (buffer[p + i] != pattern[i]) return false;
      if (pattern[i] == 0) return true;  // both sides end their text here
    }
    return true;
  };
  for (size_t p = start; p + pattern.size() <= buffer.size(); ++p) {
    if (matchesAt(p)) return buffer.data() + p;
  }
  return nullptr;
}

int FindDwordIndex(std::span<const uint32_t> values, uint32_t value) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] == value) return static_cast<int>(i);
  }
  return -1;
}

int FindRecordIndex(const void* table, int count, const void* key, int recordSize) {
  // The table's real size is unknown here: the caller must supply count whole records and a key of
  // recordSize bytes.
  if (!table || !key || recordSize <= 0 || recordSize > 512) return -1;
  const auto* records = static_cast<const uint8_t*>(table);
  for (int i = 0; i < count; ++i) {
    if (std::memcmp(records + static_cast<size_t>(i) * static_cast<size_t>(recordSize), key,
                    static_cast<size_t>(recordSize)) == 0)
      return i;
  }
  return -1;
}

int CountBits(uint32_t value, bool ones) {
  if (value == 0) return 0;
  int setBits = std::popcount(value);
  // For 20 (10100b) the width is 32 - 27 = 5; two bits are set, so three are zeros.
  int width = 32 - std::countl_zero(value);
  return ones ? setBits : width - setBits;
}

// Unlike CountBits, zeros are counted over all eight bits, so 0 has eight.
int CountByteBits(uint8_t value, bool ones) {
  int setBits = std::popcount(value);
  return ones ? setBits : 8 - setBits;
}

bool IsRdtDriveInfo(std::span<const uint8_t> block) {
  const auto info = LayoutFrom<DriveInfoBlock>(block);
  return std::string_view(info.firmwareVersion + kRdtFirmwareMarkAt, kRdtFirmwareMark.size()) == kRdtFirmwareMark;
}

bool DriveInfoFlag208Bit0(std::span<const uint8_t> block) { return LayoutFrom<DriveInfoBlock>(block).gpioFlags & 0x01; }

bool DriveInfoFlag208Bit3(std::span<const uint8_t> block) { return LayoutFrom<DriveInfoBlock>(block).gpioFlags & 0x08; }

int RleEncode(std::span<const uint8_t> data, std::span<uint8_t> out) {
  if (data.empty() || out.empty()) return 0;
  size_t written = 0;
  auto put = [&](uint8_t value, uint8_t count) {
    if (written + 2 > out.size()) return false;
    out[written++] = value;
    out[written++] = count;
    return true;
  };
  size_t i = 0;
  while (i < data.size()) {
    uint8_t value = data[i];
    uint8_t count = 0;
    // Longer runs are split: 300 bytes of 41h become 41 FF 41 2D.
    while (i < data.size() && data[i] == value && count < 255) {
      ++count;
      ++i;
    }
    if (!put(value, count)) return -1;
  }
  // No run has count 0, so this pair cannot be mistaken for data, even a run of FFh.
  if (!put(0xFF, 0x00)) return -1;
  return static_cast<int>(written);
}
