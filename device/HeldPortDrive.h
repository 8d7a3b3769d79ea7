#pragma once
// A port's drive held apart from the drive scans: a copy of the port's map entry whose
// controller is an object of the holder's own, bound to a device of its own on the same target.
// Every scan detaches the station's controller objects, resets its device list and rebuilds the
// port map, and may bind another drive to the port; the copy goes on reaching the drive it was
// taken from, by the same address, and nothing the scans do reaches into it, until the holder
// revokes it. Taken while the entry's device is closed, as a scan leaves it.

#include "device/PortMap.h"
#include "device/StorageDevice.h"

class HeldPortDrive {
 public:
  // The drive of `entry` (the copy's controller is null when the entry has none).
  explicit HeldPortDrive(const PortMapEntry& entry);
  HeldPortDrive(const HeldPortDrive&) = delete;
  HeldPortDrive& operator=(const HeldPortDrive&) = delete;

  PortMapEntry& Entry() { return entry_; }
  // From any thread: every later request of the copy fails without reaching the drive
  // (StorageDevice::Revoke).
  void Revoke() { device_.Revoke(); }

 private:
  StorageDevice device_;
  QV5813RN controller_;
  PortMapEntry entry_;
};
