// The vendor commands of the simulated controller. Each one is recognised by its opcode (C0h
// no data, C1h data to the drive, C2h data from the drive) and its sub-command in the low byte
// of CDW12, and answered here from the drive's state.

#include "sim/NvmeDrive.h"
#include "sim/NvmeLayouts.h"

namespace sim {

NvmeResult ExecuteVendorCommand(NvmeDrive&, const platform::NvmeCommand&, std::span<uint8_t>) {
  // No vendor command is answered yet: every one is an invalid opcode to the controller.
  return NvmeResult::Status(kSctGeneric, kScInvalidOpcode);
}

}  // namespace sim
