#pragma once
// A drive on the system's own NVMe driver, reached through its disk interface
// ("\\?\...#{disk interface class}"): vendor commands through the driver's protocol command,
// Identify through its protocol-specific property query, Read and Write of namespace 1 as
// SCSI READ(10) and WRITE(10) of the disk; the driver carries no other command. It has no
// miniport: of the miniport's control codes the controller id is the PCI location of the
// drive's controller, and the others find nothing to do.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maker/common/LibraryDrive.h"
#include "platform/DeviceIo.h"

namespace maker {

class InboxDrive : public LibraryDrive {
 public:
  // Opens the disk by its interface path; check IsOpen.
  explicit InboxDrive(std::string interfacePath);

  bool IsOpen() const override { return handle_.IsValid(); }
  CommandResult Nvme(const platform::NvmeCommand& command, std::span<uint8_t> data, uint32_t direction,
                     bool admin, uint32_t timeoutSeconds) override;
  bool Control(uint32_t code, std::span<uint8_t> answer) override;
  // The disk is still there (not switched off or removed).
  bool Answers() override;

 private:
  CommandResult ProtocolCommand(const platform::NvmeCommand& command, std::span<uint8_t> data, uint32_t direction,
                                bool admin, uint32_t timeoutSeconds);
  CommandResult Identify(const platform::NvmeCommand& command, std::span<uint8_t> data);
  CommandResult ReadOrWrite(const platform::NvmeCommand& command, std::span<uint8_t> data, uint32_t timeoutSeconds);
  // bus << 16 | device << 3 | function of the controller the disk hangs on; kNoControllerId
  // when the device tree does not show it.
  uint32_t PciLocation() const;

  platform::DeviceHandle handle_;
};

// A name of FindInboxDrives.
bool IsInboxDriveName(std::string_view name);
// The disks of the maker's drives on the system NVMe driver now (NVMe disks that answer Identify
// through the driver with the maker's PCI vendor id), in the order of the station's own scan on
// that driver: the disks with a drive letter in letter order (from C:), then the others in disk
// order.
std::vector<std::string> FindInboxDrives();

}  // namespace maker
