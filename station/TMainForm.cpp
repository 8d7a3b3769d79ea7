/*
 * Connects the main window's controls, timers and page objects to its methods, and brings the
 * station to its start-up state. The pages call back through function members set here, so they
 * need not know this class. The constructor binds the handlers and reads the options; FormCreate
 * then loads the libraries and fills the pages. DisableFormBase, EnableFormBase and the
 * FormBaseHold objects share one panel through formBaseEnabled_ and formBaseHolds_.
 */
#include "station/TMainForm.h"

#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "device/MessageFunctions.h"
#include "devinfo/TFM_DeviceInfomation.h"
#include "devinfo/TFM_ReportStatus.h"
#include "engine/MPFileStore.h"
#include "engine/PretestReport.h"
#include "engine/VendorLibraries.h"
#include "station/CompanionUtility.h"
#include "station/GlobalVariables.h"

namespace {
constexpr int kClientHeight = 720;
}  // namespace

TMainForm::TMainForm() : Form("TMainForm") {
  OnCreate = [this](toolkit::Component& sender) { FormCreate(sender); };
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  OnCloseQuery = [this](toolkit::Component& sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnClose = [this](toolkit::Component& sender, toolkit::CloseAction& action) { FormClose(sender, action); };
  OnKeyDown = [this](toolkit::Component& sender, uint16_t& key, toolkit::ShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
  TM_SystemInit.OnTimer = [this](toolkit::Component& sender) { TM_SystemInitTimer(sender); };
  TM_ClearStatus.OnTimer = [this](toolkit::Component& sender) { TM_ClearStatusTimer(sender); };
  TM_WaitInitializeCardFinish.OnTimer = [this](toolkit::Component& sender) { TM_WaitInitializeCardFinishTimer(sender); };
  TM_InitialCardSpendTime.OnTimer = [this](toolkit::Component& sender) { TM_InitialCardSpendTimeTimer(sender); };
  TM_FailTimeOut.OnTimer = [this](toolkit::Component& sender) { TM_FailTimeOutTimer(sender); };
  lightSwitchPage.SaveANewIniFile = [this](toolkit::Component& sender) { configList.SaveANewIniFile(sender); };
  PC_Main.OnChange = [this](toolkit::Component& sender) { PC_MainChange(sender); };
  portPanels.ShowPortReport = [](int port) {
    // The main window is created before its dialogs, so this pointer can still be null when the
    // handler is bound and is tested at each call instead.
    if (FM_ReportStatus == nullptr) return;
    FM_ReportStatus->SetReportPort(port);
    FM_ReportStatus->ShowModal();
  };
  idTablePage.OpenLathkit = [](int port) { OpenLathkit(port); };
  idTablePage.ShowDeviceInformationDialog = [](int port) {
    if (FM_DeviceInfomation == nullptr) return;
    FM_DeviceInfomation->SetPort(port);
    FM_DeviceInfomation->ShowModal();
  };
  rdtPage.StartRun = [this] { BTN_MultiDeviceStartClick(*this); };
  rdtPage.PrepareReadRunPower = [this] { MarkRdtReadRunPowerOff(); };
  rdtPage.StopLeftRun = [this] { NormalStopButton(BTN_Stop); };
  rdtPage.ReloadFlashPart = [this] { flashSelection.CMB_FlashListChange(*this); };
  rdtPage.DisableFormBase = [this] { DisableFormBase(); };
  rdtPage.EnableFormBase = [this] { EnableFormBase(); };
  rdtPage.RunFiles = [this] { return RunFileInputsFromPage(); };
  // Called after each rescan has redrawn the port rows, so the pages' port lists follow the new
  // port map.
  stationScan.DiskArrayInit = [this] { DiskArrayInit(); };
  stationScan.ScanSwitchingOnDrivesLeftOff = [this](const std::function<void()>& rescan) {
    ScanSwitchingOnDrivesLeftOff(rescan);
  };
  // Lets the serial link ask for the station's state at the moment it needs it, rather than keep a
  // copy that could be out of date.
  serialLink.StationBusy = [this] { return StationBusy(); };
  BTN_MultiDeviceStart.OnClick = [this](toolkit::Component& sender) { BTN_MultiDeviceStartClick(sender); };
  parameterPage.Button_GenLinuxFile.OnClick = [this](toolkit::Component& sender) { Button_GenLinuxFileClick(sender); };
  MI_About.OnClick = [this](toolkit::Component& sender) { MI_AboutClick(sender); };
  MI_ErrorCodeDefine.OnClick = [this](toolkit::Component& sender) { MI_ErrorCodeDefineClick(sender); };
  Button_ShowBarcodeInput.OnClick = [this](toolkit::Component& sender) { Button_ShowBarcodeInputClick(sender); };
  CheckBox_RepeatMP.OnClick = [this](toolkit::Component& sender) { CheckBox_RepeatMPClick(sender); };
  Button_GetMPS.OnClick = [this](toolkit::Component& sender) { Button_GetMPSClick(sender); };
  parameterPage.BTN_FormatDisk.OnClick = [this](toolkit::Component& sender) { BTN_FormatDiskClick(sender); };
  parameterPage.CB_Format.OnClick = [this](toolkit::Component& sender) { CB_FormatClick(sender); };
  Label3.OnDblClick = [this](toolkit::Component& sender) { Label3DblClick(sender); };
  CB_EnableLog.OnClick = [this](toolkit::Component& sender) { CB_EnableLogClick(sender); };
  CB_DoNotPowerOff.OnClick = [this](toolkit::Component& sender) { CB_DoNotPowerOffClick(sender); };
  CheckBox_ClearSmart.OnClick = [this](toolkit::Component& sender) { CheckBox_ClearSmartClick(sender); };
  CheckBox_SupportInboxDiver.OnClick = [this](toolkit::Component& sender) { CheckBox_SupportInboxDiverClick(sender); };
  CheckBox_EraseSysBlock.OnClick = [this](toolkit::Component& sender) { CheckBox_EraseSysBlockClick(sender); };
  CheckBox_OnlyCheckIfSameGrade.OnClick = [this](toolkit::Component& sender) {
    CheckBox_OnlyCheckIfSameGradeClick(sender);
  };
  operatorPage.StartRun = [this] { BTN_MultiDeviceStartClick(BTN_MultiDeviceStart); };
  // Goes through the button's Click, so it runs whatever handler the button has at that time; the
  // start, restart and stop hooks call their methods directly.
  operatorPage.PowerOn = [this] { BTN_PowerOn.Click(); };
  operatorPage.PowerOff = [this] { BTN_PowerOff.Click(); };
  operatorPage.Restart = [this] { BTN_RestartClick(BTN_Restart); };
  operatorPage.Stop = [this] { BTN_StopClick(BTN_Stop); };
  BindFixturePowerHandlers();

  AppDir = GetExeFolder();
  CMB_RdtSortType.SetItemIndex(0);
  SetClientWidth(kDesignedClientWidth);
  SetClientHeight(kClientHeight);
  // Read here so that the options are in place when FormCreate adapts the title, the pages and the
  // controls to them.
  ReadSystemIni();
  InitGlobalVariables();
  CreateLogFolders();
  GetCommandLineParameter();
  LogDate = platform::GetLocalTime();
}

// The destructor's body runs before the members are destroyed, so serialLink is still whole when
// it frees its handles.
TMainForm::~TMainForm() { serialLink.RS232RelatedHandleFree(); }

void TMainForm::DiskArrayInit() {
  rdtPage.FillRDTDiskIndexList();
  idTablePage.ShowIDTableInit();
}

void TMainForm::ReadSystemIni() {
  // The leading :: picks the free function; without it the method would call itself without end.
  // When the read fails, the label and the caption below keep their designed state.
  if (!::ReadSystemIni()) return;
  if (SystemIniSetting.UnLockReadOnly != 0) LB_UnlockReadOnly.Show();
  if (SystemIniSetting.ShowModifyISPCID == 0) parameterPage.GroupBox_CID.SetCaption(" CID(Lightswitch) Setting ");
}

void TMainForm::FormCreate(toolkit::Component&) {
  // The store is cleared before the image buffers are put into it; clearing it afterwards could
  // undo the allocation.
  ClearMPFileStore();
  AllocateIspImageBuffers(MPFileStore);
  FirstShowDone = 0;
  PC_Main.SetActivePage(TS_MultiDevice);
  if (!LoadVendorLibraries(ShowOperatorMessage)) {
    // StartupFailed tells the rest of the program that loading failed. The steps below are
    // skipped, so the title, the parameter page and the daily log stay unprepared.
    StartupFailed = 1;
    return;
  }
  // Comes after the libraries are loaded because the title carries the version of the bound
  // pretest library.
  ChangeMPTitleDependOnOption();
  parameterPage.ParameterPageInit();
  InitDailyLogFile(ShowOperatorMessage);
  DependSystemIniToUpdateUIorOption();
  InitPageShowOrHideOption();
  InitClearSmartCaption();
  UpdatePassFailCountLabel();
}

void TMainForm::TM_ClearStatusTimer(toolkit::Component&) {
  // Makes the timer fire once per arming; left enabled, it would wipe later status texts at every
  // interval.
  TM_ClearStatus.SetEnabled(false);
  LB_Status1.SetCaption("");
}

void TMainForm::DisableFormBase() {
  // Records the wanted state apart from the panel's own, so that a disable during a hold still
  // counts when the hold ends.
  formBaseEnabled_ = false;
  PL_FormBase.SetEnabled(false);
}

void TMainForm::EnableFormBase() {
  formBaseEnabled_ = true;
  // During a hold the request is only remembered, and the destructor of the last hold carries it
  // out. Enabling the panel at once would open it to the operator while a holder still relies on
  // it being off.
  if (formBaseHolds_ == 0) PL_FormBase.SetEnabled(true);
}

TMainForm::FormBaseHold::FormBaseHold(TMainForm& form) : form_(form) {
  // Only the outermost hold saves the panel's state; a nested one would read the disabled state
  // that the first has just set. Example: with the panel enabled, the first hold saves true and
  // the count is 1, and a second makes it 2 and saves nothing.
  if (form_.formBaseHolds_++ == 0) form_.formBaseEnabled_ = form_.PL_FormBase.Enabled();
  form_.PL_FormBase.SetEnabled(false);
}

TMainForm::FormBaseHold::~FormBaseHold() {
  // Continuing that example, the first release leaves 1 and the panel stays off; the second
  // reaches 0 and restores true. Had DisableFormBase been called in between, the saved state would
  // be false and the panel would stay disabled. The hold keeps a reference to the form, so it must
  // end before the form does.
  if (--form_.formBaseHolds_ == 0) form_.PL_FormBase.SetEnabled(form_.formBaseEnabled_);
}
