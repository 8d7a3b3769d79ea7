/*
 * Sends one SCSI command with its request block and sense buffer in a single struct, which serves
 * as both input and output.
 */
#include "maker/common/ScsiCommand.h"

#include <algorithm>
#include <cstddef>

#include "platform/StorageIoControl.h"

namespace maker {

using namespace platform;

namespace {
// The pass-through with its sense data behind it.
struct PassThrough {
  ScsiPassThroughDirect sptd;
  uint8_t sense[32];
};
}  // namespace

bool SendScsiCommand(DeviceHandle& disk, std::span<const uint8_t> cdb, bool toDisk, std::span<uint8_t> data,
                     uint32_t timeoutSeconds) {
  PassThrough request{};
  ScsiPassThroughDirect& sptd = request.sptd;
  // Cdb is a fixed array, so a longer command block is refused before anything is copied.
  if (cdb.size() > sizeof sptd.Cdb) return false;
  sptd.Length = sizeof sptd;
  sptd.CdbLength = static_cast<uint8_t>(cdb.size());
  sptd.SenseInfoLength = sizeof request.sense;
  sptd.DataIn = toDisk ? SCSI_IOCTL_DATA_OUT : SCSI_IOCTL_DATA_IN;
  sptd.DataTransferLength = static_cast<uint32_t>(data.size());
  sptd.TimeOutValue = timeoutSeconds;
  sptd.DataBuffer = data.data();
  // The sense buffer is given as an offset from the start of the request, so both must stay in one
  // block.
  sptd.SenseInfoOffset = offsetof(PassThrough, sense);
  std::copy(cdb.begin(), cdb.end(), sptd.Cdb);
  return disk.IoControl(IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request, &request, sizeof request) &&
         sptd.ScsiStatus == 0;
}

}  // namespace maker
