#pragma once
// The simulated workstation behind the platform's device namespace: its disks (the system
// disk, SATA disks, USB sticks, drives of the served controller behind the system NVMe
// driver, the open NVMe miniport or the maker's USB-to-NVMe bridge, and the maker's USB
// boards), their volumes with drive letters and the SCSI ports of their adapters. Every
// control code is decoded from the bytes the station packed and answered as the drivers and
// devices would; every request is recorded in the command log, and faults can be injected.
// A bench description file builds one (Bench.h); the program entry or a test fixture
// installs it as the platform's device backend.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DeviceIo.h"
#include "sim/AtaDevice.h"
#include "sim/CommandLog.h"
#include "sim/FaultInjector.h"
#include "sim/NvmeDrive.h"

namespace sim {

enum class DiskKind {
  SystemDisk,     // SATA disk with the system volume C:, whose lock fails (in use)
  Sata,           // SATA disk on the AHCI port
  UsbStick,       // USB mass-storage device
  NvmeInbox,      // drive of the served controller on the system NVMe driver
  NvmeMiniport,   // drive of the served controller on the open NVMe miniport (maker's driver)
  UsbNvmeBridge,  // drive of the served controller behind the maker's USB-to-NVMe bridge
  TestAdapter,    // the maker's PCIe test adapter (USB)
  PowerBoard,     // the maker's power board (USB)
  TesterBoard,    // the maker's tester board (USB)
  TeldoBridge,    // the maker's "TELDO" bridge (USB)
  Genesys,        // Genesys USB-to-SATA bridge with a SATA disk behind it (SAT)
};

struct DiskSettings {
  uint32_t number = 0;
  DiskKind kind = DiskKind::Sata;
  bool present = true;
  uint32_t busType = 0;
  uint32_t port = 0, target = 0, lun = 0;  // SCSI address
  std::string volumes;                     // drive letters of its volumes ("C", "EF")
  bool volumeInUse = false;                // the volumes' lock fails
  std::string vendor, product, revision;   // INQUIRY texts
  char genesysRevision = 'P';              // long INQUIRY byte 32 of a Genesys bridge
  bool sat = false;                        // answers ATA PASS-THROUGH(16)
  uint64_t capacity = 0;                   // blocks of a USB stick or board (0: no medium)
  uint32_t blockSize = 512;
  uint32_t maxTransfer = 0x100000;         // larger pass-through transfers are refused
  NvmeDriveSettings nvme;
  AtaDeviceSettings ata;
  // The maker's miniport.
  bool driverStopped = false;
  uint32_t controllerId = 0;
  uint32_t maxPayloadSize = 256;
  // The maker's USB-NVMe bridge.
  std::string bridgeSerial;
  uint32_t bridgeInfo = 0;
  uint32_t gpioPresence = 1;
};

class Node;
class DiskNode;

class Machine : public platform::DeviceBackend {
 public:
  Machine();
  ~Machine() override;

  void SetOsVersion(platform::OsVersion version) { osVersion_ = version; }
  // Adds a disk with its volumes and the SCSI port of its adapter.
  void AddDisk(const DiskSettings& settings);

  // The device backend.
  std::unique_ptr<platform::DeviceChannel> Open(std::string_view name, uint32_t access, uint32_t share) override;
  uint32_t LogicalDrives() override;
  platform::OsVersion QueryOsVersion() override { return osVersion_; }

  CommandLog& Log() { return log_; }
  FaultInjector& Faults() { return faults_; }

  // The models behind a disk, null when the disk has none of that kind.
  NvmeDrive* NvmeDriveOfDisk(uint32_t number);
  AtaDevice* AtaDeviceOfDisk(uint32_t number);
  BlockStore* MediaOfDisk(uint32_t number);
  // Switching a disk off makes it and its volumes and port vanish: opens fail, and requests on
  // handles opened before fail with ERROR_DEVICE_NOT_CONNECTED.
  void SetDiskPresent(uint32_t number, bool present);
  size_t OpenHandles(std::string_view name);
  bool VolumeLocked(char letter);
  bool VolumeMounted(char letter);

  // The machine's lock: one request at a time; waits are spent outside it.
  std::mutex& Mutex() { return mutex_; }

 private:
  class Channel;
  Node* Find(std::string_view name);
  DiskNode* Disk(uint32_t number);

  std::mutex mutex_;
  platform::OsVersion osVersion_{10, 0, 19045, 2};
  CommandLog log_;
  FaultInjector faults_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::map<std::string, size_t> openHandles_;
  uint64_t nextHandle_ = 1;
};

}  // namespace sim
