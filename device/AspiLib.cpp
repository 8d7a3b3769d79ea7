// AspiLib: the scan of the device list (interface pass, drive-letter pass, physical-drive pass
// and SCSI-port pass).

#include "device/AspiLib.h"

#include <cstring>

#include "device/DeviceEnumeration.h"
#include "platform/DeviceSetup.h"
#include "platform/FixedText.h"

namespace {

constexpr uint32_t kInstanceIdBytes = 1024;
constexpr int kDriveLetters = 24;  // c to z
constexpr uint32_t kPhysicalDrives = 128;
constexpr uint32_t kScsiPorts = 255;

// The serial text of a USB mass-storage instance id ("USBSTOR\DISK&VEN_...\<serial>&0"): the
// part after the last "\" or "/" up to the last "&" or "/", cut to the field.
void SerialFromInstanceId(const char* instanceId, char (&serial)[30]) {
  std::string_view id(instanceId);
  size_t separator = id.find_last_of("\\/");
  size_t start = separator == std::string_view::npos ? 0 : separator + 1;
  size_t end = id.find_last_of("&/");
  // For "USBSTOR\DISK&VEN_X\1234&0" the text between the last backslash and the last "&" is
  // "1234". When the last "&" stands before the serial, end is below start and the field becomes
  // empty.
  platform::CopyToField(serial, end == std::string_view::npos || end < start ? "" : id.substr(start, end - start));
}

}  // namespace

void AspiLib::ResetAll() {
  for (uint32_t i = 0; i < count_; ++i) devices_[i].Reset();
}

uint32_t AspiLib::RecordDisks(const platform::DeviceInfoSet& set) {
  uint32_t interfaces = 0;
  platform::DeviceInfoData device;
  for (uint32_t index = 0; set.EnumDeviceInfo(index, device); ++index) {
    int disk = GetInterfaceDiskNumber(set, index);
    // Disks numbered 32 and above are counted too, although the tables have no place for them: the
    // count tells the physical-drive pass when it may stop.
    if (disk >= 0) ++interfaces;
    bool recorded = disk >= 0 && static_cast<uint32_t>(disk) < kAspiDeviceSlots;
    if (recorded) {
      GetParentLocationCode(device, &locationCodes_[disk]);
      UsbDiskInfo& info = usbInfos_[disk];
      GetUsbParentIds(device, info.vid, info.pid, &info.port, &info.hub);
    }
    char instanceId[kInstanceIdBytes];
    if (!set.GetDeviceInstanceId(device, instanceId, nullptr)) break;
    if (recorded && std::strncmp(instanceId, "USBSTOR", 7) == 0) {
      UsbDiskInfo& info = usbInfos_[disk];
      SerialFromInstanceId(instanceId, info.serial);
      uint8_t address[4] = {};
      if (set.GetDeviceRegistryProperty(device, platform::DeviceProperty::Address, nullptr, address, nullptr)) {
        // The low byte of the address replaces the port found through the parent ids. It must be
        // set before FindUsbDevice, which matches on the port as well as on the ids and serial.
        info.port = address[0];
      }
      FindUsbDevice(info);
    }
  }
  return interfaces;
}

template <typename Probe>
bool AspiLib::ProbeNextSlot(uint32_t scanFlags, uint32_t timeoutSeconds, Probe probe) {
  // The candidate is the first slot past the list; callers check that count_ is below
  // kAspiDeviceSlots before they probe.
  StorageDevice& slot = devices_[count_];
  if (timeoutSeconds) slot.SetTimeout(timeoutSeconds);
  if (optionSatIdentify_) scanFlags |= SCAN_SAT;
  if (optionInboxNvme_) scanFlags |= SCAN_INBOX_NVME;
  bool accepted = probe(slot, scanFlags);
  // A refused probe may have stored the address of a device that is not listed: the slot is
  // freed whole for the next candidate.
  if (!accepted) slot.Reset();
  // The time-out goes back to 0 whether or not the device was accepted, so the probing value does
  // not outlast the probe.
  if (timeoutSeconds) slot.SetTimeout(0);
  return accepted;
}

