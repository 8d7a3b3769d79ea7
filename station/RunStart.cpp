// The run start of the main window (TMainForm::BTN_MultiDeviceStartClick): the checks that
// may refuse the run, the run files, the libraries' drive list, and every taking-part port's
// context prepared from the page before the engine starts its workers together.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "config/ConfigFile.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/HwSetup.h"
#include "device/MessageFunctions.h"
#include "device/PortMap.h"
#include "device/TesterBoards.h"
#include "engine/BarcodeInput.h"
#include "engine/InitCardFlow.h"
#include "engine/LibraryHandleSlot.h"
#include "engine/LoadMPFiles.h"
#include "engine/MPInfoBlock.h"
#include "engine/PortMPData.h"
#include "engine/PortRunSummary.h"
#include "engine/PortWorkerEnd.h"
#include "engine/PortWorkers.h"
#include "engine/RunState.h"
#include "engine/VendorLibraries.h"
#include "engine/VendorLibraryScan.h"
#include "platform/DebugOutput.h"
#include "platform/DeviceIo.h"
#include "platform/FixedText.h"
#include "station/PortControls.h"
#include "station/TMainForm.h"
#include "toolkit/Application.h"

namespace {
constexpr uint32_t kStartSettleMs = 250;
constexpr uint16_t kClearedBootSectors = 2;

// A selected port whose drive the last scan found and the port panels did not draw as empty.
bool PortSelectedWithDrive(int port) {
  const PortMapEntry& entry = PortMap[port];
  return (SelectedPortMask & PortBit(port)) && entry.Controller != nullptr && entry.RunMode != kRunModeNoCard &&
         entry.Controller->IsDetected();
}

// A drive that an abandoned worker still works on, wherever a scan has put it since, is that
// worker's: its port sits the run out.
bool PortTakesPart(int port) { return PortSelectedWithDrive(port) && !AbandonedWorkerOnDrive(PortMap[port]); }

bool TickedAndVisible(const toolkit::CheckBox& box) { return box.Checked() && box.Visible(); }

// The run goes by the configuration record, and its end saves the page's "Enable FW Auth" into
// it: authentication that either asks for needs offsets the package can carry. Judged once here,
// before the Linux file set and each port's preparation would refuse the same on their own.
bool RunConfigurationAccepted(const ParameterPage& page) {
  _TestProcedureStruct config = MPParameter;
  if (page.CB_EnFWAuthentication.Checked()) config.EnableFWAuth = 1;
  std::string refusal;
  if (CheckConfigurationForMPInfo(config, SystemIniSetting, refusal)) return true;
  ShowErrorMessage(refusal);
  return false;
}

// A production run takes its serial numbers from barcodes when the station asks for them at
// every start; the special runs program none.
bool RunAsksForBarcodes() {
  const __SYSTEM_INI& options = SystemIniSetting;
  return options.AutoBarCode != 0 && options.DoClearSmart == 0 && options.OnlyCheckB1xSameGrade == 0 &&
         options.DoEraseSysBlock == 0 && MPParameter.ReadRdtResultRun == 0 && QcRunMode == 0 && FfuRunMode == 0;
}

// The library's handle slot of the port's drive: by its location text on USB-bridge stations,
// else by its controller id.
QvxDriveHandle* HandleSlotOfPort(const PortMapEntry& entry) {
  if (!UsbBridgeMode) {
    std::string why;
    return FindHandleSlotOfController(entry.DeviceId, why);
  }
  for (int index = 0; index < kDllDeviceIdEntries && index < kQvxDriveHandleSlots; ++index) {
    if (std::strncmp(ScannedDeviceIdTexts[index], entry.LocationText, kLocationTextLength) == 0 &&
        entry.LocationText[0] != '\0') {
      return &DriveHandleInfo.slots[index];
    }
  }
  return nullptr;
}
}  // namespace

void TMainForm::RefuseRunStart(std::string_view why) {
  BTN_MultiDeviceStart.SetEnabled(true);
  InitialCardSpendTimeHandle(false);
  if (SystemIniSetting.KMBMPMode != 0) operatorPage.ShowStartControls();
  GiveUpRunStart(why);
}

void TMainForm::GiveUpRunStart(std::string_view why) {
  platform::DebugPrintf("[RUReze]Run start refused: %.*s", static_cast<int>(why.size()), why.data());
  AbandonRdtReadRunStart();
}

PortRunSettings TMainForm::PortRunSettingsFromPage(int port) {
  const ParameterPage& page = parameterPage;
  PortRunSettings settings;
  settings.DownloadEfuseKey = TickedAndVisible(page.CB_DownloadEfuseKey);
  settings.ProgramEfuseKey = TickedAndVisible(page.CB_ProgramEfuseKey);
  settings.ProgramProductionFlag = TickedAndVisible(page.CB_ProgramProductionKey);
  settings.SetPsidByButton = page.BTN_SetPSID.Visible() && page.CB_PsidSet.Checked();
  settings.OemSecurityIndex = page.ComboBox_OEMSecurity.ItemIndex();
  platform::CopyToField(settings.MsidText, page.EDT_MsidSet.Text().substr(0, 16));
  settings.SplitSlcNamespace = page.CB_SlcNsPercentage.Checked();
  settings.SlcNsPercentageIndex = page.CMB_SlcNsPercentage.ItemIndex();
  settings.FormatAfterRun = TickedAndVisible(page.CB_Format);
  settings.TestWritePerformance = TickedAndVisible(page.CheckBox_TestWritePerformance);
  settings.FlashPartName = page.CMB_FlashList.Text();
  settings.UseMagTableFile = TickedAndVisible(page.CB_MagTableFile);
  settings.MagTableFileName = page.EDT_MagTableFile.Text();
  settings.FormatLabel = FormatLabelText();
  settings.FileSystemFat32 = page.RB_FAT32.Checked();
  settings.FileSystemNtfs = page.RB_NTFS.Checked();
  if (const toolkit::Label* label = PortContextControls[port].DeviceLabel) {
    platform::CopyToField(settings.LabelSerialText, SerialFromDeviceCaption(label->Caption()));
  }
  return settings;
}

