#pragma once
// What the drive scan asks of the device-installation interfaces and the configuration
// manager: the disk number behind a disk interface, the PCI location of a disk's parent
// device, the USB ids and place of a USB disk's parent, and the privilege to load drivers.

#include <cstdint>
#include <string_view>

#include "platform/DeviceSetup.h"

// The PCI location that a scan records when the parent's location cannot be read.
inline constexpr uint32_t kNoLocationCode = 0xFFFFFFFF;

// Enables a privilege of the process; true when it was granted.
bool EnablePrivilege(std::string_view privilegeName);

// The number of the disk behind interface `index` of a set of disk interfaces, or -1.
int GetInterfaceDiskNumber(const platform::DeviceInfoSet& set, uint32_t index);

// The location code of the device's parent (ParseLocationCode of its location text), or
// kNoLocationCode when the parent, its description or its location cannot be read.
void GetParentLocationCode(const platform::DeviceInfoData& device, uint32_t* code);

// A PCI location text ("PCI bus 5, device 28, function 2") as bus << 16 | device << 3 |
// function; 0 for a text that does not begin with "PCI".
uint32_t ParseLocationCode(const char* locationText);

// From the parent of a USB disk: the four hexadecimal digits after "VID_" and "PID_" of its
// first hardware id (each output gets them and a terminating NUL; both start empty), and the
// numbers after "Port_#" and "Hub_#" of its location text. Outputs that the parent does not
// give are left as they were.
void GetUsbParentIds(const platform::DeviceInfoData& device, char (&vid)[8], char (&pid)[8], uint32_t* port,
                     uint32_t* hub);
