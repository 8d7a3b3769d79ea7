#pragma once
// The simulated workstation behind the platform's device namespace: its disks (the system
// disk, SATA disks, USB sticks, drives of the served controller behind the system NVMe
// driver, the open NVMe miniport or the maker's USB-to-NVMe bridge, and the maker's USB
// boards), their volumes with drive letters, the SCSI ports of their adapters, the USB host
// controllers with their hubs and devices, and the device tree that the enumeration and the
// configuration manager show of all of them. Every control code is decoded from the bytes the
// station packed and answered as the drivers and devices would; every request is recorded in
// the command log, and faults can be injected. A bench description file builds one
// (Bench.h); the program entry or a test fixture installs it as the platform's device backend.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DeviceIo.h"
#include "platform/DeviceSetup.h"
#include "platform/PlxDriverIoControl.h"
#include "sim/AtaDevice.h"
#include "sim/CommandLog.h"
#include "sim/CompanionTool.h"
#include "sim/DiskFormattingTool.h"
#include "sim/FaultInjector.h"
#include "sim/InstallerTool.h"
#include "sim/NvmeDrive.h"
#include "sim/ServiceManager.h"
#include "sim/StandInPrograms.h"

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

// A USB device's descriptor and strings as the hub it hangs on reports them; an empty text has
// no string descriptor.
struct UsbDeviceSettings {
  uint16_t vid = 0;
  uint16_t pid = 0;
  uint16_t bcdDevice = 0x0100;
  std::string manufacturer, product, serial;
  uint16_t language = 0x0409;  // the one language of its strings
};

// Where a device hangs in the USB tree: on port `port` (from 1) of the root hub of controller
// k ("HCD<k>") or of the bench's hub h ("Hub<h>"). An empty hub: the next free port of the root
// hub of controller 0.
struct UsbPlace {
  std::string hub;
  uint32_t port = 0;
};

struct UsbHubSettings {
  uint32_t number = 0;  // the bench's number, named by "Hub<number>"
  UsbPlace at;
  UsbDeviceSettings device;
  uint32_t ports = 4;
};

// Where a disk's controller sits on the PCI bus.
struct PciLocation {
  uint32_t bus = 0, device = 0, function = 0;
  uint32_t Code() const { return (bus & 0xFF) << 16 | (device << 3 & 0xF8) | (function & 7); }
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
  // A USB disk: its USB device, where it hangs, and whether it enumerates through the UAS
  // driver (an instance id without the USB serial) instead of USB mass storage.
  UsbDeviceSettings usb;
  UsbPlace usbAt;
  bool uas = false;
  // A disk on a PCI controller: the controller's location; `parentLocation` replaces the
  // location text of a controller of its own ("-": it has none).
  PciLocation pci;
  std::optional<std::string> parentLocation;
  // A drive of the served controller that presents no disk (a blank drive): only its SCSI
  // port answers.
  bool noDisk = false;
  // The maker's boards: the model a test adapter reports ("QV447", "QV446"), and the disks in
  // its slots, slot 0 upward (none: an empty slot); a one-slot power board feeds the disk of its
  // slot 0.
  std::string boardModel = "QV447";
  std::vector<std::optional<uint32_t>> slots;
};

// A PCIe switch of a fixture, seen by the bridge driver as its switch record `number` (0 to 2):
// the switch's PCI id and the disk behind each downstream port, port 0 upward (none: empty).
struct PcieSwitchSettings {
  uint32_t number = 0;
  uint32_t pciId = platform::kPex8748PciId;
  std::vector<std::optional<uint32_t>> ports;
};

// A slot's pass/fail indicator on a fixture board.
enum class SlotIndicator { Off, Pass, Fail };

class Node;
class DiskNode;
class BridgeDriverNode;
class UsbHubNode;
struct UsbDevice;
struct TreeNode;

class Machine : public platform::DeviceBackend, public platform::DeviceTreeBackend, public FormattableDisks {
 public:
  Machine();
  ~Machine() override;

  void SetOsVersion(platform::OsVersion version) { osVersion_ = version; }
  // Whether the process holds the privileges it asks for (an administrator does).
  void SetAdministrator(bool administrator) {
    administrator_ = administrator;
    services_.SetAdministrator(administrator);
  }
  // Adds the host controller "\\.\HCD<number>" (0 to 9) with a root hub of that many ports.
  void AddUsbController(uint32_t number, uint32_t rootPorts);
  // Adds a hub or another USB device on a port; BenchError when the place is unknown or taken.
  void AddUsbHub(const UsbHubSettings& settings);
  void AddUsbDevice(const UsbPlace& at, const UsbDeviceSettings& settings);
  // Whether "HCD<k>" or "Hub<h>" names a hub of the machine.
  bool HasUsbHub(std::string_view name);
  // Adds a disk with its volumes, the SCSI port of its adapter, and its place in the device
  // tree (on its PCI controller, or its USB device on a hub port).
  void AddDisk(const DiskSettings& settings);

