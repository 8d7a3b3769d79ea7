#include "engine/VendorLibraryScan.h"

#include <algorithm>
#include <vector>

#include "device/CommonServices.h"
#include "device/MessageFunctions.h"
#include "engine/DllEntryPoints.h"
#include "platform/NvmeMiniport.h"

DriveHandleTable DriveHandleInfo;
uint32_t DllDeviceIdTable[kDllDeviceIdEntries];

namespace {
constexpr size_t kScanStatusBytes = 1024000;
constexpr int kScanRetries = 5;
constexpr uint32_t kScanRetryMs = 100;
constexpr uint8_t kPhysicalIdDrives = 12;
constexpr int32_t kIoctlFailed = -1;
}  // namespace

uint8_t ScanDevicesByVendorLibraries(bool showNoDeviceMessage) {
  std::vector<uint8_t> status(kScanStatusBytes);
  auto reopen = [&status] {
    dll_QvxNVMeClosePCIeDrive(status.data());
    DriveHandleInfo.count = 0;
    std::fill(status.begin(), status.end(), 0);
    return dll_QvxNVMeOpenPCIeDrive(DriveHandleInfo.slots, &DriveHandleInfo.count, status.data());
  };
  uint8_t opened = reopen();
  if (!opened) {
    ShowErrorMessage("QvxNVMeOpenPCIeDrive Scan Device Fail");
    return 0;
  }
  for (uint8_t index = 0; index < DriveHandleInfo.count && index < kPhysicalIdDrives; ++index) {
    dll_GetPhysicalId(index);
  }
  for (int retry = 0; retry < kScanRetries && DriveHandleInfo.count == 0; ++retry) {
    dll_QvxNVMeClosePCIeDrive(status.data());
    Delay(kScanRetryMs);
    opened = dll_QvxNVMeOpenPCIeDrive(DriveHandleInfo.slots, &DriveHandleInfo.count, status.data());
  }
  if (DriveHandleInfo.count == 0) {
    if (showNoDeviceMessage) ShowErrorMessage("DLL Scan No Device Fail");
    return 0;
  }
  BuildDllDeviceIdTable(DriveHandleInfo.count);
  return opened;
}

int BuildDllDeviceIdTable(int count) {
  std::fill(std::begin(DllDeviceIdTable), std::end(DllDeviceIdTable), 0);
  int answer = 0;
  for (int index = 0; index < count && index < kDllDeviceIdEntries; ++index) {
    uint8_t value[4] = {};
    answer = dll_NVMePassThruVendorIOCTL(static_cast<uint32_t>(index), value, sizeof value,
                                         platform::QVX_CTRL_CONTROLLER_ID);
    if (answer == kIoctlFailed) break;
    uint32_t id = value[0] | uint32_t{value[2]} << 8;
    bool known = index > 0 && std::find(DllDeviceIdTable, DllDeviceIdTable + kDllDeviceIdEntries, id) !=
                                  DllDeviceIdTable + kDllDeviceIdEntries;
    if (!known) DllDeviceIdTable[index] = id;
  }
  return answer;
}