bool TMainForm::ClearBootSectorsOfSelectedDrives() {
  if (!MPParameter.ProgramISP && !MPParameter.DoCopyCompare) return false;
  static const uint8_t zeros[kClearedBootSectors * 512] = {};
  bool cleared = false;
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!PortTakesPart(port)) continue;
    const PortMapEntry& entry = PortMap[port];
    char name[64] = {};
    entry.Controller->GetDeviceName(name);
    if (name[1] != ':') continue;  // only a drive with a volume letter carries a file system
    entry.Controller->WriteSectors(0, kClearedBootSectors, zeros);
    cleared = true;
  }
  return cleared;
}

void TMainForm::StartPortWorkers() {
  const RunOptionSources sources{SystemIniSetting, MPParameter, QcRunMode, FfuRunMode, GetTesterType(0)};
  if (SystemIniSetting.Halvard != 0 && AutoRunMode) ClearAutoRunResult();
  MPInfoPageSettings page = MPInfoPageSettingsFromPage();
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!PortSelectedWithDrive(port)) continue;
    if (!PortTakesPart(port)) {
      portPanels.ShowNotRun(port, "Not Run: Last Run Still Waits For This Device");
      continue;
    }
    PortMPContext& context = PortMPContexts[port];
    CopyRunOptionsToPortContext(context, sources);
    context.PortRunSettings = PortRunSettingsFromPage(port);
    const bool prepared = PreparePortMPJob(context, page, ShowOperatorMessage);
    serialNumberFields.EDT_SNStart.SetText(page.SerialStart);
    if (!prepared) continue;
    CreatePortWorker(port, HandleSlotOfPort(PortMap[port]), portDisplay);
  }
  ResumePortWorkers();
}

void TMainForm::BTN_MultiDeviceStartClick(toolkit::Component&) {
  // Its waits take the window's messages: a close waits for the start and then for the run.
  const SequenceHold start(*this);
  stationScan.Label_DriveCountMismatch.SetVisible(false);
  if (SelectedPortMask == 0) return AbandonRdtReadRunStart();
  if (!LoadVendorLibraries(ShowOperatorMessage)) return GiveUpRunStart("the maker libraries did not load");
  if (RunAsksForBarcodes()) {
    Button_ShowBarcodeInputClick(Button_ShowBarcodeInput);
    if (!BarcodeInputDone) return GiveUpRunStart("no barcodes were entered");
  }
  ResetSomePortErrorState();
  BTN_MultiDeviceStart.SetEnabled(false);
  InitialCardSpendTimeHandle(true);

  if (!serialNumberFields.CheckSNOverFlow()) return RefuseRunStart("the serial number range is used up");
  if (parameterPage.CMB_FlashList.Text().empty()) {
    configList.LoadConfigList();
    parameterPage.UpdateParameterPageUI(*this);
    if (parameterPage.CMB_FlashList.Text().empty()) {
      ShowErrorMessage("No flash selected\n\r Please checking flash information before initial card");
      return RefuseRunStart("no flash part is selected");
    }
  }
  if (!RunConfigurationAccepted(parameterPage)) return RefuseRunStart("the configuration check refused it");
  flashSelection.CMB_FlashListChange(*this);
  SaveFileForLinuxBin(*this);
  if (!LoadMPFiles(MPFileStore, RunFileInputsFromPage(), ShowOperatorMessage)) {
    return RefuseRunStart("a run file did not load");
  }

  BringBackDrivesLeftOff();
  if (!MPParameter.ReadRdtResultRun && ClearBootSectorsOfSelectedDrives()) {
    HwSetupRestart();
    stationScan.RescanKeepingSelection();
  }
  UsedDriveLetterMask = platform::GetLogicalDrives();
  if (ScanDevicesByVendorLibraries(true, ShowOperatorMessage) == 0 || DriveHandleInfo.count == 0) {
    if (MPParameter.ReadRdtResultRun) ScanNoDriveReadRDTErrorHandiling();
    return RefuseRunStart("the maker library found no drive");
  }
  if (stationScan.CheckDLLScanCountSameAsRUReze(DriveHandleInfo.count) == 0) {
    return RefuseRunStart("the maker library's drive count check found no drive");
  }
  if (MPParameter.ReadRdtResultRun) rdtPage.FillRDTDiskIndexList();
  FailTimeOutInit();
  toolkit::Application::Instance().ProcessMessages();

  ClearRunningPorts();
  ClearPortRunSummaries();
  std::fill(std::begin(LinePortResults), std::end(LinePortResults), kLinePortNotRun);
  SetAllTesterSlotIndicators();
  DisableFormBase();
  StartPortWorkers();

  for (toolkit::Control* control :
       std::initializer_list<toolkit::Control*>{&BTN_PowerOn, &BTN_PowerOff, &GroupBox_PCIeTesterPower,
                                                &BTN_MultiDeviceStart, &stationScan.BTN_FixPort, &GroupBox_OneSlotPower,
                                                &Button_FFU}) {
    control->SetVisible(false);
  }
  Delay(kStartSettleMs);
  TM_WaitInitializeCardFinish.SetEnabled(true);
  BTN_MultiDeviceStart.SetEnabled(true);
}