  // The fixture and the programs the station carries (MachineFixture.cpp). The system is a
  // 64-bit one unless set otherwise: the WOW64 query answers true, and only the 64-bit builds
  // of the carried driver and installer run.
  void SetWow64(bool on);
  bool Is64BitSystem();
  // BenchError for a record number above 2 or one given twice.
  void AddPcieSwitch(const PcieSwitchSettings& settings);
  // The bridge driver answers every request this long after it was sent without waiting.
  void SetBridgeDriverPendingMs(uint32_t ms);
  void SetInstallerRunMs(uint32_t ms);
  void SetCompanionToolRunMs(uint32_t ms) { companion_.SetRunMs(ms); }
  platform::ServiceControlBackend* Services() override { return &services_; }
  platform::ProgramBackend* Programs() override { return &programs_; }
  std::optional<bool> Wow64Process() override;
  // What tests read: a board's slot indicator (Off for a disk that is no fixture board), whether
  // a disk is present, whether the bridge driver is loaded, the service table, the installer's
  // and the companion utility's runs.
  SlotIndicator Indicator(uint32_t boardDisk, uint32_t slot);
  bool DiskPresent(uint32_t number);
  bool BridgeDriverLoaded();
  ServiceManager& ServiceTable() { return services_; }
  std::vector<InstallerRun> InstallerRuns() { return installer_.Runs(); }
  std::vector<CompanionToolRun> CompanionToolRuns() { return companion_.Runs(); }

  // The volumes that the system shows, and the runs of the disk-formatting tool that changes
  // them (MachineVolumes.cpp).
  struct VolumeState {
    char letter;
    uint32_t disk;
    std::string fileSystem, label;  // as a format gave them; empty for the bench's volumes
    bool operator==(const VolumeState&) const = default;
  };
  std::vector<VolumeState> Volumes();
  std::vector<DiskFormattingRun> DiskFormattingRuns() { return diskFormatting_.Runs(); }
  void SetDiskFormattingRunMs(uint32_t ms) { diskFormatting_.SetRunMs(ms); }
  bool DiskExists(uint32_t disk) override;
  void RemoveVolumes(uint32_t disk) override;
  bool AddVolume(uint32_t disk, char letter, const std::string& fileSystem, const std::string& label) override;

  // The device backend.
  std::unique_ptr<platform::DeviceChannel> Open(std::string_view name, uint32_t access, uint32_t share) override;
  uint32_t LogicalDrives() override;
  platform::OsVersion QueryOsVersion() override { return osVersion_; }
  platform::DeviceTreeBackend* DeviceTree() override { return this; }
  bool HoldsPrivilege(std::string_view) override { return administrator_; }

  // The device tree.
  bool FindDevices(const platform::DeviceQuery& query, std::vector<platform::DevInst>& devices) override;
  std::string InterfacePath(platform::DevInst device, std::string_view interfaceClass) override;
  std::string InstanceId(platform::DevInst device) override;
  std::optional<platform::PropertyValue> Property(platform::DevInst device, platform::DeviceProperty property) override;
  platform::DevInst Parent(platform::DevInst device) override;
  platform::DevInst Root() override { return 1; }
  bool Reenumerate(platform::DevInst device) override;

  CommandLog& Log() { return log_; }
  FaultInjector& Faults() { return faults_; }

  // The models behind a disk, null when the disk has none of that kind.
  NvmeDrive* NvmeDriveOfDisk(uint32_t number);
  BlockStore* MediaOfDisk(uint32_t number);
  // Switching a disk off makes it and its volumes and port vanish: opens fail, and requests on
  // handles opened before fail with ERROR_DEVICE_NOT_CONNECTED.
  void SetDiskPresent(uint32_t number, bool present);
  // Power of a disk's slot: off, the drive loses power and the disk vanishes at once (a
  // surprise removal); on, the drive is powered, but the system finds the disk only at the next
  // re-enumeration of the device tree. The scheduled form does the same when `afterMs` of
  // station time have passed.
  void SetDiskPowered(uint32_t number, bool on);
  void ScheduleDiskPowered(uint32_t number, bool on, uint32_t afterMs);
  // A drive that does not come back: once its slot is next switched off, switching it on
  // leaves it without power and the disk away.
  void LoseDiskAtNextPowerOff(uint32_t number);
  // The system numbers two disks anew: once the drive of disk `number` has been switched off
  // and on again (by its slot or its bridge), it takes the number `other` and the disk that held
  // `other` takes `number`. Their device names and the numbers their devices report swap, and
  // so do the numbers that name them here; a handle opened before keeps its disk.
  void SwapDiskNumbersAtNextPowerCycle(uint32_t number, uint32_t other);
  // How often a drive has been switched off (NvmeDrive::PowerOffs), read under the lock, so that
  // a test may ask while the station's threads switch drives: the drive, not its disk number,
  // since a power cycle may number the disks anew.
  uint32_t PowerOffsOf(const NvmeDrive& drive);
  size_t OpenHandles(std::string_view name);
  bool VolumeLocked(char letter);
  bool VolumeMounted(char letter);

