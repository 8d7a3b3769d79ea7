#include "station/StationScan.h"

#include "config/SystemIni.h"
#include "device/DriveScan.h"
#include "device/TesterBoards.h"
#include "station/PortMapping.h"
#include "toolkit/Application.h"

StationScan::StationScan(toolkit::Form& window, PortPanels& panels) : window_(window), panels_(panels) {
  SBT_ScanDevice.OnClick = [this](toolkit::Component& sender) { BTN_InitSystemHddClick(sender); };
  BTN_FixPort.OnClick = [this](toolkit::Component& sender) { BTN_FixPortClick(sender); };
}

int StationScan::ScanDevicesAndMapPorts() {
  const PortSerials before = SerialsOfMappedDrives();
  const uint32_t selectedBefore = SelectedPortMask;
  const int bound = ScanAndMapPorts(SystemIniSetting.UseInboxDriver != 0);
  if (bound > 0) {
    if (scannedBefore_) KeepSelectionOfSameDrives(before, selectedBefore);
    ShowTesterType();
  }
  scannedBefore_ = true;
  return bound;
}

StationScan::PortSerials StationScan::SerialsOfMappedDrives() {
  PortSerials serials;
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!PortHasDrive(PortMap[port])) continue;
    char serial[21] = {};
    PortMap[port].Controller->GetSerialNumber(serial, 20);
    serials[port] = serial;
  }
  return serials;
}

void StationScan::KeepSelectionOfSameDrives(const PortSerials& before, uint32_t selectedBefore) {
  const PortSerials now = SerialsOfMappedDrives();
  for (int port = 0; port < kUiPortCount; ++port) {
    if (before[port] && now[port] && *before[port] == *now[port] && (selectedBefore & PortBit(port)) == 0) {
      SelectedPortMask &= ~PortBit(port);
    }
  }
}

void StationScan::ShowTesterType() {
  LB_Status_TesterType.SetCaption("");
  if (IsPlxTesterReady()) {
    LB_Status_TesterType.SetCaption("QVX Tester");
  } else {
    const char* type = "On Board";
    if (UsbBridgeMode) type = "USB Bridge";
    if (OneSlotTesterPresent) type = "1 Slot Tester";
    LB_Status_TesterType.SetCaption(type);
  }
  toolkit::Application::Instance().ProcessMessages();
}

void StationScan::BTN_InitSystemHddClick(toolkit::Component&) {
  panels_.ResetPortPanels();
  ScanDevicesAndMapPorts();
  panels_.RefreshPortPanels();
}

void StationScan::BTN_FixPortClick(toolkit::Component& Sender) {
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
