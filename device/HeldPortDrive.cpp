/*
 * Builds a private device, controller and map entry from a port's entry, each relying on the one
 * before.
 */
#include "device/HeldPortDrive.h"

namespace {
const StorageDevice* BoundDeviceOf(const PortMapEntry& entry) {
  return entry.Controller ? entry.Controller->BoundDevice() : nullptr;
}
}  // namespace

HeldPortDrive::HeldPortDrive(const PortMapEntry& entry)
    : device_(BoundDeviceOf(entry) ? StorageDevice(*BoundDeviceOf(entry)) : StorageDevice()),
      controller_(entry.Controller ? QV5813RN(*entry.Controller, BoundDeviceOf(entry) ? &device_ : nullptr)
                                   : QV5813RN()),
      entry_(entry) {
  // Until this line the copied entry still points at the source entry's controller.
  entry_.Controller = entry.Controller ? &controller_ : nullptr;
}
