#pragma once
// The served controller. The station keeps twelve objects of this class; the drive scan
// offers each found device to the next untaken one, and a user-interface port reaches its
// object through its port-map entry.

#include <cstdint>

#include "device/QV5810RN.h"

class QV5813RN : public QV5810RN {
 public:
  QV5813RN();

  // Binds the device when its flash-ID block carries "QV5813" and reads the drive's identity;
  // a drive behind the maker's USB-NVMe bridge whose vendor read fails is taken with empty
  // identity. The device is left closed; a device not detected is not kept.
  bool Detect(StorageDevice* device) override;

  // The bound device's short name as it holds it now ("PHYSICALDRIVE%d", "%c:", "SCSI %d:");
  // empty while unbound.
  void GetDeviceName(char* out) const;
  // The controller id (control code 0xE0001C00; 0 when it fails): behind the USB-NVMe bridge
  // the answer itself, elsewhere bytes 0 and 2 of the answer as a 16-bit number.
  uint32_t GetControllerId();
  void Detach();
};
