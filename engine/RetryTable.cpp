/*
 * Picks a retry table file by the flash part name, loads it into a fixed 512-byte buffer and
 * patches it into an ISP image that carries the matching tag. Reading and placing are separate
 * calls, so a caller must have a successful read before it places the table.
 */
#include "engine/RetryTable.h"

#include <algorithm>
#include <string>

#include "device/CommonServices.h"
#include "device/FileHelpers.h"
#include "device/TextHelpers.h"

namespace {

constexpr size_t kRetryTableAt = 0x1D8;
// The tag lies inside the area the table covers, at table offset 9 (1E1h - 1D8h), so placing the
// table overwrites it with the table's own bytes.
constexpr size_t kRetryTableTagAt = 0x1E1;
constexpr std::string_view kRetryTableTag = "RrTable";

std::string_view RetryTableName(std::string_view partName, const OperatorMessageSink& tell) {
  if (Contains(partName, "128Gbit")) return "Tables/SNDKBics3_128GRetryTab.bin";
  if (Contains(partName, "256Gbit")) return "Tables/SNDKBics3_256GRetryTab.bin";
  if (Contains(partName, "512Gbit")) return "Tables/SNDKBics3_512GRetryTab.bin";
  tell(ErrorMessage("There is no this Sandisk Bics3 Retry Table File, Please Check FW RD"));
  return "Tables/SNDKBics3_256GRetryTab.bin";
}

}  // namespace

bool UsesRetryTable(bool halvardMode, uint32_t flashType) { return !halvardMode && flashType == 3; }

bool ReadRetryTable(std::string_view flashPartName, std::span<uint8_t, kRetryTableSize> table,
                    const OperatorMessageSink& tell) {
  std::fill(table.begin(), table.end(), 0);
  const std::string path = AppDir + std::string(RetryTableName(flashPartName, tell));
  if (ReadFileToBuffer(path, table) < 0) {
    tell(ErrorMessage("Cannot Open " + path));
    return false;
  }
  return true;
}

bool PlaceRetryTable(std::span<uint8_t> image, size_t length, std::span<const uint8_t, kRetryTableSize> table) {
  length = std::min(length, image.size());
  // The length test comes first: 1D8h + 200h needs at least 984 bytes, which also keeps the tag
  // compare inside the image.
  if (length < kRetryTableAt + kRetryTableSize ||
      !std::equal(kRetryTableTag.begin(), kRetryTableTag.end(), image.begin() + kRetryTableTagAt)) {
    return false;
  }
  std::copy(table.begin(), table.end(), image.begin() + kRetryTableAt);
  return true;
}
