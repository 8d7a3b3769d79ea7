#pragma once
// The controls on which each port's run is shown, found by name when the main window sets up
// the ports' contexts at its first show. A control that the window lacks stays null.

#include "device/PortMap.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/Indicators.h"
#include "toolkit/TextControls.h"

struct PortControls {
  toolkit::Label* StatusLabel = nullptr;             // LB_Status2, the status label all pages share
  toolkit::Gauge* Gauge = nullptr;                   // CG_Device<port + 1>
  toolkit::Label* DeviceLabel = nullptr;             // LB_Device<port + 1>
  toolkit::Label* DeviceStatusLabel = nullptr;       // LB_DeviceStatus<port + 1>
  toolkit::Label* DeviceModeLabel = nullptr;         // LB_DeviceMode<port + 1>
  toolkit::SpeedButton* DeviceButton = nullptr;      // SBT_Device<port + 1>
  // On the operator page, in KMBMPMode only.
  toolkit::Label* PanelDeviceStatusLabel = nullptr;  // Label_PanelDeviceStatus<port>
  toolkit::Panel* PortPanel = nullptr;               // Panel_Port<port>
};

// Entry i belongs to PortMPContexts[i].
extern PortControls PortContextControls[kUiPortCount];
