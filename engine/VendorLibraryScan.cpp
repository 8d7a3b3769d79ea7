/*
 * Opens the NVMe drives through the pretest library, then asks the command library for each
 * drive's controller id and files it under the drive's library index. Both libraries must
 * therefore be bound before a scan. With UsbBridgeMode set, the ids are kept as hexadecimal texts
 * and the drives get a command time-out; otherwise they go into the numeric table. Each scan
 * overwrites the shared handle table, and a slot in either id table stays empty when its drive
 * repeats an earlier id.
 */
#include "engine/VendorLibraryScan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/TextHelpers.h"
#include "engine/DllEntryPoints.h"
#include "platform/ByteOrder.h"
#include "platform/FixedText.h"
#include "platform/NvmeMiniport.h"

DriveHandleTable DriveHandleInfo;
uint32_t DllDeviceIdTable[kDllDeviceIdEntries];
char ScannedDeviceIdTexts[kDllDeviceIdEntries][kScannedDeviceIdTextLength];

namespace {
constexpr size_t kScanStatusBytes = 1024000;
constexpr int kScanRetries = 5;
constexpr uint32_t kScanRetryMs = 100;
constexpr uint8_t kPhysicalIdDrives = 12;
constexpr int32_t kIoctlFailed = -1;
constexpr uint32_t kMinimumDeviceTimeOutSeconds = 10;
constexpr uint32_t kDefaultDeviceTimeOutSeconds = 15;

// The command time-out of the drives behind USB bridges: the run's time limit in seconds, 15
// when the configuration gives no positive number.
uint32_t BridgeDriveTimeOutSeconds() {
  // A configured 0 gives 15 seconds, while 5 is returned as it is and raised to 10 only in
  // SetScannedDevicesTimeOut. Values above 32 bits are capped rather than wrapped.
  const int64_t seconds = ParseLeadingInteger(platform::FieldText(MPParameter.FailTimeOut));
  return seconds > 0 ? static_cast<uint32_t>(std::min<int64_t>(seconds, UINT32_MAX)) : kDefaultDeviceTimeOutSeconds;
}

// The library indexes that the tables hold for a drive count.
int TableEntries(int count) { return std::min({count, kQvxDriveHandleSlots, kDllDeviceIdEntries}); }

// The command library's controller-id answer of a library index.
int32_t ReadControllerIdAnswer(int index, uint8_t (&value)[4]) {
  // `value` is a reference to an array, so sizeof gives 4; a pointer parameter would pass the size
  // of a pointer instead.
  return DllEntryPoints.dll_NVMePassThruVendorIOCTL(static_cast<uint32_t>(index), value, sizeof value,
                                                    platform::QVX_CTRL_CONTROLLER_ID);
}
}  // namespace

uint8_t ScanDevicesByVendorLibraries(bool showNoDeviceMessage, const OperatorMessageSink& tell) {
  std::vector<uint8_t> status(kScanStatusBytes);
  // Closes before opening and clears the count and status, so a repeated scan does not start from
  // the last one's results.
  auto reopen = [&status] {
    DllEntryPoints.dll_QvxNVMeClosePCIeDrive(status.data());
    DriveHandleInfo.count = 0;
    std::fill(status.begin(), status.end(), 0);
    return DllEntryPoints.dll_QvxNVMeOpenPCIeDrive(DriveHandleInfo.slots, &DriveHandleInfo.count, status.data());
  };
  uint8_t opened = reopen();
  if (!opened) {
    tell(ErrorMessage("QvxNVMeOpenPCIeDrive Scan Device Fail"));
    return 0;
  }
  for (uint8_t index = 0; index < DriveHandleInfo.count && index < kPhysicalIdDrives; ++index) {
    DllEntryPoints.dll_GetPhysicalId(index);
  }
  // An open can succeed without finding a drive, so the count decides whether to try again: up to
  // five times, 100 ms apart. The last open's result is what the scan returns.
  for (int retry = 0; retry < kScanRetries && DriveHandleInfo.count == 0; ++retry) {
    DllEntryPoints.dll_QvxNVMeClosePCIeDrive(status.data());
    Delay(kScanRetryMs);
    opened = DllEntryPoints.dll_QvxNVMeOpenPCIeDrive(DriveHandleInfo.slots, &DriveHandleInfo.count, status.data());
  }
  if (DriveHandleInfo.count == 0) {
    if (showNoDeviceMessage) tell(ErrorMessage("DLL Scan No Device Fail"));
    return 0;
  }
  if (UsbBridgeMode) {
    CollectScannedDeviceIds(DriveHandleInfo.count);
    SetScannedDevicesTimeOut(DriveHandleInfo.count, BridgeDriveTimeOutSeconds());
  } else {
    BuildDllDeviceIdTable(DriveHandleInfo.count);
  }
  return opened;
}

// Returns the last answer of the library: -1 when a drive failed, which leaves its slot and the
// later ones 0, and 0 when there was nothing to ask.
int BuildDllDeviceIdTable(int count) {
  std::fill(std::begin(DllDeviceIdTable), std::end(DllDeviceIdTable), 0);
  int answer = 0;
  for (int index = 0; index < TableEntries(count); ++index) {
    uint8_t value[4] = {};
    answer = ReadControllerIdAnswer(index, value);
    if (answer == kIoctlFailed) break;
    // Joins bytes 0 and 2 and ignores the others: 34 12 56 78 gives 0x5634.
    uint32_t id = value[0] | uint32_t{value[2]} << 8;
    // The first drive with an id keeps it, and a repeat leaves its own slot 0 so that indexes
    // still match the library's. Index 0 has nothing before it to compare with.
    bool known = index > 0 && std::find(DllDeviceIdTable, DllDeviceIdTable + kDllDeviceIdEntries, id) !=
                                  DllDeviceIdTable + kDllDeviceIdEntries;
    if (!known) DllDeviceIdTable[index] = id;
  }
  return answer;
}

int CollectScannedDeviceIds(int count) {
  std::memset(ScannedDeviceIdTexts, 0, sizeof ScannedDeviceIdTexts);
  int succeeded = 1;
  for (int index = 0; index < TableEntries(count); ++index) {
    uint8_t value[4] = {};
    // Texts gathered before the failure stay in the table; only the return value shows that it is
    // incomplete.
    if (ReadControllerIdAnswer(index, value) == kIoctlFailed) {
      succeeded = 0;
      break;
    }
    // The lowest byte comes first, so 78 56 34 12 becomes the text "12345678".
    const uint32_t id = platform::LoadLe32(value);
    char text[kScannedDeviceIdTextLength];
    std::snprintf(text, sizeof text, "%08X", id);
    const auto same = [&text](const char(&entry)[kScannedDeviceIdTextLength]) { return std::strcmp(entry, text) == 0; };
    if (index > 0 && std::any_of(std::begin(ScannedDeviceIdTexts), std::end(ScannedDeviceIdTexts), same)) continue;
    std::memcpy(ScannedDeviceIdTexts[index], text, sizeof text);
  }
  return succeeded;
}

// Touches no table, so the count is not limited to the table sizes here. The floor turns 5 seconds
// into 10 and leaves 15 as it is.
void SetScannedDevicesTimeOut(int count, uint32_t seconds) {
  for (int index = 0; index < count; ++index) {
    DllEntryPoints.dll_SetDeviceTimeOutNVMe(static_cast<uint32_t>(index),
                                            std::max(seconds, kMinimumDeviceTimeOutSeconds));
  }
}
