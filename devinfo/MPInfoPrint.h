#pragma once
// The MP info block that a run wrote to a drive, as rows of the ID-table list: the fields of its
// MP info area that an engineer looks at (flags, versions, identities, the drive-setting table
// and the flash database as hex lines).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "devinfo/IdTableRows.h"
#include "engine/MPInfoLayout.h"

// The part of the 8 KB block that the rows come from: bytes 1000h-19FFh.
inline constexpr size_t kMPInfoAreaOffset = mpinfo::kMPInfoArea.offset;
inline constexpr size_t kMPInfoPrintedBytes = 0x0A00;
using MPInfoArea = std::array<uint8_t, kMPInfoPrintedBytes>;

// Bytes 1000h-19FFh of a whole block.
MPInfoArea MPInfoAreaOf(std::span<const uint8_t> block);

// Appends the fifteen fields in order; the drive-setting table and the flash database take 32
// rows each, the first under the field's label, the others without a caption.
void MPInfoDataPrint(MPInfoArea area, IdTableRows& rows);
