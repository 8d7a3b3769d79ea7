#pragma once
// The served controller. The station keeps twelve objects of this class; the drive scan
// offers each found device to the next untaken one, and a user-interface port reaches its
// object through its port-map entry.

#include <cstdint>

#include "device/QV5810RN.h"

class QV5813RN : public QV5810RN {
 public:
  QV5813RN();
  // An object of its own for the drive that `other` is bound to, with its detection, identity
  // and last status, reached through `device` (a copy of other's device, or null while `other`
  // is unbound).
  QV5813RN(const QV5813RN& other, StorageDevice* device);
  QV5813RN(const QV5813RN&) = delete;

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

  // Vendor commands; each returns SendVendorCommand's result. Clears the drive's SMART data.
  int ClearSmart();
  // The drive-information block (1,024 or 4,096 bytes; the namespace granularity at byte 76),
  // the global erase-count table (a u16 per block), the stored 8 KB MP info block (light-switch
  // half first) and the PCIe configuration block (512 bytes).
  int ReadDriveInfo(void* buffer, uint32_t length);
  int ReadGlobalEraseCount(void* buffer, uint32_t length);
  int ReadLightSwitch(void* buffer, uint32_t length);
  int ReadPcieConfig(void* buffer, uint32_t length);
};
