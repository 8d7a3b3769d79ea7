#pragma once
// The split of a port's drive into an SLC and a TLC namespace by a percentage of SLC, for the
// main flow and the information pages' hidden double click: the device layer's split on the
// port's controller (device/NamespaceSplit.h).

#include <cstdint>

class InitQvxDiskThread;
struct PortMapEntry;

// True when the namespaces of the split were created and attached; false without a drive on
// the entry, or when the split stopped (see SplitNamespacesByPercent).
bool SplitSlcTlcNamespaces(const PortMapEntry& entry, uint32_t slcPercentage);

// The percentage of a CMB_SlcNsPercentage position: ten per item, "100%" for any above 50 %.
uint32_t SlcPercentageOfItem(int32_t itemIndex);

// The main flow's split (its row's condition is the flow's): "set SLC Namespace percentage" at
// 92 %, then the port's drive split by the percentage of the run settings' CMB_SlcNsPercentage
// position. Its outcome is not looked at.
void SetSlcNamespacePercentage(InitQvxDiskThread& worker);