void AspiLib::ListDisk(uint32_t disk, uint32_t* listedMask) {
  StorageDevice& slot = devices_[count_];
  uint32_t code = kNoLocationCode;
  UsbDiskInfo info{};
  // A disk numbered 32 or above has no table record and no bit in the mask; it is listed with
  // kNoLocationCode and an empty USB record.
  if (disk < kAspiDeviceSlots) {
    UsbDiskInfo& record = usbInfos_[disk];
    // No serial came from the instance id, so it is read through the slot just opened, and the USB
    // table is searched again with it.
    if (record.serial[0] == '\0') {
      slot.ReadBridgeSerial(record.serial);
      FindUsbDevice(record);
    }
    code = locationCodes_[disk];
    info = record;
    *listedMask |= 1u << disk;
  }
  slot.SetLocationCode(code);
  slot.SetUsbInfo(info);
  // Raised last, because until then devices_[count_] is the slot being filled.
  ++count_;
}

bool AspiLib::PortListed(uint32_t port) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (devices_[i].GetPort() == port) return true;
  }
  return false;
}

void AspiLib::Scan(uint32_t scanFlags, uint32_t timeoutSeconds) {
  EnablePrivilege("SeLoadDriverPrivilege");
  platform::DeviceInfoSet set = platform::DeviceInfoSet::GetClassDevs(
      platform::GUID_DEVINTERFACE_DISK, "", platform::DIGCF_PRESENT | platform::DIGCF_DEVICEINTERFACE);
  if (!set.IsValid()) return;
  // The tables are indexed by disk number, so records of an earlier scan would otherwise pass to
  // whichever disk now has that number.
  for (uint32_t disk = 0; disk < kAspiDeviceSlots; ++disk) {
    locationCodes_[disk] = kNoLocationCode;
    usbInfos_[disk] = UsbDiskInfo{};
  }
  // The USB walk must come before RecordDisks, whose FindUsbDevice calls search the table it
  // fills.
  WalkUsbControllers();
  uint32_t interfaces = RecordDisks(set);

  count_ = 0;
  uint32_t listed = 0;
  // After the shift bit 0 stands for C:, which matches 'c' + i at i = 0.
  uint32_t letters = platform::GetLogicalDrives() >> 2;  // A: and B: are never probed
  for (int i = 0; i < kDriveLetters && letters != 0 && count_ < kAspiDeviceSlots; ++i, letters >>= 1) {
    if (!(letters & 1)) continue;
    uint32_t disk = 0;
    bool accepted = ProbeNextSlot(scanFlags, timeoutSeconds, [&](StorageDevice& slot, uint32_t flags) {
      return slot.OpenDriveLetter(static_cast<char>('c' + i), flags, &disk);
    });
    if (!accepted) continue;
    // With C: and D: both on disk 0, C: sets bit 0 of the mask and D: is then dropped here. The
    // range test comes first because a shift by 32 or more is undefined.
    if (disk < kAspiDeviceSlots && (listed & 1u << disk)) {
      devices_[count_].Reset();  // a second volume of a listed disk: the slot stays free
    } else {
      ListDisk(disk, &listed);
    }
  }

  uint32_t met = 0;
  // The pass ends once as many drives are met as RecordDisks counted. With two interfaces and disk
  // 0 already listed, drive 0 makes one and an accepted drive 1 makes two, so drive 2 is not
  // opened. A refused drive does not count, and the pass then goes on to the higher numbers.
  for (uint32_t n = 0; n < kPhysicalDrives && met < interfaces && count_ < kAspiDeviceSlots; ++n) {
    if (n < kAspiDeviceSlots && (listed & 1u << n)) {
      ++met;
      continue;
    }
    if (ProbeNextSlot(scanFlags, timeoutSeconds,
                      [n](StorageDevice& slot, uint32_t flags) { return slot.OpenPhysicalDrive(n, flags); })) {
      ListDisk(n, &listed);
      ++met;
    }
  }

  if (scanFlags & SCAN_MINIPORT_NVME) {
    for (uint32_t port = 0; port < kScsiPorts && count_ < kAspiDeviceSlots; ++port) {
      // A device already listed under this port by an earlier pass is not listed a second time.
      if (PortListed(port)) continue;
      if (ProbeNextSlot(scanFlags, timeoutSeconds,
                        [port](StorageDevice& slot, uint32_t flags) { return slot.OpenScsiPort(port, flags); })) {
        // ListDisk is not used here since a port gives no disk number; the address is made of the
        // port and the slot's own index, so it is set before the count rises.
        devices_[count_].SetAddress(port, count_, 0);
        ++count_;
      }
    }
  }
}
