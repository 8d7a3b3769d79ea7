/*
 * Supplies the items behind the parameter page's drop-down lists. Fixed lists come back as spans
 * over constexpr tables, so nothing is copied, while number lists are formatted into new strings.
 * Mode and option flags arrive as arguments, and no state is kept between calls.
 */
#include "config/ParameterLists.h"

#include "platform/Format.h"

std::vector<std::string> SerialLengthItems() {
  std::vector<std::string> items;
  for (int32_t length = kMinSerialLength; length <= kMaxSerialLength; ++length) {
    items.push_back(platform::Format("%d", length));
  }
  return items;
}

ParameterList CapacityMethodList(bool showSlcModeSize) {
  std::span<const std::string_view> items(kCapacityMethodItems);
  // first(4) stops just before "SLC Mode", so leaving that item out does not move positions 0 to
  // 3.
  return {showSlcModeSize ? items : items.first(kCapacitySlcMode), 0};
}

ParameterList SpareRatioList(bool brevik) {
  return brevik ? ParameterList{kSpareRatioBrevikItems, 4} : ParameterList{kSpareRatioItems, 0};
}

ParameterList PretestOptionList(bool productionMode) {
  return productionMode ? ParameterList{kPretestOptionProductionItems, 0} : ParameterList{kPretestOptionItems, 0};
}

TemperatureListEnds TemperatureListUpperEnds(bool halvardWithoutBrevik) {
  return halvardWithoutBrevik ? TemperatureListEnds{125, 135, 125, 135} : TemperatureListEnds{110, 115, 130, 0};
}

std::vector<std::string> TemperatureItems(int32_t upperDegrees) {
  std::vector<std::string> items;
  // An upper end of 0 lies below 50, so the loop never runs and the list stays empty; 110 gives 61
  // items.
  for (int32_t degrees = kLowestListTemperature; degrees <= upperDegrees; ++degrees) {
    items.push_back(platform::Format("%d C", degrees));
  }
  return items;
}

std::span<const DiskSizeItem> DiskSizeList(int32_t capacityMethod, bool showMoreIdema) {
  if (capacityMethod == kCapacityIdema) {
    return showMoreIdema ? std::span<const DiskSizeItem>(kMoreIdemaDiskSizes) : std::span<const DiskSizeItem>(kIdemaDiskSizes);
  }
  if (capacityMethod == kCapacitySlcMode) return kSlcModeDiskSizes;
  // Default, Manual and Manual IDEMA all end here.
  return kAutoDiskSizes;
}
