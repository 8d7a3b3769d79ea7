// The run's end formatting of the finished drives on a station without USB bridges: the
// fixture is power-cycled so the system sees the drives afresh, then each drive whose worker
// finished the run and that the rescan finds again as itself gets a free letter and the
// disk-formatting tool's script. A port left out of the run, or one whose worker the run left
// behind, keeps its drive as it is.

#include <optional>
#include <string>
#include <vector>

#include "device/DriveScan.h"
#include "device/PortMap.h"
#include "engine/DriveFormatting.h"
#include "engine/PortMPContext.h"
#include "engine/PortRunSummary.h"
#include "engine/RunState.h"
#include "engine/WorkerResultText.h"
#include "platform/Clock.h"
#include "station/PortControls.h"
#include "station/TMainForm.h"

namespace {

// The waits around the power cycle; the window handles no messages meanwhile.
constexpr uint32_t kAfterPowerOffMs = 100;
constexpr uint32_t kAfterPowerOnMs = 5000;

struct RunDrive {
  int port;
  RunDriveIdentity identity;
  std::string failureLine;  // what a drive that failed the run keeps showing
};

void ShowRowStatus(int port, const std::string& text) {
  if (toolkit::Label* label = PortContextControls[port].DeviceStatusLabel) label->SetCaption(text);
}

// The disk of the run's drive as the rescan after the power cycle mapped it, on whichever port.
std::optional<uint32_t> DiskFoundAgain(const RunDriveIdentity& identity) {
  for (const PortMapEntry& entry : PortMap) {
    if (PortHasDrive(entry) && IsSameRunDrive(identity, *entry.Controller)) return entry.DiskNumber;
  }
  return std::nullopt;
}

}  // namespace

void TMainForm::FormatDrivesAfterRun(uint32_t ranPorts) {
  if (UsbBridgeMode || !parameterPage.CB_Format.Visible() || !parameterPage.CB_Format.Checked()) return;
  std::vector<RunDrive> drives;
  for (int port = 0; port < kUiPortCount; ++port) {
    if ((ranPorts & PortBit(port)) == 0 || !PortHasDrive(PortMap[port])) continue;
    const toolkit::Label* label = PortContextControls[port].DeviceStatusLabel;
    drives.push_back({port, RunDriveIdentityOf(PortMap[port], PortMPContexts[port]),
                      label ? label->Caption() : std::string()});
    ShowRowStatus(port, "Wait for Format Target Disk");
  }
  if (drives.empty()) return;
  BTN_PowerOffClick(BTN_PowerOff);
  platform::Sleep(kAfterPowerOffMs);
  BTN_PowerOnClick(BTN_PowerOn);
  platform::Sleep(kAfterPowerOnMs);
  const int32_t fileSystem = ChosenFormatFileSystem();
  for (const RunDrive& drive : drives) {
    const int port = drive.port;
    // The rescan rebuilt the port map: only a drive found again as itself names its disk.
    const std::optional<uint32_t> disk = DiskFoundAgain(drive.identity);
    if (!disk) {
      if (toolkit::Label* label = PortContextControls[port].DeviceStatusLabel) label->SetFontColor(toolkit::colors::Red);
      ShowRowStatus(port, kDriveNotFoundAgainText);
      continue;
    }
    ShowRowStatus(port, "Formatting Target Disk");
    FormatDiskByDiskpart(*disk, fileSystem, FindFreeDriveLetterLocked(), port);
    // A drive that failed the run keeps its failure line.
    if (PortRunSummaries[port].Result == kSummaryFail) {
      ShowRowStatus(port, drive.failureLine);
      continue;
    }
    ShowRowStatus(port, MainFlowPassText(PortMPContexts[port]));
    if (toolkit::Gauge* gauge = PortContextControls[port].Gauge) gauge->SetProgress(100);
  }
}
