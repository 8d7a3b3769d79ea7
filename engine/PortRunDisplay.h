#pragma once
// The one way a port's worker shows its run: the status line and gauge of its port, the device
// lines at the end of a flow, and the compact pass/error display of the operator page. The main
// window implements it with synchronised calls into the main thread; each call returns once the
// port's controls show what it was given. Tests implement it with a recorder.

#include <optional>
#include <string>

// The colours a run shows; the window maps them onto its own.
enum class PortColor { Black, White, Green, Red, Lime, Gray, Blue, ButtonFace };

// A status update: the gauge's position (0 to 100), the status text and its colour.
struct PortStatus {
  int Progress = 0;
  std::string Text;
  PortColor Color = PortColor::Black;
  bool operator==(const PortStatus&) const = default;
};

// The device lines of a port after its flow. DeviceLabel is always shown (empty when the drive's
// identity could not be read); a part that is not set stays as it was, because reading the drive
// failed before it.
struct DeviceInformation {
  std::string DeviceLabel;                        // LB_Device<n>: port, firmware revision, model, serial
  std::optional<std::string> DeviceButtonCaption;  // SBT_Device<n>: model and size
  struct RunMode {
    std::string Text;  // "ROM", "MPISP", "ISP", "RDT" or "Unknown"
    PortColor Background = PortColor::ButtonFace;
    bool operator==(const RunMode&) const = default;
  };
  std::optional<RunMode> Mode;  // LB_DeviceMode<n>, centred
  bool operator==(const DeviceInformation&) const = default;
};

// The operator page's compact result of a port.
struct CompactResult {
  std::string Caption;  // "Pass" or "Error:<step>/<error>"
  PortColor CaptionColor = PortColor::Green;
  PortColor PanelColor = PortColor::Lime;
  bool operator==(const CompactResult&) const = default;
};

class PortRunDisplay {
 public:
  virtual ~PortRunDisplay() = default;
  // `port` is the UI port index.
  virtual void ShowPortStatus(int port, const PortStatus& status) = 0;
  virtual void ShowDeviceInformation(int port, const DeviceInformation& information) = 0;
  virtual void ShowCompactResult(int port, const CompactResult& result) = 0;
};
