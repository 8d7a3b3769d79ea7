/*
 * Scans for drives, binds them to UI ports and redraws the port rows. An ordinary scan first
 * forgets which ports lost their drive, while the rescan of a run start puts drives back on their
 * old ports and adds to that record. Both go through MapPortsAnew and finish in ShowScannedPorts.
 * The results live in globals shared with the engine: PortMap, SelectedPortMask and
 * DriveHandleInfo.
 */
#include "station/StationScan.h"

#include <functional>
#include <vector>

#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/TesterBoards.h"
#include "engine/DllEntryPoints.h"
#include "engine/PortRunSummary.h"
#include "engine/RunState.h"
#include "engine/VendorLibraryScan.h"
#include "platform/Format.h"
#include "station/PortMapping.h"
#include "toolkit/Application.h"

namespace {
constexpr size_t kLibraryStatusBytes = 1024000;
constexpr int kCountCheckTries = 3;
constexpr uint32_t kReopenDelayMs = 100;
}  // namespace

StationScan::StationScan(toolkit::Form& window, PortPanels& panels) : window_(window), panels_(panels) {
  SBT_ScanDevice.OnClick = [this](toolkit::Component& sender) { SBT_ScanDeviceClick(sender); };
  BTN_FixPort.OnClick = [this](toolkit::Component& sender) { BTN_FixPortClick(sender); };
}

int StationScan::ScanDevicesAndMapPorts() {
  portsWhoseDriveWent_ = 0;
  return MapPortsAnew();
}

int StationScan::MapPortsAnew() {
  const int bound = ScanAndMapPorts(SystemIniSetting.UseInboxDriver != 0);
  // With no drive bound, the tester caption keeps its earlier text.
  if (bound > 0) ShowTesterType();
  return bound;
}

void StationScan::ShowTesterType() {
  LB_Status_TesterType.SetCaption("");
  if (IsPlxTesterReady()) {
    LB_Status_TesterType.SetCaption("QVX Tester");
  } else {
    const char* type = "On Board";
    if (UsbBridgeMode) type = "USB Bridge";
    // The later test wins: with both flags set, the caption is "1 Slot Tester".
    if (OneSlotTesterPresent) type = "1 Slot Tester";
    LB_Status_TesterType.SetCaption(type);
  }
  // Lets the new caption be painted now, as the caller may keep this thread busy for some time.
  toolkit::Application::Instance().ProcessMessages();
}

void StationScan::BTN_InitSystemHddClick(toolkit::Component&) {
  panels_.ResetPortPanels();
  ScanDevicesAndMapPorts();
  ShowScannedPorts();
}

void StationScan::SBT_ScanDeviceClick(toolkit::Component& Sender) {
  // The lambda holds Sender by reference, so it must be run before this click handler returns and
  // not be stored for later.
  const std::function<void()> rescan = [this, &Sender] { BTN_InitSystemHddClick(Sender); };
  if (ScanSwitchingOnDrivesLeftOff) return ScanSwitchingOnDrivesLeftOff(rescan);
  rescan();
}

StationScan::Selection StationScan::CurrentSelection() const { return {PlacesOfMappedPorts(), SelectedPortMask}; }

void StationScan::RescanKeepingSelection() { RescanKeepingSelection(CurrentSelection()); }

void StationScan::RescanKeepingSelection(const Selection& before) {
  panels_.ResetPortPanels();
  // ScanDevicesAndMapPorts would clear portsWhoseDriveWent_ here and lose the ports noted by
  // earlier rescans of the same run start.
  MapPortsAnew();
  const uint32_t kept = KeepPlacesOnTheirPorts(before.places);
  SelectedPortMask = before.selected & kept;
  // Example: ports 0 to 2 were mapped and selected (binary 111) and the drive of port 1 is gone,
  // so kept is 101. The selection becomes 101 and 010 is added to the lost ports.
  portsWhoseDriveWent_ |= before.selected & PortsWithPlace(before.places) & ~kept;
  ShowScannedPorts();
  for (int port = 0; port < kUiPortCount; ++port) {
    // A lost port may since have been given to a newly found drive; its row is then left as drawn.
    if ((portsWhoseDriveWent_ & PortBit(port)) && !PortHasDrive(PortMap[port])) {
      panels_.ShowNotRun(port, "Not Run: Device Not Found At Run Start");
    }
  }
}

void StationScan::ShowScannedPorts() {
  panels_.RefreshPortPanels();
  if (DiskArrayInit) DiskArrayInit();
  // The results of the last run belong to the drives as they were mapped before.
  ClearPortRunSummaries();
}

void StationScan::BTN_FixPortClick(toolkit::Component& Sender) {
  // The flag is up for this one scan only; the rescan at the end runs with it down again.
  FixPortDone = 1;
  ScanDevicesAndMapPorts();
  FixPortDone = 0;
  if (!RecordFixedUsbPorts()) return;
  BTN_InitSystemHddClick(Sender);
}

int StationScan::CountPortsWithDevice() {
  int count = 0;
  for (const PortMapEntry& entry : PortMap) count += PortHasDrive(entry) ? 1 : 0;
  return count;
}

int StationScan::CheckDLLScanCountSameAsRUReze(int libraryCount) {
  // About a megabyte, which could exhaust a thread's stack, so it is taken from the heap.
  std::vector<uint8_t> status(kLibraryStatusBytes);
  int result = 1;
  int stationCount = CountPortsWithDevice();
  // Example: the library found 8 and the station 7, so up to three rescans follow, ending early at
  // 8. Should a rescan find more than the library did, the block below takes over.
  if (libraryCount > stationCount) {
    for (int attempt = 0; attempt < kCountCheckTries && stationCount != libraryCount; ++attempt) {
      RescanKeepingSelection();
      stationCount = CountPortsWithDevice();
    }
  }
  if (stationCount > libraryCount) {
    for (int attempt = 0; attempt < kCountCheckTries; ++attempt) {
      DllEntryPoints.dll_QvxNVMeClosePCIeDrive(status.data());
      Delay(kReopenDelayMs);
      DllEntryPoints.dll_QvxNVMeOpenPCIeDrive(DriveHandleInfo.slots, &DriveHandleInfo.count, status.data());
      // An empty reopen sets 0, and only a later try that matches the station's count sets it back
      // to 1.
      if (DriveHandleInfo.count == 0) result = 0;
      if (DriveHandleInfo.count == stationCount) {
        result = 1;
        break;
      }
    }
  }
  if (DriveHandleInfo.count != stationCount) {
    Label_DriveCountMismatch.SetCaption(platform::Format("Count Mismatch(%d:%d)", stationCount, DriveHandleInfo.count));
    Label_DriveCountMismatch.Show();
  }
  return result;
}
