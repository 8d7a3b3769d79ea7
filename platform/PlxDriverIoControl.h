#pragma once
// The private interface of the PCIe-switch bridge driver that the station carries: its file,
// service and device names, its seven control codes (device type 22h, buffered, any access,
// functions 601h upward) and the records it returns. A switch record describes one switch: its
// PCI id, the mask of populated slots, the mask of slots whose link is up, and one entry per
// downstream port whose first word is the id that the drive behind that port reports as its
// controller id. All little-endian.

#include <cstddef>
#include <cstdint>

#include "platform/StorageIoControl.h"

namespace platform {

inline constexpr char kPlxDriverFileName[] = "Plx8748Drv.sys";
inline constexpr char kPlxServiceName[] = "Plx8748Drv";
inline constexpr char kPlxDeviceName[] = "\\??\\Plx8748Dev";

inline constexpr uint32_t kPlxDeviceType = 0x22;
inline constexpr uint32_t IOCTL_PLX_UPDATE_PCI = CtlCode(kPlxDeviceType, 0x601, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_PLX_QUERY_TESTER_INFO = CtlCode(kPlxDeviceType, 0x602, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_PLX_RESTORE_PCI = CtlCode(kPlxDeviceType, 0x603, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_PLX_READ_TESTER_INFO = CtlCode(kPlxDeviceType, 0x604, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_PLX_POST_POWER_ON = CtlCode(kPlxDeviceType, 0x605, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_PLX_PRE_POWER_OFF = CtlCode(kPlxDeviceType, 0x606, METHOD_BUFFERED, FILE_ANY_ACCESS);
inline constexpr uint32_t IOCTL_PLX_PORT_STATUS = CtlCode(kPlxDeviceType, 0x607, METHOD_BUFFERED, FILE_ANY_ACCESS);
static_assert(IOCTL_PLX_UPDATE_PCI == 0x221804);
static_assert(IOCTL_PLX_READ_TESTER_INFO == 0x221810);
static_assert(IOCTL_PLX_PORT_STATUS == 0x22181C);

// PCI ids of the switches: device id in the high 16 bits, vendor id in the low 16 bits.
inline constexpr uint32_t kPex8748PciId = 0x874810B5;
inline constexpr uint32_t kPex8618PciId = 0x861810B5;

inline constexpr size_t kBridgeSwitchRecords = 3;
inline constexpr size_t kBridgeSwitchPorts = 23;

#pragma pack(push, 1)

struct BridgeSwitchPortEntry {
  uint32_t portId;  // the controller id of the drive behind the port
  uint32_t linked;  // 1 while the port's link is up
  uint8_t reserved[16];
};
static_assert(sizeof(BridgeSwitchPortEntry) == 24);

struct BridgeSwitchInfo {
  uint32_t pciId;  // 0: no switch in this record
  uint32_t portCount;
  uint32_t populatedSlotMask;  // bit p: a drive sits behind downstream port p
  uint32_t linkedSlotMask;     // bit p: its link is up
  uint8_t reserved[12];
  BridgeSwitchPortEntry ports[kBridgeSwitchPorts];  // bytes 28-579
  uint8_t tail[20];
};
static_assert(sizeof(BridgeSwitchInfo) == 600);
static_assert(offsetof(BridgeSwitchInfo, populatedSlotMask) == 8);
static_assert(offsetof(BridgeSwitchInfo, linkedSlotMask) == 12);
static_assert(offsetof(BridgeSwitchInfo, ports) == 28);

// The reply to IOCTL_PLX_PORT_STATUS: the populated-slot masks of switches 0 and 1.
struct PlxPortStatus {
  uint32_t slotMask[2];
};
static_assert(sizeof(PlxPortStatus) == 8);

#pragma pack(pop)

}  // namespace platform
