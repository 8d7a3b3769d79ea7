#pragma once
// The card-mode buffer that the pretest library's SetCardMode takes: the port's parameter table,
// then its seed table, in 9,216 zeroed bytes.

#include <cstdint>
#include <vector>

#include "engine/PortMPContext.h"

inline constexpr size_t kCardModeBufferBytes = 9216;

struct CardModeBuffer {
  std::vector<uint8_t> Bytes;  // kCardModeBufferBytes
  uint32_t Sectors = 0;        // (seed length + 1024 + 511) / 512
};

// The seed length is the context's, at most its seed table; the buffer holds what fits of it.
CardModeBuffer MakeCardModeBuffer(const PortMPContext& context);
