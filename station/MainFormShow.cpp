// The main window's shows: the first one sets the station up, every one places the status
// panels and may start the command line's run.

#include <cstring>
#include <optional>

#include "config/SystemIni.h"
#include "device/DriveScan.h"
#include "device/MessageFunctions.h"
#include "device/PortMap.h"
#include "device/TesterBoards.h"
#include "engine/MPFileStore.h"
#include "engine/PortMPContext.h"
#include "engine/RunState.h"
#include "station/FixtureSwitching.h"
#include "station/PortControls.h"
#include "station/TMainForm.h"
#include "toolkit/Application.h"

namespace {
constexpr int kStatusPanelTopInBar = 8;
}  // namespace

void TMainForm::FormShow(toolkit::Component&) {
  if (StartupFailed) {
    CloseAndTerminate();
    return;
  }
  PL_Status1.SetTop(SB_Status.Top() + kStatusPanelTopInBar);
  PL_Status2.SetTop(PL_Status1.Top());
  PL_Status3.SetTop(PL_Status1.Top());
  const bool firstShow = FirstShowDone == 0;
  // The set-up and the command line's run start take the window's messages meanwhile: a close
  // then waits for them.
  std::optional<CloseHold> firstShowHold;
  if (firstShow) {
    firstShowHold.emplace(*this);
    InitialiseOnFirstShow();
  }
  EnableFormBase();
  // Nothing runs without the run-file store's buffers; the command line's run neither.
  if (!IspImageBuffersAllocated(MPFileStore)) {
    CloseAndTerminate();
    return;
  }
  if (!AutoRunMode || !firstShow) return;
  if (SelectedPortMask != 0) {
    BTN_MultiDeviceStartClick(BTN_MultiDeviceStart);
    // A refused start that nobody watches could never be started again: the batch run ends.
    if (!RunUnderWay() && toolkit::Application::Instance().Unattended()) CloseAndTerminate();
    return;
  }
  ShowErrorMessage("There is no device!It will close AP!");
  SaveIniNameToSystemIni("Default.ini");
  CloseAndTerminate();
}

void TMainForm::InitialiseOnFirstShow() {
  SelectedPortMask = 0;
  CurrentPortMask = 0;
  OneSlotTesterPresent = 0;
  configList.LoadConfigList();
  parameterPage.UpdateParameterPageUI(*this);
  ReleaseTesterBoards();
  InitTesterBoards();
  // Every port that holds a drive becomes selected.
  stationScan.ScanDevicesAndMapPorts();
  portPanels.SetPortButtonGroups();
  portPanels.RefreshPortPanels();
  if (!IsPlxTesterReady()) {
    SetUpPowerControlsWithoutFixture();
    if (FindOneSlotTesters()) {
      GroupBox_OneSlotPower.SetVisible(true);
      OneSlotTesterPresent = 1;
    }
  }
  SetUpPortMPContexts();
  RunningPortMask = 0;
  CreateRunMutexes();
  FirstShowDone = 1;
  TM_SystemInit.SetEnabled(true);
}

void TMainForm::SetUpPowerControlsWithoutFixture() {
  if (SystemIniSetting.ForceShowPowerOnOff != 0) {
    BTN_PowerOff.SetEnabled(true);
    Button_PowerOffRDTPage.SetEnabled(true);
    return;
  }
  const char* caption = UsbBridgeMode ? "USB Bridge Tester Power" : "PCIe Tester Power";
  GroupBox_PCIeTesterPower.SetCaption(caption);
  GroupBox_PCIeTesterPowerRDTPage.SetCaption(caption);
  if (!UsbBridgeMode) {
    BTN_PowerOff.SetEnabled(false);
    Button_PowerOffRDTPage.SetEnabled(false);
  }
}

void TMainForm::SetUpPortMPContexts() {
  const bool operatorPage = SystemIniSetting.KMBMPMode != 0;
  for (int port = 0; port < kUiPortCount; ++port) {
    PortMPContext& context = PortMPContexts[port];
    context.Running = 0;
    context.Finished = 0;
    context.PortMapEntry = &PortMap[port];
    context.UiPortIndex = static_cast<uint32_t>(port);
    std::memset(context.PsidText, 0, sizeof context.PsidText);
    std::memset(context.PpidText, 0, sizeof context.PpidText);
    std::memset(context.GuidBytes, 0, sizeof context.GuidBytes);
    std::memset(context.SerialText, 0, sizeof context.SerialText);
    std::memset(context.ModelText, 0, sizeof context.ModelText);
    context.PortReportRecord = ::PortReportRecord{};

    PortControls& controls = PortContextControls[port];
    const int number = port + 1;
    controls.StatusLabel = &LB_Status2;
    controls.Gauge = dynamic_cast<toolkit::Gauge*>(FindComponent(platform::Format("CG_Device%d", number)));
    controls.DeviceLabel = dynamic_cast<toolkit::Label*>(FindComponent(platform::Format("LB_Device%d", number)));
    controls.DeviceStatusLabel =
        dynamic_cast<toolkit::Label*>(FindComponent(platform::Format("LB_DeviceStatus%d", number)));
    controls.DeviceModeLabel = dynamic_cast<toolkit::Label*>(FindComponent(platform::Format("LB_DeviceMode%d", number)));
    controls.DeviceButton = dynamic_cast<toolkit::SpeedButton*>(FindComponent(platform::Format("SBT_Device%d", number)));
    controls.PanelDeviceStatusLabel =
        operatorPage ? dynamic_cast<toolkit::Label*>(FindComponent(platform::Format("Label_PanelDeviceStatus%d", port)))
                     : nullptr;
    controls.PortPanel =
        operatorPage ? dynamic_cast<toolkit::Panel*>(FindComponent(platform::Format("Panel_Port%d", port))) : nullptr;
  }
}

void TMainForm::TM_SystemInitTimer(toolkit::Component&) {
  // The run that the command line starts at the first show may be under way by now, and its
  // workers set their slot indicators from the boards: an unready fixture's boards go once the
  // run has ended.
  if (RunUnderWay()) return;
  TM_SystemInit.SetEnabled(false);
  if (!IsPlxTesterReady()) ReleaseTesterBoards();
}
