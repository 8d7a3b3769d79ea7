#pragma once
// The station's drive scan on the device layer's side: the station's device list, its twelve
// controller objects, and the scan that binds the drives found to them in scan order.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "device/AspiLib.h"
#include "device/QV5813RN.h"

inline constexpr int kControllerObjectCount = 12;
// The command time-out of every bound drive, in seconds.
inline constexpr uint32_t kBoundDriveTimeoutSeconds = 10;

// The station's drive list and controller objects, for the program's lifetime.
extern AspiLib AspiDeviceList;
extern QV5813RN ControllerObjects[kControllerObjectCount];
// Becomes 1 once a scanned drive sits behind the maker's USB-NVMe bridge, and stays 1.
extern uint8_t UsbBridgeMode;

// Detaches all twelve objects, resets and scans the list (on the system NVMe driver with scan
// flags 0x200 and 15 seconds, else 0x500 and 10 seconds), then offers each device in slot order
// to the next untaken object. A detected drive whose controller id repeats one bound before
// takes no object (the object is detached again and offered the next device); each taken
// object gets a 10-second time-out. Returns the number of objects taken: objects 0 to n-1.
int ScanNvmeDevices(bool useInboxDriver);
int ScanNvmeDevices(AspiLib& list, std::span<QV5813RN, kControllerObjectCount> controllers, bool useInboxDriver,
                    uint8_t& usbBridgeMode);

// The disk number that the system gives now to the drive behind the maker's USB-NVMe bridge at
// the USB place of `bridgeInfoWord` (bits 0-23 of its bridge information word) that `accept`
// takes, given a controller object of its own detected on the drive; from a scan of a device
// list of its own; none when no such drive is found. After the bridge switched the drive's
// power, the system may have numbered its disks anew.
std::optional<uint32_t> FindBridgeDiskNumber(uint32_t bridgeInfoWord, const std::function<bool(QV5813RN&)>& accept);
// Hands that drive to `use`, as a controller object of the look-up bound to it, while the
// look-up's device list is there, so that its commands reach the drive found and no other: a
// station object binds its disk by the number of its scan, which may name another drive now.
// False when no such drive is found.
bool UseBridgeDrive(uint32_t bridgeInfoWord, const std::function<bool(QV5813RN&)>& accept,
                    const std::function<void(QV5813RN&)>& use);
