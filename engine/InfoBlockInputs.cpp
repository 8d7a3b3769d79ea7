/*
 * Computes sector counts from the parameter table and the options, packs the data types into the
 * MP info block and writes the parameter table to disk; the functions share no state.
 */
#include "engine/InfoBlockInputs.h"

#include <algorithm>
#include <array>

#include "device/BufferHelpers.h"
#include "device/CommonServices.h"
#include "engine/LibraryBuffers.h"
#include "engine/MPInfoLayout.h"
#include "platform/Files.h"

namespace {
constexpr uint32_t kDefaultRdtSectors = 0x140;
constexpr uint32_t kMinimumRdtSizeKb = 160;
}  // namespace

uint32_t InfoBlockBitmapSectors(paramtable::Bytes parameterTable) {
  return SectorsFor(ReadField(parameterTable, paramtable::kStatusBlocks) * kBadBlockStatusBytesPerBlock);
}

uint32_t InfoBlockRdtSectors(const __SYSTEM_INI& options, uint32_t rdtResultSizeKb) {
  // At exactly 160 KB both branches give 320 sectors; 200 KB gives 400.
  return options.Fw2Firmware && rdtResultSizeKb >= kMinimumRdtSizeKb ? rdtResultSizeKb * 2 : kDefaultRdtSectors;
}

bool StoreDataTypeCode(std::span<const uint8_t> dataTypes, std::span<uint8_t, kMPInfoBlockSize> mpInfoBlock) {
  std::array<uint8_t, mpinfo::kDataTypeCode.size> code{};
  // Encoded into a local array of the field's size first, so a failed encoding never touches the
  // block.
  const int length = RleEncode(dataTypes, code);
  if (length <= 0) return false;
  std::copy_n(code.begin(), length, mpinfo::kDataTypeCode.In(mpInfoBlock).begin());
  return true;
}

bool WriteLinuxToolParameterTable(paramtable::Bytes parameterTable) {
  return platform::WriteFileAtomic(AppDir + "File For Linux Tool/ParameterTable.bin", parameterTable);
}
