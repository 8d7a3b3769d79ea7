#pragma once
// What the info-block step computes around the library's calls: the bitmap and RDT sector counts
// it passes, the encoded data types it keeps in the MP info block, and the parameter table it
// leaves for the Linux production tool.

#include <cstdint>
#include <span>

#include "config/SystemIni.h"
#include "engine/MPFileStore.h"
#include "engine/ParameterTableLayout.h"

// Sectors of one bad-block status buffer: the parameter table's status blocks times
// kBadBlockStatusBytesPerBlock, in whole sectors.
uint32_t InfoBlockBitmapSectors(paramtable::Bytes parameterTable);
// Sectors of the RDT result: 320, or with Fw2Firmware and an RDT result of at least 160 KB, twice
// its size in KB.
uint32_t InfoBlockRdtSectors(const __SYSTEM_INI& options, uint32_t rdtResultSizeKb);
// Run-length codes the data types into the MP info block's mpinfo::kDataTypeCode; false, with the
// block unchanged, when the code does not fit it.
bool StoreDataTypeCode(std::span<const uint8_t> dataTypes, std::span<uint8_t, kMPInfoBlockSize> mpInfoBlock);
// "File For Linux Tool/ParameterTable.bin" of the program folder, replaced whole: workers that
// write at once leave one port's table, never a mix.
bool WriteLinuxToolParameterTable(paramtable::Bytes parameterTable);
