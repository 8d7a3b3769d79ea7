#pragma once
// A device list: 32 StorageDevice slots, a table of the devices met in the USB host-controller
// tree, and the scan that fills both. A scan enumerates the present disks through the device
// tree, walks the USB tree to learn where each USB disk hangs (and whether it hangs on a tester
// hub), then probes every drive letter, every physical drive and, when asked, every SCSI port,
// and keeps in its slots the devices that the classification accepts for the scan flags.
//
// Resulting slot order: drives reached through drive letters in letter order, then the other
// physical drives in disk-number order, then the SCSI-port devices in port order.

#include <cstdint>

#include "device/StorageDevice.h"
#include "device/UsbDiskInfo.h"
#include "platform/DeviceIo.h"
#include "platform/DeviceSetup.h"
#include "platform/UsbIoControl.h"

inline constexpr uint32_t kAspiDeviceSlots = 32;
inline constexpr uint32_t kUsbDeviceEntries = 128;

// One device or hub met by the USB walk.
struct UsbDeviceEntry {
  uint8_t onTesterHub;       // the hub it hangs on is a tester hub
  uint32_t testerHubNumber;  // on a tester hub: that hub's number (from 1, walk order); on another
                             // hub below a port: 0; on a root hub: tester hubs met before
  uint32_t portCount;        // of the hub it hangs on
  uint32_t port;             // on that hub, from 1
  uint32_t hubNumber;        // of that hub, in walk order (a root hub: the count when its walk began)
  char vid[8];               // idVendor as "%04X"
  char pid[8];               // idProduct as "%04X"
  char serial[32];           // the serial-number string, at most 31 characters
};
static_assert(sizeof(UsbDeviceEntry) == 68);
static_assert(offsetof(UsbDeviceEntry, vid) == 20);
static_assert(offsetof(UsbDeviceEntry, serial) == 36);

// Tester hubs: 05E3:061x, 2109:x817 and 174C:x074.
bool IsTesterHub(uint16_t idVendor, uint16_t idProduct);

class AspiLib {
 public:
  AspiLib() = default;
  AspiLib(const AspiLib&) = delete;
  AspiLib& operator=(const AspiLib&) = delete;

  // Fills the list. timeoutSeconds (0 = leave the default) is the command time-out used while
  // each device is probed. When the disks cannot be listed the list stays as it was.
  void Scan(uint32_t scanFlags, uint32_t timeoutSeconds);
  // Frees slots 0 to count-1 (StorageDevice::Reset); the count stays until the next scan.
  void ResetAll();
  uint32_t Count() const { return count_; }
  // Slot 0 to 31; the caller keeps below Count().
  StorageDevice* Device(uint32_t index) { return &devices_[index]; }

  // Every probe of a scan adds SCAN_INBOX_NVME when this is set (and SCAN_SAT when the SAT
  // option is, which stays off as construction leaves it).
  void SetOptionInboxNvme(bool on) { optionInboxNvme_ = on; }

  // The USB table of the last scan.
  uint32_t UsbDeviceCount() const { return usbDeviceCount_; }
  const UsbDeviceEntry& UsbDevice(uint32_t index) const { return usbDevices_[index]; }
  uint32_t TesterHubCount() const { return testerHubCount_; }
  uint32_t HubCount() const { return hubCount_; }

  // The USB walk: the trees of host controllers HCD0 to HCD9 into the USB table. A controller
  // or hub that cannot be opened or queried ends the walk there: the controllers after it are
  // not walked.
  void WalkUsbControllers();
  // 0, or the system error code of the request or open that failed.
  uint32_t WalkRootHub(platform::DeviceHandle& controller);
  uint32_t WalkHub(platform::DeviceHandle& hub, uint32_t portCount, bool onTesterHub, uint32_t testerHubNumber,
                   uint32_t hubNumber);
  // Records the device on the hub's port with the place it hangs on.
  void AddUsbDevice(platform::DeviceHandle& hub, uint32_t port, uint16_t languageId,
                    const platform::UsbDeviceDescriptor& descriptor, uint32_t portCount, bool onTesterHub,
                    uint32_t testerHubNumber, uint32_t hubNumber);
  // Reads string descriptor `index` of the device on the port in the language (0: the device's
  // first); the text goes to `text` (at most textSize - 1 characters and a NUL) when one is
  // given. Returns the language id used, 0 when the read failed.
  uint16_t ReadUsbSerial(platform::DeviceHandle& hub, uint32_t port, uint16_t languageId, uint8_t index, char* text,
                         size_t textSize);
  // Completes the info from the first USB entry whose vid, pid and serial are prefixes of the
  // info's and whose port is the info's; false when none is.
  bool FindUsbDevice(UsbDiskInfo& info) const;

 private:
  // The interface pass: per-disk location codes and USB records; returns the disks counted.
  uint32_t RecordDisks(const platform::DeviceInfoSet& set);
  // One probe of the next free slot: the time-out and option flags are set around it, and a
  // slot that the probe does not accept is freed again. True when accepted.
  template <typename Probe>
  bool ProbeNextSlot(uint32_t scanFlags, uint32_t timeoutSeconds, Probe probe);
  // Lists the accepted slot devices_[count_] as disk `disk` and marks the disk listed.
  void ListDisk(uint32_t disk, uint32_t* listedMask);
  bool PortListed(uint32_t port) const;

  uint32_t count_ = 0;
  uint32_t testerHubCount_ = 0;
  uint32_t hubCount_ = 0;
  uint32_t usbDeviceCount_ = 0;
  UsbDeviceEntry usbDevices_[kUsbDeviceEntries] = {};
  StorageDevice devices_[kAspiDeviceSlots];
  bool optionSatIdentify_ = false;
  bool optionInboxNvme_ = false;
  // Per-disk records of the scan in progress (disk numbers 0 to 31).
  uint32_t locationCodes_[kAspiDeviceSlots] = {};
  UsbDiskInfo usbInfos_[kAspiDeviceSlots] = {};
};
