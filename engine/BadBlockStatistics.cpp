/*
 * Turns the pretest's raw bad-block data into sums, a report text and a flag list. The sums per
 * channel and CE are stored in the order given by ChCeIndex, and the report reads them back
 * through the same function, so the two must stay in step. Apart from the report file, the
 * functions work only on the buffers passed in and keep no state.
 */
#include "engine/BadBlockStatistics.h"

#include <algorithm>

#include "device/CommonServices.h"
#include "device/FileHelpers.h"
#include "engine/LibraryBuffers.h"
#include "platform/ByteOrder.h"
#include "platform/Format.h"

namespace {
constexpr size_t kCountBytesPerChCe = 32;
constexpr size_t kListEntryBytes = 4;
}  // namespace

void SumBadBlocksPerChCe(std::span<const uint8_t> countInformation, std::span<uint32_t> perChCe,
                         std::span<uint32_t> perPlane) {
  for (size_t channel = 0; channel < kChannels; ++channel) {
    for (size_t ce = 0; ce < kChipEnables; ++ce) {
      std::span<const uint8_t> group =
          countInformation.subspan((channel * kChipEnables + ce) * kCountBytesPerChCe, kCountBytesPerChCe);
      uint32_t sum = 0;
      for (uint8_t count : group) sum += count;
      perChCe[ChCeIndex(channel, ce)] = sum;
      for (size_t plane = 0; plane < kPlanes; ++plane) {
        // Only the first 16 bytes of the group enter the plane counts, while the sum above takes
        // all 32, so the four planes can add up to less than that sum.
        perPlane[PlaneChCeIndex(plane, channel, ce)] =
            uint32_t{group[plane]} + group[plane + 4] + group[plane + 8] + group[plane + 12];
      }
    }
  }
}

uint16_t SpareBlockCount(std::span<const uint8_t> statusDetail) {
  // The difference wraps at 16 bits: 5 less 7 gives 65534.
  return static_cast<uint16_t>(platform::LoadLe16(statusDetail, 0) - platform::LoadLe16(statusDetail, 2));
}

std::string TooMuchBadReportText(std::span<const uint32_t> perChCe) {
  std::string text = "Each CH/CE Total Physical Bad Block :\r\n";
  text += "     CH0     CH1     CH2     CH3\r\n";
  for (size_t ce = 0; ce < kChipEnables; ++ce) {
    text += platform::Format("CE%zu  ", ce);
    for (size_t channel = 0; channel < kChannels; ++channel) {
      // Three digits and five blanks match the eight-column step of the heading; a count of 1000
      // or more shifts the rest of its row.
      text += platform::Format("%03u     ", perChCe[ChCeIndex(channel, ce)]);
    }
    text += "\r\n";
  }
  return text;
}

void WriteTooMuchBadReport(int port, std::string_view serialText, std::span<const uint32_t> perChCe) {
  const std::string path =
      platform::Format("%s%s/Port%d_%s_TooMuchBad.txt", AppDir.c_str(), "Log File", port,
                       SerialFileName(serialText).c_str());
  AppendTextToFile(path, TooMuchBadReportText(perChCe));
}

uint32_t BadBlockBitmapToList(std::span<const uint8_t> bitmap, std::span<uint8_t> list) {
  // The first four bytes are kept for the count: a list of 12 bytes holds two entries. The size
  // test keeps the unsigned subtraction from wrapping on a shorter list.
  const size_t capacity = list.size() < kListEntryBytes ? 0 : (list.size() - kListEntryBytes) / kListEntryBytes;
  uint32_t count = 0;
  for (size_t byte = 0; byte < bitmap.size(); ++byte) {
    for (uint8_t bit = 0; bit < 4; ++bit) {
      if (!(bitmap[byte] & (1u << bit))) continue;
      if (count < capacity) {
        const size_t block = byte / kBadBlockStatusBytesPerBlock;
        const size_t within = byte % kBadBlockStatusBytesPerBlock;  // 16i + 4j + k
        // With 64 bytes a block, bit 2 of byte 86 is block 1, byte 22 within it, and gives the
        // entry 00 01 11 22.
        uint8_t* entry = list.data() + kListEntryBytes * (count + 1);
        entry[0] = static_cast<uint8_t>(block >> 8);
        entry[1] = static_cast<uint8_t>(block);
        entry[2] = static_cast<uint8_t>((within / 16) << 4 | (within / 4) % 4);
        entry[3] = static_cast<uint8_t>((within % 4) << 4 | bit);
      }
      // Counts flags beyond the capacity too, so a caller can tell from the result that the list
      // was cut short.
      ++count;
    }
  }
  if (list.size() >= kListEntryBytes) {
    for (size_t i = 0; i < kListEntryBytes; ++i) list[i] = static_cast<uint8_t>(count >> (8 * (3 - i)));
  }
  return count;
}
