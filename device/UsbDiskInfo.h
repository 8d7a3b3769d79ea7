#pragma once
// Where a disk hangs in the USB tree; the scan builds one per disk number and copies it whole
// into the StorageDevice of that disk.

#include <cstddef>
#include <cstdint>

// Natural alignment: the numbers start at byte 48.
struct UsbDiskInfo {
  char serial[30];  // at most 29 characters and a terminating zero
  char vid[8];      // four hexadecimal digits
  char pid[8];
  uint32_t port;
  uint32_t portCount;
  uint32_t testerHubNumber;  // 1-based; 0 when the hub is no tester hub
  uint32_t hub;
  uint8_t onTesterHub;
};
static_assert(sizeof(UsbDiskInfo) == 68);
static_assert(offsetof(UsbDiskInfo, port) == 48);
static_assert(offsetof(UsbDiskInfo, onTesterHub) == 64);

// The USB place of a drive behind the maker's USB-NVMe bridge as its bridge information word
// gives it in bits 0-23: port, the hub's port count and the hub.
inline uint32_t UsbPlaceWord(const UsbDiskInfo& usb) {
  return (usb.port & 0xFF) | (usb.portCount & 0xFF) << 8 | (usb.hub & 0xFF) << 16;
}
inline constexpr uint32_t kUsbPlaceWordMask = 0x00FFFFFF;
