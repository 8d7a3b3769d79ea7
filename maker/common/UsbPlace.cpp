/*
 * Finds the disks that hang on a USB device and tells where each is plugged in. From a disk the
 * search goes up to its parent, the USB device, for the ids and the port and hub numbers, and from
 * there to the hub for the port count and the tester mark. A disk is left out when a parent, the
 * ids, the location or the disk number cannot be had, but a hub that cannot be asked only leaves
 * the port count at 0.
 */
#include "maker/common/UsbPlace.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "maker/common/DeviceInterfaces.h"
#include "platform/DeviceIo.h"
#include "platform/UsbIoControl.h"

namespace maker {

using namespace platform;

namespace {

// The maker's tester hubs, by vendor id and the product id's bits that name the kind.
struct TesterHub {
  uint16_t vendorId, productMask, product;
};
// A product id matches when its masked bits equal the third value: the first row takes 0x0610 to
// 0x061F, and the second ignores the top hex digit, so 0x2817 matches as 0x0817 does.
constexpr TesterHub kTesterHubs[] = {{0x05E3, 0xFFF0, 0x0610}, {0x2109, 0x0FFF, 0x0817}, {0x174C, 0x0FFF, 0x0074}};

// The ids of "USB\VID_%04X&PID_%04X..."; false for another hardware id (a root hub's).
bool UsbIds(DevInst device, uint16_t& vendorId, uint16_t& productId) {
  unsigned vendor = 0, product = 0;
  // Both ids must convert for sscanf to return 2; otherwise the caller's values stay untouched.
  if (std::sscanf(TextProperty(device, DeviceProperty::HardwareId).c_str(), "USB\\VID_%4x&PID_%4x", &vendor,
                  &product) != 2) {
    return false;
  }
  vendorId = static_cast<uint16_t>(vendor);
  productId = static_cast<uint16_t>(product);
  return true;
}

bool IsTesterHub(DevInst hub) {
  uint16_t vendorId = 0, productId = 0;
  if (!UsbIds(hub, vendorId, productId)) return false;
  return std::any_of(std::begin(kTesterHubs), std::end(kTesterHubs), [&](const TesterHub& kind) {
    return kind.vendorId == vendorId && (productId & kind.productMask) == kind.product;
  });
}

// The port count that the hub reports; 0 when it cannot be asked.
uint32_t PortCountOf(DevInst hub, const std::vector<DeviceInterface>& hubs) {
  const auto found =
      std::find_if(hubs.begin(), hubs.end(), [hub](const DeviceInterface& entry) { return entry.device == hub; });
  if (found == hubs.end()) return 0;
  DeviceHandle handle = DeviceHandle::Open(found->path, GENERIC_WRITE, FILE_SHARE_WRITE);
  UsbNodeInformation information{};
  if (!handle.IoControl(IOCTL_USB_GET_NODE_INFORMATION, &information, sizeof information, &information,
                        sizeof information)) {
    return 0;
  }
  return information.HubDescriptor.bNumberOfPorts;
}

}  // namespace

std::vector<UsbDisk> FindUsbDisks() {
  const std::vector<DeviceInterface> hubs = PresentInterfaces(GUID_DEVINTERFACE_USB_HUB);
  std::vector<UsbDisk> disks;
  for (const auto& [device, path] : PresentInterfaces(GUID_DEVINTERFACE_DISK)) {
    DevInst usbDevice = 0, hub = 0;
    UsbDisk disk;
    if (CmGetParent(&usbDevice, device, 0) != CR_SUCCESS || !UsbIds(usbDevice, disk.vendorId, disk.productId) ||
        CmGetParent(&hub, usbDevice, 0) != CR_SUCCESS) {
      continue;
    }
    unsigned port = 0, hubNumber = 0;
    // For example, Port_#0003.Hub_#0002 gives port 3 and hub 2.
    if (std::sscanf(TextProperty(usbDevice, DeviceProperty::LocationInformation).c_str(), "Port_#%u.Hub_#%u", &port,
                    &hubNumber) != 2) {
      continue;
    }
    const int64_t number = DiskNumberOf(path);
    if (number < 0) continue;
    disk.diskNumber = static_cast<uint32_t>(number);
    disk.place = {port, hubNumber, PortCountOf(hub, hubs), IsTesterHub(hub)};
    disks.push_back(disk);
  }
  // The loop adds disks in the order of their interfaces, so disk order is made here.
  std::sort(disks.begin(), disks.end(), [](const UsbDisk& a, const UsbDisk& b) { return a.diskNumber < b.diskNumber; });
  return disks;
}

}  // namespace maker
