#pragma once
// Little-endian numbers inside byte buffers: the drive's data pages, the vendor blocks, the
// library's tables and the files the station writes all hold them so. Loads and stores go byte
// by byte, so a number may start at any offset and the host's own byte order does not matter.
// The number's bytes must lie inside the buffer.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// The number whose sizeof(Number) bytes start at byte `at`, least significant byte first.
template <std::unsigned_integral Number>
Number LoadLe(std::span<const uint8_t> bytes, size_t at = 0) {
  Number value = 0;
  for (size_t i = 0; i < sizeof(Number); ++i) value |= static_cast<Number>(Number{bytes[at + i]} << (8 * i));
  return value;
}

// The value's sizeof(Number) bytes from byte `at` on, least significant byte first.
template <std::unsigned_integral Number>
void StoreLe(std::span<uint8_t> bytes, size_t at, Number value) {
  for (size_t i = 0; i < sizeof(Number); ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint16_t LoadLe16(std::span<const uint8_t> bytes, size_t at = 0) { return LoadLe<uint16_t>(bytes, at); }
inline uint32_t LoadLe32(std::span<const uint8_t> bytes, size_t at = 0) { return LoadLe<uint32_t>(bytes, at); }
inline uint64_t LoadLe64(std::span<const uint8_t> bytes, size_t at = 0) { return LoadLe<uint64_t>(bytes, at); }
inline void StoreLe16(std::span<uint8_t> bytes, size_t at, uint16_t value) { StoreLe<uint16_t>(bytes, at, value); }
inline void StoreLe32(std::span<uint8_t> bytes, size_t at, uint32_t value) { StoreLe<uint32_t>(bytes, at, value); }
inline void StoreLe64(std::span<uint8_t> bytes, size_t at, uint64_t value) { StoreLe<uint64_t>(bytes, at, value); }

}  // namespace platform
