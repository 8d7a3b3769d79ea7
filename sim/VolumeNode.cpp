// A volume of the simulated machine ("\\.\E:"): its disk extent, the lock held by one handle,
// dismount and mount. Every other request goes to the disk under it.

#include <cctype>
#include <cstring>
#include <utility>

#include "platform/Format.h"
#include "platform/StorageIoControl.h"
#include "sim/MachineNodes.h"

namespace sim {

using namespace platform;

VolumeNode::VolumeNode(char letter, DiskNode& disk, bool inUse, std::string fileSystem, std::string label)
    : Node(Format("\\\\.\\%c:", std::toupper(static_cast<unsigned char>(letter)))),
      letter_(static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))),
      disk_(disk),
      inUse_(inUse),
      fileSystem_(std::move(fileSystem)),
      label_(std::move(label)) {}

bool VolumeNode::IoControl(Request& request, uint64_t handle, uint32_t code, std::span<const uint8_t> input,
                           std::span<uint8_t> output, uint32_t& returned) {
  switch (code) {
    case IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS: {
      if (output.size() < sizeof(VolumeDiskExtents)) return request.Fail(ERROR_MORE_DATA);
      VolumeDiskExtents extents{};
      extents.NumberOfDiskExtents = 1;
      extents.Extents[0].DiskNumber = disk_.Settings().number;
      extents.Extents[0].StartingOffset = 0x100000;
      BlockStore* media = disk_.Media();
      extents.Extents[0].ExtentLength =
          media ? static_cast<int64_t>(media->BlockCount() * media->BlockSize()) - 0x100000 : 0;
      std::memcpy(output.data(), &extents, sizeof extents);
      returned = sizeof extents;
      return true;
    }
    case FSCTL_LOCK_VOLUME:
      // A locker_ of 0 means unlocked, so handles must not be 0. Locking again with the same
      // handle succeeds but is not counted: one unlock releases it.
      if (inUse_ || (locker_ != 0 && locker_ != handle)) return request.Fail(ERROR_ACCESS_DENIED);
      locker_ = handle;
      return true;
    case FSCTL_UNLOCK_VOLUME:
      if (locker_ != handle) return request.Fail(ERROR_NOT_LOCKED);
      locker_ = 0;
      return true;
    case FSCTL_DISMOUNT_VOLUME: mounted_ = false; return true;
    // The query itself mounts the volume, so it succeeds even straight after a dismount.
    case FSCTL_IS_VOLUME_MOUNTED: mounted_ = true; return true;
    default: return disk_.IoControl(request, handle, code, input, output, returned);
  }
}

// Releases the lock of a handle closed without unlocking; otherwise the volume would stay locked
// for the others.
void VolumeNode::HandleClosed(uint64_t handle) {
  if (locker_ == handle) locker_ = 0;
}

}  // namespace sim
