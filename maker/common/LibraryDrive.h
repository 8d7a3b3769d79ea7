#pragma once
// A drive as the maker's libraries reach it, through one of three transports: the SCSI port of
// the maker's NVMe miniport (MiniportDrive), the disk of a drive on the system's own NVMe driver
// (InboxDrive) or the disk of a drive behind the maker's USB-NVMe bridge (BridgeDrive). All three
// carry the same NVMe commands and the miniport's control codes; the libraries work only through
// this, and the drive behind is whatever the platform's device backend serves.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/NvmeMiniport.h"

namespace maker {

// The outcome of one command: delivered (the transport carried it) and, then, its NVMe status.
struct CommandResult {
  bool delivered = false;
  uint32_t lastError = 0;  // of the transport when not delivered
  uint8_t sct = 0, sc = 0;
  uint32_t dw0 = 0;

  bool Succeeded() const { return delivered && sct == 0 && sc == 0; }
};

// Vendor commands: C0h no data, C1h data to the drive, C2h data from it; the sub-command in
// CDW12, the length in dwords in CDW10.
inline constexpr uint8_t kVendorNoData = 0xC0, kVendorWrite = 0xC1, kVendorRead = 0xC2;

// What ControllerId gives for a drive that does not answer.
inline constexpr uint32_t kNoControllerId = 0xFFFFFFFF;

class LibraryDrive {
 public:
  virtual ~LibraryDrive() = default;
  LibraryDrive(const LibraryDrive&) = delete;
  LibraryDrive& operator=(const LibraryDrive&) = delete;

  // The device name the drive was opened by, as FindLibraryDrives lists it.
  const std::string& Name() const { return name_; }
  virtual bool IsOpen() const = 0;

  // One NVMe command with its data (written for C1h-like commands, read for the others).
  virtual CommandResult Nvme(const platform::NvmeCommand& command, std::span<uint8_t> data, uint32_t direction,
                             bool admin = true, uint32_t timeoutSeconds = 30) = 0;
  CommandResult Vendor(uint8_t opcode, uint32_t cdw12, std::span<uint8_t> data, uint32_t cdw13 = 0,
                       uint32_t cdw14 = 0, uint32_t cdw15 = 0);
  // A control code of the maker's miniport; its answer (up to `answer`'s size).
  virtual bool Control(uint32_t code, std::span<uint8_t> answer) = 0;
  // The controller id the miniport's control code reports: the PCI location of a drive on the
  // miniport, the USB location word of one behind the bridge; kNoControllerId when the drive is
  // gone.
  uint32_t ControllerId();
  // The drive still answers (it was not switched off or removed).
  virtual bool Answers() = 0;

 protected:
  explicit LibraryDrive(std::string name) : name_(std::move(name)) {}
  // A control code on a transport without the miniport: the controller id answers
  // `controllerId()` (kNoControllerId: it fails), the other codes find nothing to do.
  static bool ControlWithoutMiniport(uint32_t code, std::span<uint8_t> answer,
                                     const std::function<uint32_t()>& controllerId);

 private:
  std::string name_;
};

// The drives the libraries find now, in their drive order: the ports of the maker's miniport in
// port order, then the drives on the system NVMe driver in the order of the station's scan on
// that driver (FindInboxDrives), then the disks behind the maker's USB-NVMe bridge in disk order.
std::vector<std::string> FindLibraryDrives();
// Opens the drive of a name that FindLibraryDrives gave; check IsOpen.
std::unique_ptr<LibraryDrive> OpenLibraryDrive(const std::string& name);

}  // namespace maker
