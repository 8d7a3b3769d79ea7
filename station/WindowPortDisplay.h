#pragma once
// The engine's display of a port's run on the main window: each call runs on the main thread
// through the application's synchronised call and draws on the port's controls
// (PortContextControls); a control the window lacks is skipped.

#include "engine/PortRunDisplay.h"
#include "toolkit/Color.h"
#include "toolkit/Containers.h"

class WindowPortDisplay : public PortRunDisplay {
 public:
  // The status goes to the port's row while the production page is showing, else to the
  // status line every page shares.
  WindowPortDisplay(toolkit::PageControl& pages, toolkit::TabSheet& productionPage);

  void ShowPortStatus(int port, const PortStatus& status) override;
  void ShowDeviceInformation(int port, const DeviceInformation& information) override;
  void ShowCompactResult(int port, const CompactResult& result) override;

  static toolkit::Color ToColor(PortColor color);

 private:
  toolkit::PageControl& pages_;
  toolkit::TabSheet& productionPage_;
};
