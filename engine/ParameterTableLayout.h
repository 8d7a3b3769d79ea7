#pragma once
// The layout of the parameter table: the 1024 bytes that the pretest library builds from the
// drive-setting table and that the pretest, the info-block step and the RDT reads hand back to
// it. The station reads the fields named here.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/BlockField.h"

namespace paramtable {

inline constexpr size_t kSize = 1024;
using Bytes = std::span<const uint8_t, kSize>;

inline constexpr BlockField kPlaneCount = BlockField::U8(0x13);
// The flash blocks that a bad-block status buffer covers (kBadBlockStatusBytesPerBlock each).
inline constexpr BlockField kStatusBlocks = BlockField::U16(0x32);
// With byte 70h of the system information, where the original bad-block status lies in the
// info block: that byte times this one, in 512-byte sectors.
inline constexpr BlockField kOrgStatusSectorFactor = BlockField::U8(0x43);

}  // namespace paramtable
