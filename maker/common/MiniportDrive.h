#pragma once
// A drive as the maker's libraries reach it: through the SCSI port of the maker's NVMe miniport
// ("\\.\Scsi<n>:"), which carries NVMe commands ("NvmeMini") and the miniport's own control codes
// ("QvxCtrl "). The libraries work only through this; the drive behind it is whatever the
// platform's device backend serves.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/DeviceIo.h"
#include "platform/NvmeMiniport.h"

namespace maker {

// The outcome of one command: delivered (the port carried it) and, then, its NVMe status.
struct CommandResult {
  bool delivered = false;
  uint32_t lastError = 0;  // of the port when not delivered
  uint8_t sct = 0, sc = 0;
  uint32_t dw0 = 0;

  bool Succeeded() const { return delivered && sct == 0 && sc == 0; }
};

// Vendor commands: C0h no data, C1h data to the drive, C2h data from it; the sub-command in
// CDW12, the length in dwords in CDW10.
inline constexpr uint8_t kVendorNoData = 0xC0, kVendorWrite = 0xC1, kVendorRead = 0xC2;

class MiniportDrive {
 public:
  // Opens the port; check IsOpen.
  explicit MiniportDrive(std::string portName);

  bool IsOpen() const { return handle_.IsValid(); }
  const std::string& PortName() const { return portName_; }

  // One NVMe command with its data (written for C1h-like commands, read for the others).
  CommandResult Nvme(const platform::NvmeCommand& command, std::span<uint8_t> data, uint32_t direction,
                     bool admin = true, uint32_t timeoutSeconds = 30);
  CommandResult Vendor(uint8_t opcode, uint32_t cdw12, std::span<uint8_t> data, uint32_t cdw13 = 0,
                       uint32_t cdw14 = 0, uint32_t cdw15 = 0);
  // A miniport control code; its answer (up to `answer`'s size) after the packet header.
  bool Control(uint32_t code, std::span<uint8_t> answer);
  // The controller id the miniport reports (its PCI location); nullopt-like 0xFFFFFFFF when the
  // port is not the maker's miniport or the drive is gone.
  uint32_t ControllerId();

 private:
  std::string portName_;
  platform::DeviceHandle handle_;
};

// The ports of the maker's miniport that have a drive now, in port order: the libraries' drive
// order.
std::vector<std::string> FindMiniportDrives();

}  // namespace maker
