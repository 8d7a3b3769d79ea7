#pragma once
// The twelve port rows of the main window: a panel on the main page and a check box with a
// speed button in the port strip that every page shows. Drawn from the port map and the masks;
// the operator selects ports for a run on the main page, and on the other pages picks the one
// port that the information pages show. Every port control carries its UI port index in its
// Tag. Main thread only, never while workers run (a refresh talks to every drive).

#include <array>
#include <functional>
#include <string>

#include "config/PageComponent.h"
#include "device/PortMap.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/Indicators.h"
#include "toolkit/TextControls.h"

// The controls of one UI port.
struct PortRow {
  toolkit::Panel& PL_Device;        // the row on the main page
  toolkit::Label& LB_Device;        // port number and drive identity
  toolkit::Panel& PL_StatusDevice;  // holds the status line
  toolkit::Label& LB_DeviceStatus;
  toolkit::Label& LB_DeviceMode;  // the drive's run mode, coloured
  toolkit::Gauge& CG_Device;      // run progress 0 to 100
  toolkit::Picture& IMG_FormatHdd;  // shown when the drive has a drive letter
  toolkit::CheckBox& CB_Device;     // in the port strip
  toolkit::SpeedButton& SBT_Device;
};

// A port's panel on the operator page (ports 0 to 7, assembly-line stations only).
inline constexpr int kOperatorPortCount = 8;
struct OperatorPortPanel {
  toolkit::Panel& Panel_Port;
  toolkit::Label& Label_PanelDeviceStatus;  // the connection state
  toolkit::Label& Label_PanelDeviceSN;      // the drive's serial number
};

class PortPanels {
 public:
  explicit PortPanels(toolkit::Form& window);

 private:
  toolkit::Form& window_;

 public:
  PAGE_COMPONENT(Panel, PL_Device);
  PAGE_COMPONENT(Panel, PL_Tester);
  PAGE_COMPONENT(PageControl, PC_Main);
  PAGE_COMPONENT(TabSheet, TS_MultiDevice);
  // The glyphs of a port with a drive and of an empty port.
  PAGE_COMPONENT(Picture, Image1);
  PAGE_COMPONENT(Picture, Image2);
  const std::array<PortRow, kUiPortCount> Rows;
  const std::array<OperatorPortPanel, kOperatorPortCount> OperatorPanels;

  // Opens the result report of a port (the report window sets it); nothing while unset.
  std::function<void(int port)> ShowPortReport;

  // Every row empty, as before a rescan.
  void ResetPortPanels();
  // The reason a selected port does not run, in red on its row and its operator-page panel.
  void ShowNotRun(int port, const std::string& reason);
  // Every row drawn from PortMap and the masks, with each drive's identity and run mode read
  // afresh (the run mode goes into its port-map entry); the first drive's flash-ID block is
  // written to "File For Linux Tool/FlashID.bin".
  void RefreshPortPanels();
  // On the main page each port button toggles alone; on the others the twelve are one radio group.
  void SetPortButtonGroups();

  // Selection by the port's speed button or check box: on the main page the port joins or leaves
  // SelectedPortMask; on another page a pressed port with a drive becomes CurrentPortMask.
  void SBT_Device1Click(toolkit::Component& Sender);
  void CB_Device1MouseUp(toolkit::Component& Sender, toolkit::MouseButton Button, toolkit::ShiftState Shift, int X,
                         int Y);
  // A right click on a row or its labels opens the port's report when the port has a controller.
  void PL_Device1MouseDown(toolkit::Component& Sender, toolkit::MouseButton Button, toolkit::ShiftState Shift, int X,
                           int Y);
  void LB_Device1MouseDown(toolkit::Component& Sender, toolkit::MouseButton Button, toolkit::ShiftState Shift, int X,
                           int Y);

  // The port strip disabled with every button showing an empty port, not pressed (end of a run,
  // RDT read, power off); and enabled again.
  void ResetDeviceButtons();
  void EnableDevicePanel();

 private:
  bool OnMainPage() const;
  void Select(int port, bool chosen);
  void ShowEmptyRow(int port);
  // The operator page's panel of the port, in KMBMPMode for ports 0 to 7; null otherwise.
  const OperatorPortPanel* OperatorPanel(int port) const;
  void ShowDriveRow(int port, bool& flashIdWritten);
};
