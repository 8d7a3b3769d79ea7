#pragma once
// The read-retry table of the SanDisk BiCS3 parts (flash type 3), chosen by the flash part's
// size and placed into an ISP image (core 1 first) whose core 1 is tagged for it. The run-file
// loading and the Linux tool's packages place it alike.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "device/OperatorMessage.h"

inline constexpr size_t kRetryTableSize = 512;

// True when an ISP image in this mode and of this flash type takes a retry table: Halvard mode
// off and flash type 3.
bool UsesRetryTable(bool halvardMode, uint32_t flashType);

// Reads Tables/SNDKBics3_<128G|256G|512G>RetryTab.bin by "128Gbit", "256Gbit" or "512Gbit" in
// the part name; with none of them, after telling "There is no this Sandisk Bics3 Retry Table
// File, Please Check FW RD", the 256G one. False after telling "Cannot Open <path>" for a
// missing or larger file.
bool ReadRetryTable(std::string_view flashPartName, std::span<uint8_t, kRetryTableSize> table,
                    const OperatorMessageSink& tell);

// Copies the table to 1D8h of the image's first `length` bytes when the 7 bytes at 1E1h read
// "RrTable" and the table lies inside them; true when it was placed.
bool PlaceRetryTable(std::span<uint8_t> image, size_t length, std::span<const uint8_t, kRetryTableSize> table);
