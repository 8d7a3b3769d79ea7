#pragma once
// The controller's global erase-count table as rows of the ID-table list: one row per block.

#include <cstdint>
#include <span>

#include "devinfo/IdTableRows.h"

// A row "Block %d" per block from 0 to count - 1 (at most the table's entries) with the block's
// little-endian 16-bit entry: its erase count (bits 14-0), or "Marked Bad or no exist" for FFFFh.
void EraseCountPrint(std::span<const uint8_t> table, int count, IdTableRows& rows);
