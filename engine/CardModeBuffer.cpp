/*
 * Packs the port's two tables back to back into one buffer and derives the sector count that goes
 * with them.
 */
#include "engine/CardModeBuffer.h"

#include <algorithm>
#include <cstring>

CardModeBuffer MakeCardModeBuffer(const PortMPContext& context) {
  CardModeBuffer buffer{std::vector<uint8_t>(kCardModeBufferBytes), 0};
  std::memcpy(buffer.Bytes.data(), context.ParamTable, paramtable::kSize);
  // A negative seed length counts as 0.
  const size_t seedBytes = std::min<size_t>(std::max(context.SeedTableLength, 0), sizeof context.SeedTable);
  std::memcpy(buffer.Bytes.data() + paramtable::kSize, context.SeedTable,
              std::min(seedBytes, kCardModeBufferBytes - paramtable::kSize));
  // Rounds up to whole sectors: a 100-byte seed gives (100 + 1024 + 511) / 512 = 3.
  buffer.Sectors = static_cast<uint32_t>((seedBytes + paramtable::kSize + 511) / 512);
  return buffer;
}
