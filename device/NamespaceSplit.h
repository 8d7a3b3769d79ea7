#pragma once
// The split of a drive into an SLC namespace and a TLC namespace by a percentage of SLC, as the
// production engine runs it on a port's controller: the capacity of namespace 1 and the
// granularity of the drive information first, then format, detach and delete of the old
// namespaces, the percentage to the controller, and the creation and attachment of the new
// ones. Every command's result is kept in the outcome, so a refused or failed command is
// reported to the caller instead of being passed over.

#include <cstdint>
#include <vector>

#include "device/QV5813RN.h"

enum class NamespaceSplitStep {
  None,
  Arguments,         // a percentage above 100
  Controller,        // no controller, or it has no drive
  Capacity,          // Identify Namespace 1 failed, or it left nothing to split
  DriveInformation,  // the drive-information read failed
  Granularity,       // the drive information gives a granularity of 0
  FormatAll,
  Detach1,
  Detach2,
  DeleteAll,
  Percentage,        // the vendor command C0h with the percentage
  Create1,
  Create2,
  Attach1,
  Attach2,
};

struct NamespaceCommandOutcome {
  NamespaceSplitStep step;
  int code;  // the command's result (QV5810::SendVendorCommand's codes)
};

struct NamespaceSplitOutcome {
  bool created = false;  // every namespace of the split was created and attached
  // The step that ended a split that did not complete, and its command's result (0 for the
  // checks that send no command; kCommandStatusError for a failed Identify).
  NamespaceSplitStep stoppedAt = NamespaceSplitStep::None;
  int code = 0;
  uint64_t capacity = 0;  // of namespace 1 before the split, in logical blocks
  uint64_t slcBlocks = 0;
  uint64_t tlcBlocks = 0;
  std::vector<NamespaceCommandOutcome> commands;  // every command sent, in order
};

// Splits the drive of `controller` (percentage 0 to 100; 0: one TLC namespace of the whole
// capacity, 100: one SLC namespace of a third of it). Nothing is changed on the drive unless
// the capacity, the drive information and its granularity are known. A format, detach or
// delete of the old namespaces that the drive fails with a status (a namespace that is not
// there) does not stop the split; any command that the transport refuses does, and so does any
// failure from the percentage on.
NamespaceSplitOutcome SplitNamespacesByPercent(QV5813RN* controller, uint32_t percentage);
