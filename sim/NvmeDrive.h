#pragma once
// A simulated NVMe drive of the served controller: its identity, one namespace of sparse
// blocks, firmware slots, logs and power. Every transport (the system NVMe driver, the open
// miniport, the USB-NVMe bridge) hands it the same 64-byte commands; the vendor commands of
// the controller are answered in one place (NvmeVendorCommands.cpp). One object per drive
// keeps the drive's state for as long as the bench lives.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/NvmeMiniport.h"
#include "sim/BlockStore.h"

namespace sim {

struct NvmeDriveSettings {
  // The controller: the signature its flash-ID block carries ("QV5813" the served model,
  // "QV5810" the earlier one; empty: a controller of another maker, which answers no vendor
  // command), the run mode of its firmware (0 ROM, 1 MPISP, 2 ISP) and the flash id of its
  // flash parts (the first four flash-ID entries).
  std::string controller = "QV5813";
  uint8_t runMode = 2;
  std::array<uint8_t, 6> flashId = {0x2C, 0xC4, 0x08, 0x32, 0xA6, 0x00};
  std::string serial = "SIMSERIAL0001";
  std::string model = "QV5813 NVMe SSD";
  std::string firmware = "SIM10000";
  uint16_t pciVendor = 0x1E7B;
  uint16_t pciDevice = 0x5813;
  uint64_t capacityBlocks = 2000000;  // about 1 GB of 512-byte blocks
  uint32_t blockSize = 512;
  uint16_t temperatureKelvin = 308;
  uint32_t powerOnHours = 0;
  uint32_t latencyMs = 0;  // of every command, in station time
};

// The outcome of one command: completion dword 0 and the status.
struct NvmeResult {
  uint32_t dw0 = 0;
  uint8_t sct = 0;
  uint8_t sc = 0;

  static NvmeResult Status(uint8_t sct, uint8_t sc) { return {0, sct, sc}; }
  bool Succeeded() const { return sct == 0 && sc == 0; }
  platform::NvmeCompletion Completion() const;
};

struct FirmwareSlot {
  std::string revision;  // empty: the slot holds no image
  std::vector<uint8_t> image;
};

class NvmeDrive {
 public:
  explicit NvmeDrive(NvmeDriveSettings settings);

  // Runs one command; `data` is the command's data buffer (what the host sends, or room for
  // what it reads), as long as the transport carried it.
  NvmeResult Execute(const platform::NvmeCommand& command, std::span<uint8_t> data, bool admin);

  const NvmeDriveSettings& Settings() const { return settings_; }
  uint32_t LatencyMs() const { return settings_.latencyMs; }
  uint8_t RunMode() const { return runMode_; }
  void SetRunMode(uint8_t mode) { runMode_ = mode; }
  BlockStore& Namespace() { return media_; }
  bool Powered() const { return powered_; }
  void SetPowered(bool on);

  // Firmware: slots 1 to 7, the active slot and the image pieces downloaded since the last
  // commit (by byte offset).
  const FirmwareSlot& Slot(int number) const { return slots_.at(number - 1); }
  int ActiveSlot() const { return activeSlot_; }
  const std::vector<uint8_t>& DownloadedImage() const { return downloaded_; }
  std::string ActiveRevision() const { return slots_[activeSlot_ - 1].revision; }
  uint32_t FormatCount() const { return formatCount_; }
  std::vector<uint8_t>& VendorLogC6() { return vendorLogC6_; }

 private:
  NvmeResult Identify(const platform::NvmeCommand& command, std::span<uint8_t> data) const;
  NvmeResult GetLogPage(const platform::NvmeCommand& command, std::span<uint8_t> data) const;
  NvmeResult FirmwareDownload(const platform::NvmeCommand& command, std::span<const uint8_t> data);
  NvmeResult FirmwareCommit(const platform::NvmeCommand& command);
  NvmeResult FormatNvm(const platform::NvmeCommand& command);
  NvmeResult ReadWrite(const platform::NvmeCommand& command, std::span<uint8_t> data, bool write);
  friend NvmeResult ExecuteVendorCommand(NvmeDrive& drive, const platform::NvmeCommand& command,
                                         std::span<uint8_t> data);

  NvmeDriveSettings settings_;
  BlockStore media_;
  bool powered_ = true;
  uint8_t runMode_;
  std::array<FirmwareSlot, 7> slots_;
  int activeSlot_ = 1;
  std::vector<uint8_t> downloaded_;
  uint32_t formatCount_ = 0;
  uint64_t hostReads_ = 0, hostWrites_ = 0, bytesRead_ = 0, bytesWritten_ = 0, powerCycles_ = 1;
  std::vector<uint8_t> vendorLogC6_;
};

// The controller's vendor commands (opcodes C0h and above on the admin queue): the one place
// where they are answered.
NvmeResult ExecuteVendorCommand(NvmeDrive& drive, const platform::NvmeCommand& command, std::span<uint8_t> data);

}  // namespace sim
