// The run's end formatting of the finished drives on a station without USB bridges: the
// fixture is power-cycled so the system sees the drives afresh, then each detected drive gets a
// free letter and the disk-formatting tool's script.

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
#include "platform/FixedText.h"
#include "station/PortControls.h"
#include "station/TMainForm.h"

namespace {

// The waits around the power cycle; the window handles no messages meanwhile.
constexpr uint32_t kAfterPowerOffMs = 100;
constexpr uint32_t kAfterPowerOnMs = 5000;

void ShowRowStatus(int port, const std::string& text) {
  if (toolkit::Label* label = PortContextControls[port].DeviceStatusLabel) label->SetCaption(text);
}

}  // namespace

void TMainForm::FormatDrivesAfterRun() {
  if (UsbBridgeMode || !parameterPage.CB_Format.Visible() || !parameterPage.CB_Format.Checked()) return;
  std::vector<int> ports;
  std::vector<std::string> failureLines(kUiPortCount);
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!PortHasDrive(PortMap[port])) continue;
    ports.push_back(port);
    if (const toolkit::Label* label = PortContextControls[port].DeviceStatusLabel) failureLines[port] = label->Caption();
    ShowRowStatus(port, "Wait for Format Target Disk");
  }
  if (ports.empty()) return;
  BTN_PowerOffClick(BTN_PowerOff);
  platform::Sleep(kAfterPowerOffMs);
  BTN_PowerOnClick(BTN_PowerOn);
  platform::Sleep(kAfterPowerOnMs);
  const int32_t fileSystem = ChosenFormatFileSystem();
  for (int port : ports) {
    ShowRowStatus(port, "Formatting Target Disk");
    FormatDiskByDiskpart(PortMap[port].DiskNumber, fileSystem, FindFreeDriveLetterLocked(), port);
    // A drive that failed the run keeps its failure line.
    if (PortRunSummaries[port].Result == kSummaryFail) {
      ShowRowStatus(port, failureLines[port]);
      continue;
    }
    const PortMPContext& context = PortMPContexts[port];
    ShowRowStatus(port, MainFlowPassText(std::string(platform::FieldText(context.FirmwareNameText)),
                                         context.PortReportRecord.PretestBadCount,
                                         context.PortReportRecord.SpareBlockCount));
    if (toolkit::Gauge* gauge = PortContextControls[port].Gauge) gauge->SetProgress(100);
  }
}
