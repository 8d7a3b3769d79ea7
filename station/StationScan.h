#pragma once
// The station's drive scan as the main window runs it: the scan and port mapping with the
// tester type shown, the full rescan, the scan asked for by the operator or the line computer,
// and the recording of the fixed USB ports. Every scan maps anew and selects every mapped port,
// except the rescans of a run start: they keep every drive on its port and the run's selection
// with it.

#include <cstdint>
#include <functional>
#include <string>

#include "config/PageComponent.h"
#include "device/PortMap.h"
#include "station/PortMapping.h"
#include "station/PortPanels.h"
#include "toolkit/Buttons.h"
#include "toolkit/TextControls.h"

class StationScan {
 public:
  StationScan(toolkit::Form& window, PortPanels& panels);

 private:
  toolkit::Form& window_;
  PortPanels& panels_;

 public:
  PAGE_COMPONENT(Label, LB_Status_TesterType);
  PAGE_COMPONENT(Label, Label_DriveCountMismatch);
  PAGE_COMPONENT(SpeedButton, SBT_ScanDevice);
  PAGE_COMPONENT(Button, BTN_FixPort);

  // Scans with [FUNCTION] UseInboxDriver, maps the drives onto the ports (every mapped port
  // selected) and, when there is a drive, shows the tester type. The number of drives bound.
  int ScanDevicesAndMapPorts();
  // "QVX Tester" with the PCIe-switch fixture ready; else "On Board", "USB Bridge" or
  // "1 Slot Tester".
  void ShowTesterType();
  // The full rescan: the rows emptied, the scan, the rows drawn again, the port lists of the
  // information pages filled again, the run summaries cleared.
  void BTN_InitSystemHddClick(toolkit::Component& Sender);
  // The full rescan of a run start: every drive keeps the UI port it had, found by its place
  // (KeepPlacesOnTheirPorts), and stays selected when it was; a drive found anew takes a free
  // port, not selected; the port of a drive not found again stays empty, and when it was
  // selected its row tells so, through every rescan until the next scan that maps anew.
  void RescanKeepingSelection();
  // The places of the mapped ports and the selected ports, as a rescan keeps them.
  struct Selection {
    PortPlaces places;
    uint32_t selected = 0;
  };
  Selection CurrentSelection() const;
  // The rescan above, keeping a selection taken before the port map changed.
  void RescanKeepingSelection(const Selection& before);
  // The scan that the operator ("Scan Device") or the line computer ("SCAN") asks for: the full
  // rescan, run by ScanSwitchingOnDrivesLeftOff when that is set.
  void SBT_ScanDeviceClick(toolkit::Component& Sender);
  // Set by the main window: refills the information pages' port lists.
  std::function<void()> DiskArrayInit;
  // Set by the main window: runs the rescan it is given after switching back on what was left
  // off, but for drivers that were only stopped: the rescan resumes those itself.
  std::function<void(const std::function<void()>& rescan)> ScanSwitchingOnDrivesLeftOff;
  // Maps the USB drives by their location words, records their ports in the fixed USB port file
  // and rescans by the file; without the file nothing more happens.
  void BTN_FixPortClick(toolkit::Component& Sender);
  // The number of UI ports that hold a drive.
  static int CountPortsWithDevice();
  // The run start's check of the station's drive count against the pretest library's last open
  // (`libraryCount`): while the library found more, the station rescans; while it found fewer,
  // the library's drives are closed and opened again; three tries each. A count that still
  // differs is shown in Label_DriveCountMismatch. 0 when a reopen found no drive, else 1.
  int CheckDLLScanCountSameAsRUReze(int libraryCount);

 private:
  // The scan with the mapping anew, the tester type shown; the number of drives bound.
  int MapPortsAnew();
  // The rows drawn from the new port map, the information pages' port lists filled again, the
  // run summaries cleared.
  void ShowScannedPorts();

  // The selected ports whose drive a run start's rescan did not find again.
  uint32_t portsWhoseDriveWent_ = 0;
};
