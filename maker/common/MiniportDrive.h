#pragma once
// A drive on the SCSI port of the maker's NVMe miniport ("\\.\Scsi<n>:"), which carries NVMe
// commands ("NvmeMini") and the miniport's own control codes ("QvxCtrl ").

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "maker/common/LibraryDrive.h"
#include "platform/DeviceIo.h"

namespace maker {

class MiniportDrive : public LibraryDrive {
 public:
  // Opens the port; check IsOpen.
  explicit MiniportDrive(std::string portName);

  bool IsOpen() const override { return handle_.IsValid(); }
  CommandResult Nvme(const platform::NvmeCommand& command, std::span<uint8_t> data, uint32_t direction,
                     bool admin, uint32_t timeoutSeconds) override;
  // The answer follows the packet header.
  bool Control(uint32_t code, std::span<uint8_t> answer) override;
  bool Answers() override { return ControllerId() != kNoControllerId; }

 private:
  platform::DeviceHandle handle_;
};

// The ports of the maker's miniport that have a drive now, in port order.
std::vector<std::string> FindMiniportDrives();

}  // namespace maker
