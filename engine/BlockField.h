#pragma once
// The fields of the vendor blocks that the station writes and reads back (the MP info block, the
// drive-setting table, the parameter table): a field is `width` bits from bit `bit` of the
// little-endian number of `bytes` bytes at byte `offset`. A block's layout names its fields once
// (engine/MPInfoLayout.h, DriveSettingLayout.h, ParameterTableLayout.h), and its writer, its
// checker and its readers all go through them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/ByteOrder.h"

struct BlockField {
  size_t offset;
  uint8_t bytes;  // 1, 2 or 4
  uint8_t bit;
  uint8_t width;

  // Bit `bit` of the byte.
  static consteval BlockField Flag(size_t offset, uint8_t bit) { return Checked({offset, 1, bit, 1}); }
  // Bits `bit` to `bit + width - 1` of the byte.
  static consteval BlockField Bits(size_t offset, uint8_t bit, uint8_t width) {
    return Checked({offset, 1, bit, width});
  }
  static consteval BlockField U8(size_t offset) { return {offset, 1, 0, 8}; }
  static consteval BlockField U16(size_t offset) { return {offset, 2, 0, 16}; }
  static consteval BlockField U32(size_t offset) { return {offset, 4, 0, 32}; }
  // Bit `bit` of the 32-bit word.
  static consteval BlockField WordFlag(size_t offset, uint8_t bit) { return Checked({offset, 4, bit, 1}); }

  // The field `count` numbers of this size further on (the next entry of a row of numbers).
  constexpr BlockField Next(size_t count = 1) const { return {offset + count * bytes, bytes, bit, width}; }
  // The field of a block that lies at `base` inside another block.
  constexpr BlockField At(size_t base) const { return {base + offset, bytes, bit, width}; }
  constexpr uint32_t Mask() const { return (width >= 32 ? ~uint32_t{0} : (uint32_t{1} << width) - 1) << bit; }

 private:
  // A field must lie within its number; one that does not stops the compilation.
  static consteval BlockField Checked(BlockField field) {
    if (field.width == 0 || field.bit + field.width > 8 * field.bytes) throw "a field lies outside its number";
    return field;
  }
};

// A run of bytes of a block: a text, a hex id, a copied table.
struct BlockBytes {
  size_t offset;
  size_t size;

  // The run's bytes in a block (a span, an array or a vector of bytes).
  template <typename Bytes>
  auto In(Bytes&& block) const {
    return std::span(block).subspan(offset, size);
  }
  constexpr BlockBytes At(size_t base) const { return {base + offset, size}; }
};

inline uint32_t ReadField(std::span<const uint8_t> block, BlockField field) {
  uint32_t number = field.bytes == 1   ? block[field.offset]
                    : field.bytes == 2 ? platform::LoadLe16(block, field.offset)
                                       : platform::LoadLe32(block, field.offset);
  return (number & field.Mask()) >> field.bit;
}

inline bool ReadFlag(std::span<const uint8_t> block, BlockField field) { return ReadField(block, field) != 0; }

// The field's bits replaced by the value's low `width` bits; the number's other bits are kept.
inline void WriteField(std::span<uint8_t> block, BlockField field, uint32_t value) {
  const BlockField whole{field.offset, field.bytes, 0, static_cast<uint8_t>(8 * field.bytes)};
  const uint32_t number = (ReadField(block, whole) & ~field.Mask()) | ((value << field.bit) & field.Mask());
  if (field.bytes == 1) {
    block[field.offset] = static_cast<uint8_t>(number);
  } else if (field.bytes == 2) {
    platform::StoreLe16(block, field.offset, static_cast<uint16_t>(number));
  } else {
    platform::StoreLe32(block, field.offset, number);
  }
}

inline void WriteFlag(std::span<uint8_t> block, BlockField field, bool on) { WriteField(block, field, on ? 1 : 0); }

// The entry of a value list for a configuration index; none for an index outside the list.
template <typename Value, size_t N>
std::optional<Value> ListEntry(const std::array<Value, N>& list, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= N) return std::nullopt;
  return list[static_cast<size_t>(index)];
}
