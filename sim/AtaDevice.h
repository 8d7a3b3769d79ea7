#pragma once
// A simulated ATA drive (the system disk, a SATA disk, the disk behind a USB-to-SATA bridge):
// IDENTIFY DEVICE and the sector reads and writes on sparse 512-byte sectors.

#include <cstdint>
#include <span>
#include <string>

#include "sim/BlockStore.h"

namespace sim {

struct AtaDeviceSettings {
  std::string serial = "SIMATA0001";
  std::string model = "SIM SATA DISK";
  std::string firmware = "1.0";
  uint64_t capacitySectors = 2000000;
  uint16_t specificConfiguration = 0xC837;  // IDENTIFY word 2: its two bytes complement
};

// The registers of one ATA command, before and after it ran.
struct AtaTaskFile {
  uint8_t features = 0, count = 0, lbaLow = 0, lbaMid = 0, lbaHigh = 0, device = 0, command = 0;
  uint8_t previousCount = 0, previousLbaLow = 0, previousLbaMid = 0, previousLbaHigh = 0;
  bool lba48 = false;
  // After the command.
  uint8_t status = 0, error = 0;
};

class AtaDevice {
 public:
  explicit AtaDevice(AtaDeviceSettings settings);

  // Runs the command in the task file on `data` (the bytes the host moves); sets status and
  // error: 50h when done, 51h with ABRT for a command it does not know or a bad range.
  void Execute(AtaTaskFile& taskFile, std::span<uint8_t> data);

  BlockStore& Media() { return media_; }

 private:
  void Identify(std::span<uint8_t> data) const;

  AtaDeviceSettings settings_;
  BlockStore media_;
};

}  // namespace sim
