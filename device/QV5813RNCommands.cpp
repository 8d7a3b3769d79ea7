// QV5813RN: the vendor commands of the served controller that read its blocks and clear SMART.

#include "device/QV5813RN.h"

int QV5813RN::ClearSmart() { return SendVendorNoData(kSubCommandClearSmart); }

int QV5813RN::ReadDriveInfo(void* buffer, uint32_t length) {
  return SendVendorRead(buffer, length, kSubCommandReadDriveInfo);
}

int QV5813RN::ReadGlobalEraseCount(void* buffer, uint32_t length) {
  return SendVendorRead(buffer, length, kSubCommandReadGlobalEraseCount);
}

int QV5813RN::ReadLightSwitch(void* buffer, uint32_t length) {
  return SendVendorRead(buffer, length, kSubCommandReadLightSwitch);
}

int QV5813RN::ReadPcieConfig(void* buffer, uint32_t length) {
  return SendVendorRead(buffer, length, kSubCommandReadPcieConfig);
}
