#pragma once
// The bad-block bookkeeping of the pretest: the counts per channel, CE and plane from the
// library's count information, the spare count, the too-much-bad report of a port, and the list
// form of a bad-block status buffer that one customer mode adds to its files.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr size_t kChannels = 4;
inline constexpr size_t kChipEnables = 4;
inline constexpr size_t kPlanes = 4;
// Index [channel][CE] and [plane][channel][CE], flattened.
inline constexpr size_t kBadBlocksPerChCeCount = kChannels * kChipEnables;
inline constexpr size_t kBadBlocksPerPlaneCount = kPlanes * kChannels * kChipEnables;
inline constexpr size_t ChCeIndex(size_t channel, size_t ce) { return channel * kChipEnables + ce; }
inline constexpr size_t PlaneChCeIndex(size_t plane, size_t channel, size_t ce) {
  return plane * kBadBlocksPerChCeCount + ChCeIndex(channel, ce);
}

// The count information holds 32 count bytes for each channel c and CE n at 128c + 32n (at least
// 512 bytes): their sum per channel and CE, and per plane p the bytes p, p+4, p+8 and p+12.
void SumBadBlocksPerChCe(std::span<const uint8_t> countInformation, std::span<uint32_t> perChCe,
                         std::span<uint32_t> perPlane);

// The blocks left as spare: the status detail's u16 at 0 less its u16 at 2, in 16 bits.
uint16_t SpareBlockCount(std::span<const uint8_t> statusDetail);

// The report text of the per-CE/channel bad counts, CR LF line ends.
std::string TooMuchBadReportText(std::span<const uint32_t> perChCe);
// The report appended to "Log File/Port<port>_<serial>_TooMuchBad.txt" in the program folder
// (the serial as a file name, SerialFileName); a file that cannot be opened is skipped.
void WriteTooMuchBadReport(int port, std::string_view serialText, std::span<const uint32_t> perChCe);

// The list form of a bad-block status buffer: the number of set flags (big-endian u32), then one
// 4-byte entry per flag in scan order, for the flag in bit l (0 to 3) of byte block x 64 + 16i +
// 4j + k: block high byte, block low byte, i << 4 | j, k << 4 | l. Entries are written while
// they fit; the count covers every flag. Returns the count.
uint32_t BadBlockBitmapToList(std::span<const uint8_t> bitmap, std::span<uint8_t> list);