 private:
  class Channel;
  class PendingChannelRequest;
  // A power change of a disk, or a re-enumeration of the device tree.
  struct ScheduledChange {
    uint64_t dueTick;
    uint32_t disk;
    bool on;
  };
  // A disk that swaps its number with `other` once its drive has been off and is on again.
  struct PendingNumberSwap {
    DiskNode* disk;
    uint32_t other;
    bool seenOff = false;
  };
  Node* Find(std::string_view name);
  DiskNode* Disk(uint32_t number);
  // Applies the scheduled power changes and re-enumerations that are due, then the number swaps
  // of the disks whose drives were switched off and on again since; under the lock.
  void ApplyDueChanges();
  void ApplyDueScheduledChanges();
  void SwapNumbersOfPowerCycledDisks();
  // Powered disks that the system has not found yet appear; under the lock.
  void ArriveAll();
  // Power of a disk's slot (see SetDiskPowered); under the lock.
  void PowerDisk(uint32_t number, bool on);
  // The service manager's driver loading: the bridge driver from an image file (ERROR_SUCCESS
  // or the refusal's error code), and its unloading. They take the lock.
  uint32_t LoadDriver(const std::string& imagePath);
  void UnloadDriver(const std::string& imagePath);
  // A re-enumeration when the tick count reaches `dueTick`.
  void ScheduleReenumeration(uint64_t dueTick);
  // The bridge driver's device (not loaded) and the board of a board kind's disk
  // (MachineFixture.cpp).
  void AddBridgeDriver();
  void AttachBoardOf(const DiskSettings& settings, DiskNode& disk);
  // The device tree (MachineDeviceTree.cpp).
  size_t AddTreeNode(TreeNode node);
  // The hub's node exposes the USB hub interface, whose path is the hub's name.
  void ExposeHubInterface(const UsbHubNode& hub);
  TreeNode* Tree(platform::DevInst device);
  bool TreeNodePresent(const TreeNode& node) const;
  UsbHubNode* HubByName(const std::string& name);
  void CreateUsbController(uint32_t number, uint32_t rootPorts);
  // Hangs a device on its place and adds its node; returns the node.
  platform::DevInst AttachUsbDevice(const UsbPlace& at, std::unique_ptr<UsbDevice> device,
                                    const std::string& description);
  // A device without a place goes to controller 0, which the bench need not describe.
  void EnsureDefaultUsbController(const UsbPlace& at);
  platform::DevInst PciParentOf(const DiskSettings& settings, DiskNode& disk);
  void AddDiskToTree(const DiskSettings& settings, DiskNode& disk);

  std::mutex mutex_;
  platform::OsVersion osVersion_{10, 0, 19045, 2};
  bool administrator_ = true;
  CommandLog log_;
  FaultInjector faults_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::map<std::string, size_t> openHandles_;
  uint64_t nextHandle_ = 1;
  std::vector<ScheduledChange> scheduledChanges_;
  std::vector<PendingNumberSwap> numberSwaps_;
  bool wow64_ = true;
  std::vector<PcieSwitchSettings> switches_;
  BridgeDriverNode* bridgeDriver_ = nullptr;  // owned by nodes_
  std::string loadedDriverImage_;
  ServiceManager services_;
  InstallerTool installer_;
  CompanionTool companion_{log_};
  DiskFormattingTool diskFormatting_{log_, *this};
  StandInPrograms programs_{{&installer_, &companion_, &diskFormatting_}};
  std::vector<std::unique_ptr<UsbDevice>> usbDevices_;
  std::map<std::string, UsbHubNode*> hubs_;  // "HCD<k>", "Hub<h>"
  uint32_t hubCount_ = 0;                    // hubs numbered so far ("Hub_#" of the locations)
  uint16_t nextUsbAddress_ = 1;
  std::vector<TreeNode> tree_;
  std::map<std::string, platform::DevInst> pciControllers_;  // shared controllers by kind and location
};

}  // namespace sim
