#pragma once
// A drive behind the maker's USB-NVMe bridge, reached through the bridge's disk
// ("\\.\PHYSICALDRIVE<n>") with SCSI WRITE BUFFER and READ BUFFER: the command block to buffer 0,
// the data or a GPIO block through buffer 1, the status of a tunnelled command from buffer 2
// (platform/UsbNvmeBridge.h). The bridge has no miniport: of its control codes the controller id
// is the drive's USB location word, and the others find nothing to do.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "maker/common/LibraryDrive.h"
#include "platform/DeviceIo.h"
#include "platform/UsbNvmeBridge.h"

namespace maker {

class BridgeDrive : public LibraryDrive {
 public:
  // Opens the bridge's disk; check IsOpen.
  explicit BridgeDrive(std::string diskName);

  bool IsOpen() const override { return handle_.IsValid(); }
  CommandResult Nvme(const platform::NvmeCommand& command, std::span<uint8_t> data, uint32_t direction,
                     bool admin, uint32_t timeoutSeconds) override;
  bool Control(uint32_t code, std::span<uint8_t> answer) override;
  // The bridge answers its presence request with a drive behind it.
  bool Answers() override;

  // A GPIO read: the reply block, "GPIO" first; false when none comes.
  bool ReadGpio(uint8_t subCommand, std::span<uint8_t, platform::kBridgeBlockSize> reply);

 private:
  // One WRITE BUFFER (to the bridge) or READ BUFFER of `data`, whole sectors.
  bool Buffer(bool write, uint8_t bufferId, std::span<uint8_t> data, uint32_t timeoutSeconds);
  bool WriteCommandBlock(const platform::NvmeCommand* command, uint8_t queueOrGpio, uint32_t timeoutSeconds);
  // The location word: the USB place with, on a tester hub, bit 31 and the bridge's GPIO 6
  // information in bits 24-30, else FFh in bits 24-31; kNoControllerId without a place.
  uint32_t LocationWord();

  uint32_t diskNumber_;
  platform::DeviceHandle handle_;
};

// A name of FindBridgeDrives.
bool IsBridgeDriveName(std::string_view name);
// The disks that have a drive behind the maker's bridge now, in disk order.
std::vector<std::string> FindBridgeDrives();

}  // namespace maker
