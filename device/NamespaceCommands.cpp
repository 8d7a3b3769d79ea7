/*
 * Builds the namespace commands and sends them through one controller call, turning its result
 * code into a bool and an optional detailed code. Each command function ends in Send, attach and
 * detach by way of SendAttachment, and Report stores the code. CalcNamespaceSizes sends nothing
 * and only divides a block count.
 */
#include "device/NamespaceCommands.h"

#include <cstring>
#include <vector>

#include "device/AdminCommandBuilders.h"

namespace {

bool Report(int code, int* result) {
  if (result) *result = code;
  return code == kCommandSuccess;
}

bool Send(QV5810* controller, const platform::NvmeCommand& command, void* data, uint32_t length, int* result) {
  if (!controller) return Report(kCommandBadArguments, result);
  return Report(controller->SendVendorCommand(data, length, command), result);
}

bool SendAttachment(QV5810* controller, uint32_t nsid, bool detach, int* result) {
  // Attach and detach send the same list and differ only in the flag.
  NvmeControllerList list = BuildControllerList();
  return Send(controller, BuildNamespaceAttachment(nsid, detach), &list, sizeof list, result);
}

}  // namespace

bool NVMeFormatAllNamespaces(QV5810* controller, int* result) {
  return Send(controller, BuildFormatNvm(kAllNamespaces), nullptr, 0, result);
}

bool NVMeDetachNamespace(QV5810* controller, uint32_t nsid, int* result) {
  return SendAttachment(controller, nsid, true, result);
}

bool NVMeAttachNamespace(QV5810* controller, uint32_t nsid, int* result) {
  return SendAttachment(controller, nsid, false, result);
}

bool NVMeDeleteAllNamespaces(QV5810* controller, int* result) {
  // A vector of this size starts zeroed, so the delete carries an all-zero structure.
  std::vector<uint8_t> zeros(sizeof(IdentifyNamespace));
  return Send(controller, BuildNamespaceManagement(kAllNamespaces, true), zeros.data(),
              static_cast<uint32_t>(zeros.size()), result);
}

bool NVMeCreateNamespace(QV5810* controller, uint32_t nsid, const void* data, uint32_t length, int* result) {
  // The core reads the data of a command to the drive only; it goes from a copy.
  std::vector<uint8_t> copy(length);
  // memcpy must not get a null pointer. Null data goes on as null with its length unchanged, which
  // leaves the mismatch to SendVendorCommand.
  if (data && length) std::memcpy(copy.data(), data, length);
  return Send(controller, BuildNamespaceManagement(nsid, false), data ? copy.data() : nullptr, length, result);
}

bool NVMeVendorCommandC0(QV5810* controller, uint8_t value, int* result) {
  return Send(controller, BuildVendorCommandC0(value), nullptr, 0, result);
}

bool CalcNamespaceSizes(uint64_t total, uint64_t* slc, uint64_t* tlc, uint32_t percentage, uint64_t granularity) {
  // Only a mixed split divides by the granularity, so 0 is accepted at 0 and 100 percent.
  if (percentage > 100 || (percentage > 0 && percentage < 100 && granularity == 0)) return false;
  if (percentage == 0) {
    *slc = 0;
    *tlc = total;
  } else if (percentage == 100) {
    *slc = total / 3;
    *tlc = 0;
  } else {
    // Dividing first keeps the product from overflowing, and the lost remainder falls to the SLC
    // share. For 1050 blocks, 30 percent and granularity 64: 10 * 70 = 700, TLC 696, SLC 350 / 3 =
    // 116, rounded to 64.
    uint64_t tlcCapacity = total / 100 * (100 - percentage);
    *tlc = tlcCapacity & ~uint64_t{7};
    *slc = (total - tlcCapacity) / 3;
    // A size below the granularity is kept, as rounding it down would give 0: 116 stays 116 at
    // granularity 128.
    if (*slc > granularity) *slc = *slc / granularity * granularity;
  }
  return true;
}
