#pragma once
// The disks of USB devices as the device tree of the configuration manager shows them: the USB
// device's ids, the port of its hub and the hub's number ("Port_#%04d.Hub_#%04d" of the USB
// device), the hub's port count (from the hub, opened through its hub interface) and whether the
// hub is one of the maker's tester hubs.

#include <cstdint>
#include <vector>

namespace maker {

struct UsbPlace {
  uint32_t port = 0;
  uint32_t hub = 0;
  uint32_t portCount = 0;
  bool onTesterHub = false;

  // Bits 0-7 the port, 8-15 the port count, 16-23 the hub.
  uint32_t Word() const { return (port & 0xFF) | (portCount & 0xFF) << 8 | (hub & 0xFF) << 16; }
};

struct UsbDisk {
  uint32_t diskNumber = 0;
  uint16_t vendorId = 0, productId = 0;
  UsbPlace place;
};

// The present disks that hang on a USB device, in disk order.
std::vector<UsbDisk> FindUsbDisks();

}  // namespace maker
