/*
 * Replaces a drive's namespaces with new SLC and TLC ones in a fixed order and records how far it
 * got. Run first makes the checks that only read from the drive and works out the sizes, then
 * clears the old namespaces, and last creates and attaches the new ones. Each of these commands
 * passes its code to Record, which logs it and either lets the run go on or ends it through Stop.
 * Split writes straight into the caller's outcome, so the sizes and codes reached before a stop
 * remain readable.
 */
#include "device/NamespaceSplit.h"

#include <cstring>
#include <vector>

#include "device/AdminCommandBuilders.h"
#include "device/DriveInfoBlock.h"
#include "device/LayoutBytes.h"
#include "device/NamespaceCommands.h"

namespace {

// The split reads the long form of the drive-information block.
constexpr uint32_t kDriveInfoLength = 4096;

// One namespace to create; its nsid also selects the step under which its commands are recorded.
struct PlannedNamespace {
  uint32_t nsid;
  uint64_t blocks;
  bool slc;
};

class Split {
 public:
  Split(QV5813RN* controller, NamespaceSplitOutcome& outcome) : controller_(controller), outcome_(outcome) {}

  // Ends the split at `step`; false.
  bool Stop(NamespaceSplitStep step, int code = 0) {
    outcome_.stoppedAt = step;
    outcome_.code = code;
    return false;
  }
  // Records a command's result; false (after Stop) when it ends the split. A status error is
  // let pass where the drive may rightly refuse (a namespace that is not there).
  bool Record(NamespaceSplitStep step, int code, bool statusErrorPasses = false) {
    // Logged before it is judged, so the command that ends the split is the last entry in the
    // list.
    outcome_.commands.push_back({step, code});
    // With statusErrorPasses, kCommandStatusError goes through, but kCommandTransportFailed still
    // stops the split.
    if (code == kCommandSuccess || (statusErrorPasses && code == kCommandStatusError)) return true;
    return Stop(step, code);
  }

  bool Run(uint32_t percentage) {
    if (percentage > 100) return Stop(NamespaceSplitStep::Arguments);
    if (!controller_ || !controller_->IsDetected()) return Stop(NamespaceSplitStep::Controller);
    IdentifyNamespace identify{};
    if (!controller_->ReadIdentify(LayoutBytes(identify).data(), 1, false)) {
      return Stop(NamespaceSplitStep::Capacity, kCommandStatusError);
    }
    outcome_.capacity = identify.ncap;
    if (outcome_.capacity == 0) return Stop(NamespaceSplitStep::Capacity);
    std::vector<uint8_t> driveInfo(kDriveInfoLength);
    int read = controller_->ReadDriveInfo(driveInfo.data(), kDriveInfoLength);
    if (read != kCommandSuccess) return Stop(NamespaceSplitStep::DriveInformation, read);
    const uint32_t granularity = LayoutFrom<DriveInfoBlock>(driveInfo).namespaceGranularity;
    if (granularity == 0) return Stop(NamespaceSplitStep::Granularity);
    // The return value needs no check: a percentage above 100 and a granularity of 0, the two
    // causes of failure, were ruled out above.
    CalcNamespaceSizes(outcome_.capacity, &outcome_.slcBlocks, &outcome_.tlcBlocks, percentage, granularity);

    // 0 %: one TLC namespace; otherwise the SLC namespace, then the TLC one; none of size 0.
    std::vector<PlannedNamespace> planned;
    if (percentage == 0) {
      planned.push_back({1, outcome_.tlcBlocks, false});
    } else {
      planned.push_back({1, outcome_.slcBlocks, true});
      planned.push_back({2, outcome_.tlcBlocks, false});
    }
    // At 100 percent this drops the TLC entry. With a capacity of 2 blocks the SLC size is 2 / 3 =
    // 0 as well, so the plan is empty and the run stops before the drive is changed.
    std::erase_if(planned, [](const PlannedNamespace& ns) { return ns.blocks == 0; });
    if (planned.empty()) return Stop(NamespaceSplitStep::Capacity);

    int code = 0;
    // The first command that changes the drive. Nothing is undone when a later one stops the
    // split, so every check that can fail without a change belongs above.
    NVMeFormatAllNamespaces(controller_, &code);
    if (!Record(NamespaceSplitStep::FormatAll, code, true)) return false;
    NVMeDetachNamespace(controller_, 1, &code);
    if (!Record(NamespaceSplitStep::Detach1, code, true)) return false;
    NVMeDetachNamespace(controller_, 2, &code);
    if (!Record(NamespaceSplitStep::Detach2, code, true)) return false;
    NVMeDeleteAllNamespaces(controller_, &code);
    if (!Record(NamespaceSplitStep::DeleteAll, code, true)) return false;
    // The cast loses nothing, as the percentage is at most 100. From here on statusErrorPasses
    // keeps its default of false, so a status error ends the split too.
    NVMeVendorCommandC0(controller_, static_cast<uint8_t>(percentage), &code);
    if (!Record(NamespaceSplitStep::Percentage, code)) return false;
    for (const PlannedNamespace& ns : planned) {
      IdentifyNamespace data = BuildNamespaceCreateData(ns.blocks, ns.slc);
      NVMeCreateNamespace(controller_, ns.nsid, &data, sizeof data, &code);
      // The plan holds only the ids 1 and 2, so any id but 1 is the second.
      if (!Record(ns.nsid == 1 ? NamespaceSplitStep::Create1 : NamespaceSplitStep::Create2, code)) return false;
    }
    // A loop of its own, so that attaching starts only when every planned namespace exists; a
    // failed create leaves none of the new ones attached.
    for (const PlannedNamespace& ns : planned) {
      NVMeAttachNamespace(controller_, ns.nsid, &code);
      if (!Record(ns.nsid == 1 ? NamespaceSplitStep::Attach1 : NamespaceSplitStep::Attach2, code)) return false;
    }
    return true;
  }

 private:
  QV5813RN* controller_;
  NamespaceSplitOutcome& outcome_;
};

}  // namespace

NamespaceSplitOutcome SplitNamespacesByPercent(QV5813RN* controller, uint32_t percentage) {
  NamespaceSplitOutcome outcome;
  // The temporary Split refers to the local outcome, which outlives it; Run's result is stored
  // after the other fields are filled.
  outcome.created = Split(controller, outcome).Run(percentage);
  return outcome;
}
