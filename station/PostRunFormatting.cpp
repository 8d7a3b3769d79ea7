// The run's end formatting of the finished drives on a station without USB bridges: the
// fixture is power-cycled so the system sees the drives afresh, then each drive whose worker
// finished the run and that the rescan finds again as itself gets a free letter and the
// disk-formatting tool's script. A worker that finished its flow but was left behind still
// waiting counts as finished; its drive is found by the serial its own context gave it. A port
// left out of the run, or one whose worker the run left behind in its flow, keeps its drive as
// it is.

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

std::optional<RunDriveToFormat> TMainForm::DriveToFormatAfterRun(int port, const PortMPContext& workerContext) {
  if (closeRequested_ || UsbBridgeMode || !parameterPage.CB_Format.Visible() || !parameterPage.CB_Format.Checked() ||
      !PortHasDrive(PortMap[port])) {
    return std::nullopt;
  }
  return RunDriveToFormat{port, RunDriveIdentityOf(PortMap[port], workerContext), MainFlowPassText(workerContext)};
}

void TMainForm::FormatDrivesAfterRun(const std::vector<RunDriveToFormat>& drives) {
  if (drives.empty()) return;
  std::vector<std::string> failureLines;
  for (const RunDriveToFormat& drive : drives) {
    const toolkit::Label* label = PortContextControls[drive.port].DeviceStatusLabel;
    failureLines.push_back(label ? label->Caption() : std::string());
    ShowRowStatus(drive.port, "Wait for Format Target Disk");
  }
  BTN_PowerOffClick(BTN_PowerOff);
  platform::Sleep(kAfterPowerOffMs);
  BTN_PowerOnClick(BTN_PowerOn);
  platform::Sleep(kAfterPowerOnMs);
  const int32_t fileSystem = ChosenFormatFileSystem();
  for (size_t index = 0; index < drives.size(); ++index) {
    const RunDriveToFormat& drive = drives[index];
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
      ShowRowStatus(port, failureLines[index]);
      continue;
    }
    ShowRowStatus(port, drive.passLine);
    if (toolkit::Gauge* gauge = PortContextControls[port].Gauge) gauge->SetProgress(100);
  }
}
