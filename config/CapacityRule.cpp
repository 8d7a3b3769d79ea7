/*
 * Turns the stored capacity choice into a 32-bit sector count, or into a status that says why
 * there is none. The method picks the source: a fixed 0, a list entry, or the hand-typed number
 * taken as sectors or as gigabytes. ComputeCapacitySectors works on plain values alone;
 * CalcCapacitySectors feeds it from a record and stores a computed result there.
 */
#include "config/CapacityRule.h"

#include "config/ParameterLists.h"
#include "device/TextHelpers.h"
#include "platform/FixedText.h"

namespace {

CapacityResult FromSectors(int64_t sectors) {
  // 4294967295 is the largest count that passes; 4294967296 would become 0 in the cast below.
  if (sectors < 0 || sectors > UINT32_MAX) return {CapacityResult::Status::OutOfRange, 0};
  return {CapacityResult::Status::Computed, static_cast<uint32_t>(sectors)};
}

}  // namespace

CapacityResult ComputeCapacitySectors(int32_t capacityMethod, int32_t diskSizeIndex, std::string_view manualSize,
                                      bool showMoreIdema) {
  switch (capacityMethod) {
    case kCapacityDefault:
      return {CapacityResult::Status::Computed, 0};
    case kCapacityIdema:
    case kCapacitySlcMode: {
      auto sizes = DiskSizeList(capacityMethod, showMoreIdema);
      if (diskSizeIndex < 0 || static_cast<size_t>(diskSizeIndex) >= sizes.size())
        return {CapacityResult::Status::Unchanged, 0};
      return {CapacityResult::Status::Computed, sizes[static_cast<size_t>(diskSizeIndex)].sectors};
    }
    case kCapacityManual:
      return FromSectors(ParseLeadingInteger(manualSize));
    case kCapacityManualIdema: {
      // The manual size has at most 10 digits, so the product stays far inside 64 bits.
      int64_t gigabytes = ParseLeadingInteger(manualSize);
      if (gigabytes > 9'999'999'999 || gigabytes < -9'999'999'999) return {CapacityResult::Status::OutOfRange, 0};
      return FromSectors(IdemaSectors(gigabytes));
    }
    default:
      return {CapacityResult::Status::Unchanged, 0};
  }
}

bool CalcCapacitySectors(_TestProcedureStruct& record, const __SYSTEM_INI& options) {
  CapacityResult result = ComputeCapacitySectors(record.CapacityMethod, record.DiskSizeIndex,
                                                 platform::FieldText(record.ManualSize), options.ShowMoreIDEMA != 0);
  // The other two statuses carry sectors 0, which must not replace the stored capacity. Unchanged
  // still returns true.
  if (result.status == CapacityResult::Status::Computed) record.CapacitySectors = result.sectors;
  return result.status != CapacityResult::Status::OutOfRange;
}
