#include "engine/CardModeBuffer.h"

#include <algorithm>
#include <cstring>

CardModeBuffer MakeCardModeBuffer(const PortMPContext& context) {
  constexpr size_t kParamTableBytes = sizeof context.ParamTable;
  CardModeBuffer buffer{std::vector<uint8_t>(kCardModeBufferBytes), 0};
  std::memcpy(buffer.Bytes.data(), context.ParamTable, kParamTableBytes);
  const size_t seedBytes = std::min<size_t>(std::max(context.SeedTableLength, 0), sizeof context.SeedTable);
  std::memcpy(buffer.Bytes.data() + kParamTableBytes, context.SeedTable,
              std::min(seedBytes, kCardModeBufferBytes - kParamTableBytes));
  buffer.Sectors = static_cast<uint32_t>((seedBytes + kParamTableBytes + 511) / 512);
  return buffer;
}
