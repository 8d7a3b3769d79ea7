/*
 * Turns a list position of the run settings into an SLC percentage and has the device layer split
 * the port's drive by it.
 */
#include "engine/SlcTlcNamespaces.h"

#include "device/NamespaceSplit.h"
#include "device/PortMap.h"
#include "engine/InitQvxDiskThread.h"

namespace {
constexpr int32_t kPercentPerItem = 10;
constexpr uint32_t kLargestPartialPercentage = 50;
constexpr uint32_t kWholeDrivePercentage = 100;
constexpr int kSplitProgress = 92;
}  // namespace

bool SplitSlcTlcNamespaces(const PortMapEntry& entry, uint32_t slcPercentage) {
  return SplitNamespacesByPercent(entry.Controller, slcPercentage).created;
}

uint32_t SlcPercentageOfItem(int32_t itemIndex) {
  // Position 5 gives 50 and stays; position 6 gives 60, above the limit, and becomes 100. A
  // negative position, as with no selection, gives 0.
  const uint32_t percentage = itemIndex < 0 ? 0 : static_cast<uint32_t>(itemIndex * kPercentPerItem);
  return percentage > kLargestPartialPercentage ? kWholeDrivePercentage : percentage;
}

void SetSlcNamespacePercentage(InitQvxDiskThread& worker) {
  worker.ShowStepStatus("set SLC Namespace percentage", kSplitProgress, true);
  const PortMPContext& context = worker.Context();
  SplitSlcTlcNamespaces(*context.PortMapEntry, SlcPercentageOfItem(context.PortRunSettings.SlcNsPercentageIndex));
}
