#pragma once
// One SCSI command to a disk through the direct pass-through, its sense data beside it.

#include <cstdint>
#include <span>

#include "platform/DeviceIo.h"

namespace maker {

// The command block with `data` moved to the disk (`toDisk`) or from it; true when the disk
// carried it with status GOOD.
bool SendScsiCommand(platform::DeviceHandle& disk, std::span<const uint8_t> cdb, bool toDisk, std::span<uint8_t> data,
                     uint32_t timeoutSeconds);

}  // namespace maker
