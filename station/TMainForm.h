#pragma once
// The main window. Its components come from ui/TMainForm.json; the window's behaviour belongs to
// the station's subsystems, and each one's folder defines its share of the members below and
// binds its handlers in its Bind...Events, which the constructor (station/TMainForm.cpp) calls:
//   config/   the parameter page: lists, transfer, checks and page handlers (ParameterPage*.cpp);
//             its edit lock (ParameterEditLock.cpp); the configuration list with load and save
//             (ConfigList.cpp); the PSID panel (PsidPanel.cpp)
//   config/   the buttons that open the settings dialogs (SettingsDialogButtons.cpp)
//   config/   the serial-number mask (SerialNumberMask.cpp)
//   config/   the flash selection (FlashSelection.cpp)
//   config/   the light-switch page and its item editor (LightSwitchPage.cpp)
//   station/  the page change of PC_Main (MainPageChange.cpp)

#include <cstdint>

#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/Form.h"
#include "toolkit/Indicators.h"
#include "toolkit/ListControls.h"
#include "toolkit/Menus.h"
#include "toolkit/TextControls.h"
#include "toolkit/Timer.h"

struct FlashRecord;

class TMainForm : public toolkit::Form {
 public:
  TMainForm();
  ~TMainForm() override;

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  // The window: menu, body, header, status line, port strip, pages, PSID panel, timer and dialogs.
  COMPONENT(MainMenu, MainMenu1);
  COMPONENT(MenuItem, MI_ErrorCodeDefine);
  COMPONENT(MenuItem, MI_About);
  COMPONENT(Panel, PL_FormBase);
  COMPONENT(Panel, PL_Header);
  COMPONENT(Label, Label_ConfigList);
  COMPONENT(ComboBox, CMB_ConfigList);
  COMPONENT(CheckBox, CB_EnableLog);
  COMPONENT(CheckBox, CB_DoNotPowerOff);
  COMPONENT(CheckBox, CheckBox_RepeatMP);
  COMPONENT(CheckBox, CheckBox_SupportInboxDiver);
  COMPONENT(CheckBox, CheckBox_EraseSysBlock);
  COMPONENT(CheckBox, CheckBox_OnlyCheckIfSameGrade);
  COMPONENT(CheckBox, CheckBox_ClearSmart);
  COMPONENT(Button, Button_ShowBarcodeInput);
  COMPONENT(Edit, Edit_InitialCardTime);
  COMPONENT(Label, Label_Beta);
  COMPONENT(Label, LB_UnlockReadOnly);
  COMPONENT(Label, Label_DoNotCheckB1xMix);
  COMPONENT(StatusBar, SB_Status);
  COMPONENT(Panel, PL_Status1);
  COMPONENT(Label, LB_Status1);
  COMPONENT(Panel, PL_Status2);
  COMPONENT(Label, LB_Status2);
  COMPONENT(Panel, PL_Status3);
  COMPONENT(Panel, PL_Device);
  COMPONENT(PageControl, PC_Main);
  COMPONENT(TabSheet, TS_MultiDevice);
  COMPONENT(TabSheet, TS_Parameter);
  COMPONENT(TabSheet, TS_IDTable);
  COMPONENT(TabSheet, TS_RDT);
  COMPONENT(TabSheet, TS_LightSwitch);
  COMPONENT(TabSheet, TS_OrvelKMB);
  COMPONENT(GroupBox, GroupBox_TesterDebugSection);
  COMPONENT(GroupBox, GroupBox_OneSlot447Tester);
  COMPONENT(Timer, TM_WarningTimer);
  COMPONENT(OpenDialog, LoadConfigOpenDialog);
  COMPONENT(SaveDialog, SD_SaveBinFile);
  COMPONENT(Panel, PL_PsidSet);
  COMPONENT(Panel, PL_PsidSetTitle);
  COMPONENT(Button, BTN_PsidSetClose);
  COMPONENT(CheckBox, CB_PsidSet);
  COMPONENT(CheckBox, CB_PsidFromFile);
  COMPONENT(Label, LB_PsidSet);
  COMPONENT(Edit, EDT_PsidSet);
  COMPONENT(Label, LB_PsidSet2);
  COMPONENT(Label, LB_MsidSet);
  COMPONENT(Edit, EDT_MsidSet);
  COMPONENT(Label, LB_MsidSet2);
  COMPONENT(Button, BTN_PsidSet);

  // Main page.
  COMPONENT(GroupBox, GroupBox_TCPIP);
  COMPONENT(Label, Label_IP);
  COMPONENT(Edit, Edit_IP1);
  COMPONENT(Edit, Edit_IP2);
  COMPONENT(Edit, Edit_IP3);
  COMPONENT(Edit, Edit_IP4);
  COMPONENT(Label, Label_TCPIPPort);
  COMPONENT(Edit, Edit_TCPIPPort);

  // RDT page.
  COMPONENT(GroupBox, GroupBox_PCIeTesterPowerRDTPage);
  COMPONENT(CheckBox, CheckBox_RDTResultSaveAll);
  COMPONENT(Button, Button_ShowRDTResult);
  COMPONENT(Button, Button_SaveRDTResult);
  COMPONENT(Button, Button_OneButtonRDTResult);

  // Light-switch page.
  COMPONENT(ListView, ListView_LightSwitch);
  COMPONENT(Label, Label_LightSwitchVer);
  COMPONENT(Edit, Edit_LightSwitchVer);
  COMPONENT(Button, Button_LightSwitchEditConfig);
  COMPONENT(Button, Button_LightSwitchSave);
  COMPONENT(Button, Button_LightSwitchSaveConfigAs);

  // Customer operator page.
  COMPONENT(GroupBox, GroupBox_RS232);
  COMPONENT(Label, Label_COMPort);
  COMPONENT(ComboBox, ComboBox_COMPort);
  COMPONENT(Label, Label_RS232Parity);
  COMPONENT(ComboBox, ComboBox_RS232Parity);
  COMPONENT(CheckBox, CheckBox_EnableRS232);

  // Parameter page (CB_CH%d and CB_CE%d are found by name).
  COMPONENT(CheckBox, CheckBox_LoadConfigFrom);
  COMPONENT(Edit, Edit_ConfigPath);
  COMPONENT(Button, Button_LoadConfigFile);
  COMPONENT(Label, Label_FlashSelect);
  COMPONENT(ComboBox, CMB_FlashList);
  COMPONENT(Button, BTN_AutoSelectFlash);
  COMPONENT(Label, Label_FailTimeout);
  COMPONENT(Edit, Edit_FailTimeOut);
  COMPONENT(Label, Label_FailTimeoutSecs);
  COMPONENT(CheckBox, CB_EnFWAuthentication);
  COMPONENT(Button, Button_FWAuthentication);
  COMPONENT(Label, Label_DataBaseVer);
  COMPONENT(Edit, Edit_DataBaseVer);
  COMPONENT(Button, BTN_EditConfig);
  COMPONENT(Button, BTN_ConfigSave);
  COMPONENT(Button, BTN_ConfigSaveAs);
  COMPONENT(Label, LB_WarningSecurityKeyProgram);
  COMPONENT(GroupBox, GroupBox1);
  COMPONENT(CheckBox, CB_DoPretest);
  COMPONENT(GroupBox, GroupBox_PretestOption);
  COMPONENT(ComboBox, ComboBox_PretestOption);
  COMPONENT(CheckBox, CB_DisableTranAdj);
  COMPONENT(Label, Label_FormFactor);
  COMPONENT(ComboBox, ComboBox_FormFactor);
  COMPONENT(Label, Label_FlashClock);
  COMPONENT(ComboBox, ComboBox_FlashClock);
  COMPONENT(Label, Label_ScanBadCount);
  COMPONENT(ComboBox, ComboBox_ScanBadCount);
  COMPONENT(GroupBox, GroupBoxCHCEMap);
  COMPONENT(CheckBox, CB_ChCeMap);
  COMPONENT(CheckBox, CB_ManualDriving);
  COMPONENT(Button, Button_SetManualDriving);
  COMPONENT(CheckBox, CheckBox_TestWritePerformance);
  COMPONENT(Label, Label_MinSpeed);
  COMPONENT(Edit, Edit_WritePerformanceRequire);
  COMPONENT(Label, Label_MBPerSecond);
  COMPONENT(CheckBox, CB_CheckTProg);
  COMPONENT(CheckBox, CB_SlcTProgSorting);
  COMPONENT(Edit, EDT_SlcTprog);
  COMPONENT(Label, LB_SlcTprog2);
  COMPONENT(CheckBox, CB_TlcTProgSorting);
  COMPONENT(Edit, EDT_TlcTprog);
  COMPONENT(Label, LB_TlcTprog2);
  COMPONENT(CheckBox, CheckBox_DownloadRXMPISP);
  COMPONENT(CheckBox, CB_ProgramIsp);
  COMPONENT(CheckBox, CB_DownloadSPI);
  COMPONENT(CheckBox, CB_RDT);
  COMPONENT(Button, Button_RDTSet);
  COMPONENT(CheckBox, CB_ChkRDTMode);
  COMPONENT(CheckBox, CheckBox_KeepRDTResult);
  COMPONENT(CheckBox, CheckBox_QC);
  COMPONENT(CheckBox, CheckBox_EnableE2E);
  COMPONENT(CheckBox, CheckBox_Enable4KChunk);
  COMPONENT(CheckBox, CheckBox_WholeCardSLC);
  COMPONENT(CheckBox, CheckBox_DisableODT);
  COMPONENT(CheckBox, CheckBox_CheckPCIeLane);
  COMPONENT(CheckBox, CB_DownloadEfuseKey);
  COMPONENT(CheckBox, CB_ProgramEfuseKey);
  COMPONENT(CheckBox, CB_ProgramProductionKey);
  COMPONENT(CheckBox, CB_MagTableFile);
  COMPONENT(Edit, EDT_MagTableFile);
  COMPONENT(Button, BTN_LoadMagTable);
  COMPONENT(GroupBox, GroupBox_CopyCompare);
  COMPONENT(CheckBox, CheckBox_DoCopyCompare);
  COMPONENT(CheckBox, CheckBox_CCCleanCopyCompare);
  COMPONENT(Label, Label_CCPattern);
  COMPONENT(ComboBox, ComboBox_CCPattern);
  COMPONENT(RadioButton, RadioButton_CCRangeByPercent);
  COMPONENT(TrackBar, TrackBar_CCRangeByPercent);
  COMPONENT(Label, Label_CCRangeByPercent);
  COMPONENT(RadioButton, RadioButton_CCRangeByMB);
  COMPONENT(TrackBar, TrackBar_CCRangeByMB);
  COMPONENT(Label, Label_CCRangeByMB);
  COMPONENT(GroupBox, GB_Identify);
  COMPONENT(Label, LB_ModelName);
  COMPONENT(Edit, EDT_ModelName);
  COMPONENT(Label, LB_ModelName2);
  COMPONENT(Label, LB_UpdateSN);
  COMPONENT(ComboBox, CMB_UpdateSN);
  COMPONENT(Label, Label_SNLength);
  COMPONENT(ComboBox, ComboBox_SNLength);
  COMPONENT(Label, Label_BeginSN);
  COMPONENT(Edit, EDT_SNStart);
  COMPONENT(Label, Label_BeginSNLen);
  COMPONENT(Label, Label_EndSN);
  COMPONENT(Edit, EDT_SNEnd);
  COMPONENT(Label, Label_EndSNLen);
  COMPONENT(Label, Label_SNMask);
  COMPONENT(Edit, EDT_SNMask);
  COMPONENT(Label, Label_SNMaskLen);
  COMPONENT(GroupBox, GroupBox_SNAutoDate);
  COMPONENT(CheckBox, CheckBox_AutoDateMask);
  COMPONENT(Label, Label_HexChar);
  COMPONENT(Edit, Edit_HexChar);
  COMPONENT(Label, Label_MaskStart);
  COMPONENT(Edit, Edit_MaskStartPos);
  COMPONENT(Label, Label_MaskEnd);
  COMPONENT(Edit, Edit_MaskEndPos);
  COMPONENT(Label, Label_FWRevision);
  COMPONENT(Edit, Edit_FWRevision);
  COMPONENT(Label, Label_FWRevisionLen);
  COMPONENT(Label, Label_Capacity);
  COMPONENT(ComboBox, ComboBox_CapacityMethod);
  COMPONENT(Label, Label_DiskSize);
  COMPONENT(ComboBox, ComboBox_DiskSize);
  COMPONENT(Label, Label_SetCapacityManual);
  COMPONENT(Edit, Edit_ManualCapacitySectors);
  COMPONENT(Label, Label_Sectors);
  COMPONENT(GroupBox, GroupBox_Interleave);
  COMPONENT(CheckBox, CB_InternalIntv);
  COMPONENT(ComboBox, ComboBox_InternalIntv);
  COMPONENT(CheckBox, CB_ExternalIntv);
  COMPONENT(ComboBox, ComboBox_ExternalIntv);
  COMPONENT(Label, Label_SpareRatio);
  COMPONENT(ComboBox, ComboBox_SpareRatio);
  COMPONENT(Panel, PL_PciSet);
  COMPONENT(Label, Label_PCIeSpeed);
  COMPONENT(ComboBox, ComboBox_PCIeSpeed);
  COMPONENT(ComboBox, ComboBox_PCIeLane);
  COMPONENT(Label, Label_IEEE);
  COMPONENT(Edit, Edit_IEEE);
  COMPONENT(Label, Label_IEEE_Length);
  COMPONENT(Label, Label_EUI64);
  COMPONENT(Edit, Edit_EUI64);
  COMPONENT(Label, Label_EUI64_Length);
  COMPONENT(Panel, PL_Guid);
  COMPONENT(Label, LB_Guid);
  COMPONENT(Edit, EDT_Guid);
  COMPONENT(Label, LB_GuidLen);
  COMPONENT(GroupBox, GroupBox_GenLinux);
  COMPONENT(CheckBox, CheckBox_KeepCID);
  COMPONENT(Button, Button_GenLinuxFile);
  COMPONENT(GroupBox, GB_FormatDisk);
  COMPONENT(CheckBox, CB_Format);
  COMPONENT(RadioButton, RB_FAT32);
  COMPONENT(RadioButton, RB_NTFS);
  COMPONENT(RadioButton, RB_exFAT);
  COMPONENT(Label, LB_FormatLabel);
  COMPONENT(Edit, EDT_FormatLabel);
  COMPONENT(Button, BTN_FormatDisk);
  COMPONENT(GroupBox, GroupBox_CID);
  COMPONENT(CheckBox, CB_EnThermalThrottle);
  COMPONENT(CheckBox, CB_OutputUART);
  COMPONENT(CheckBox, CB_ASPM_L11Support);
  COMPONENT(CheckBox, CB_ASPM_L12Support);
  COMPONENT(CheckBox, CheckBox_PreCR);
  COMPONENT(CheckBox, CheckBox_ModifyISPCID);
  COMPONENT(CheckBox, CheckBox_EnableNameSpace);
  COMPONENT(CheckBox, CheckBox_DisableHMB);
  COMPONENT(CheckBox, CheckBox_ClockPowerManagement);
  COMPONENT(CheckBox, CB_BypassExtPwrDn);
  COMPONENT(CheckBox, CheckBox_ModifyVDT);
  COMPONENT(CheckBox, CheckBox_SupportRPMB);
  COMPONENT(Button, Button_SetVDT);
  COMPONENT(CheckBox, CheckBox_WatchDog);
  COMPONENT(CheckBox, CheckBox_BackgroundGC);
  COMPONENT(CheckBox, CheckBox_CacheRead);
  COMPONENT(CheckBox, CheckBox_CacheProgram);
  COMPONENT(CheckBox, CheckBox_ReadScrub);
  COMPONENT(CheckBox, CB_EnableAPSTA);
  COMPONENT(CheckBox, CB_IrstCmdEnable);
  COMPONENT(CheckBox, CB_SupportATAPassThrough);
  COMPONENT(CheckBox, CB_WriteProtect);
  COMPONENT(CheckBox, CB_BdbScan);
  COMPONENT(Label, Label_ASPMSupport);
  COMPONENT(ComboBox, ComboBox_ASPMSupport);
  COMPONENT(Label, Label_PCI_VID);
  COMPONENT(Edit, Edit_PciVID);
  COMPONENT(Label, Label_PCI_DID);
  COMPONENT(Edit, Edit_PciDID);
  COMPONENT(Label, Label_PCI_SSVID);
  COMPONENT(Edit, Edit_PciSSVID);
  COMPONENT(Label, Label_PCI_SSID);
  COMPONENT(Edit, Edit_PciSSID);
  COMPONENT(Label, Label_NVMe_VID);
  COMPONENT(Edit, Edit_NVMeVID);
  COMPONENT(Label, Label_NVMe_SSVID);
  COMPONENT(Edit, Edit_NVMeSSVID);
  COMPONENT(GroupBox, GroupBox_PowerThermal);
  COMPONENT(Label, Label_PS0SysClock);
  COMPONENT(ComboBox, ComboBox_PS0SysClock);
  COMPONENT(Label, Label_MT1);
  COMPONENT(ComboBox, ComboBox_MT1);
  COMPONENT(Label, Label_PS0LDPCClock);
  COMPONENT(ComboBox, ComboBox_PS0LDPCClock);
  COMPONENT(Label, Label_MT2);
  COMPONENT(ComboBox, ComboBox_MT2);
  COMPONENT(Label, Label_PS0FlashClock);
  COMPONENT(ComboBox, ComboBox_PS0FlashClock);
  COMPONENT(Label, Label_MT3);
  COMPONENT(ComboBox, ComboBox_MT3);
  COMPONENT(Label, Label_NPSS);
  COMPONENT(ComboBox, ComboBox_NPSS);
  COMPONENT(Label, Label_ASIC_Level_SD);
  COMPONENT(ComboBox, ComboBox_ASIC_Level_SD);
  COMPONENT(Label, Label_SmartTemperature);
  COMPONENT(ComboBox, ComboBox_SmartTemperature);
  COMPONENT(Edit, Edit_SmartTemperatureValue);
  COMPONENT(Label, Label_SmartTemperatureRange);
  COMPONENT(Label, Label_OEMSecurity);
  COMPONENT(ComboBox, ComboBox_OEMSecurity);
  COMPONENT(Button, BTN_SetPSID);
  COMPONENT(Label, LB_FixModeEraseCntTH);
  COMPONENT(Edit, EDT_FixModeEraseCntTH);
  COMPONENT(CheckBox, CB_SlcNsPercentage);
  COMPONENT(ComboBox, CMB_SlcNsPercentage);

#undef COMPONENT

  // Parameter page (config/).
  void ParameterPageInit();
  void SolidStateDiskSettingInit();
  void PretestSettingInit();
  void CIDSettingInit();
  void SetCapacityCondition();
  void UpdateParameterPageUI(toolkit::Component& Sender);
  void ComboBox_CapacityMethodChange(toolkit::Component& Sender);
  void CB_ProgramIspClick(toolkit::Component& Sender);
  void CB_RDTClick(toolkit::Component& Sender);
  void CB_DownloadSPIClick(toolkit::Component& Sender);
  void CB_ChCeMapClick(toolkit::Component& Sender);
  void CB_InternalIntvClick(toolkit::Component& Sender);
  void CB_ExternalIntvClick(toolkit::Component& Sender);
  void CB_ManualDrivingClick(toolkit::Component& Sender);
  void CB_EnFWAuthenticationClick(toolkit::Component& Sender);
  void CheckBox_ModifyVDTClick(toolkit::Component& Sender);
  void CheckBox_TestWritePerformanceClick(toolkit::Component& Sender);
  void CheckBox_DoCopyCompareClick(toolkit::Component& Sender);
  void RadioButton_CCRangeByPercentClick(toolkit::Component& Sender);
  void RadioButton_CCRangeByMBClick(toolkit::Component& Sender);
  void TrackBar_CCRangeByPercentChange(toolkit::Component& Sender);
  void TrackBar_CCRangeByMBChange(toolkit::Component& Sender);
  void ComboBox_FlashClockChange(toolkit::Component& Sender);
  void CheckBox_ModifyISPCIDClick(toolkit::Component& Sender);
  void CheckBox_DownloadRXMPISPClick(toolkit::Component& Sender);
  void CheckBox_KeepRDTResultClick(toolkit::Component& Sender);
  void CheckBox_KeepRDTResultMouseUp(toolkit::Component& Sender);
  void ComboBox_SmartTemperatureChange(toolkit::Component& Sender);
  void Edit_SmartTemperatureValueKeyPress(toolkit::Component& Sender, char& Key);
  void Edit_ManualCapacitySectorsKeyPress(toolkit::Component& Sender, char& Key);
  void Edit_IEEEKeyPress(toolkit::Component& Sender, char& Key);
  void Edit_EUI64KeyPress(toolkit::Component& Sender, char& Key);
  void Edit_PciVIDKeyPress(toolkit::Component& Sender, char& Key);
  void ComboBox_SNLengthKeyPress(toolkit::Component& Sender, char& Key);
  void ComboBox_OEMSecurityChange(toolkit::Component& Sender);
  void CB_SlcNsPercentageMouseUp(toolkit::Component& Sender);
  void CB_ProgramEfuseKeyMouseUp(toolkit::Component& Sender);
  void CB_ProgramProductionKeyMouseUp(toolkit::Component& Sender);
  void TM_WarningTimerTimer(toolkit::Component& Sender);

  // Edit lock and settings password of the parameter page (config/ParameterEditLock.cpp).
  void ParameterItemEnableOrNot(toolkit::Component& Sender, bool Enable);
  // Shows FM_Password; true for the right password, else "Password is not correct" and false.
  bool CheckPasswordCorrect();
  void BTN_EditConfigClick(toolkit::Component& Sender);

  // Configuration list, load and save (config/ConfigList.cpp).
  void CMB_ConfigListChange(toolkit::Component& Sender);
  void BTN_ConfigSaveClick(toolkit::Component& Sender);
  void BTN_ConfigSaveAsClick(toolkit::Component& Sender);
  // Save as without the light-switch table: the page into a new Config/<name>.ini, which becomes
  // the current configuration; nothing changes when the dialog is cancelled or the name refused.
  void SaveANewIniFile(toolkit::Component& Sender);
  void CheckBox_LoadConfigFromClick(toolkit::Component& Sender);
  void Button_LoadConfigFileClick(toolkit::Component& Sender);

  // PSID panel (config/PsidPanel.cpp).
  void BTN_SetPSIDClick(toolkit::Component& Sender);
  void CB_PsidSetClick(toolkit::Component& Sender);
  void EDT_PsidSetChange(toolkit::Component& Sender);
  void EDT_MsidSetChange(toolkit::Component& Sender);
  void BTN_PsidSetClick(toolkit::Component& Sender);
  void BTN_PsidSetCloseClick(toolkit::Component& Sender);

 private:
  // An event that runs one of the form's handlers.
  toolkit::NotifyEvent Handler(void (TMainForm::*handler)(toolkit::Component&)) {
    return [this, handler](toolkit::Component& sender) { (this->*handler)(sender); };
  }

  void BindParameterPageEvents();
  void UnbindParameterPageEvents();
  void SelectCopyCompareRange(toolkit::RadioButton& chosen, toolkit::RadioButton& other);
  // The optional pass-through, protection and power-down boxes, each only while its option
  // shows it; a hidden one keeps its state.
  void EnableShownOptionBoxes(bool enabled);
  void BindEditLockEvents();
  void BindConfigListEvents();
  void BindPsidPanelEvents();

  // Settings dialogs of the parameter page (config/SettingsDialogButtons.cpp): each button shows
  // its dialog modally and does nothing else.
 public:
  void Button_RDTSetClick(toolkit::Component& Sender);
  void Button_SetManualDrivingClick(toolkit::Component& Sender);
  void Button_SetVDTClick(toolkit::Component& Sender);
  void Button_FWAuthenticationClick(toolkit::Component& Sender);

 private:
  void BindSettingsDialogEvents();

 public:
  // Serial-number mask (config/SerialNumberMask.cpp).
  void ComboBox_SNLengthChange(toolkit::Component& Sender);
  void ResetSNRelatedEdit(int32_t length);
  void CheckBox_AutoDateMaskClick(toolkit::Component& Sender);
  void Edit_HexCharChange(toolkit::Component& Sender);
  void EDT_SNEndExit(toolkit::Component& Sender);
  void EDT_SNMaskChange(toolkit::Component& Sender);
  // True when the end serial number is not below the begin serial number; otherwise warns.
  bool CheckSNOverFlow();

 private:
  void BindSerialNumberEvents();

 public:
  // Flash selection (config/FlashSelection.cpp).
  void BTN_AutoSelectFlashClick(toolkit::Component& Sender);
  // Loads the selected part of CMB_FlashList into the run's flash record; a failed load has
  // shown its message.
  void CMB_FlashListChange(toolkit::Component& Sender);

 private:
  // Choosing a part loads it into runRecord (the run-file store's flash record).
  void BindFlashSelectionEvents(FlashRecord& runRecord);

 public:
  // Light-switch page (config/LightSwitchPage.cpp). Its lock is the enabled state of its two save
  // buttons.
  void ListView_LightSwitchDblClick(toolkit::Component& Sender);
  void Button_LightSwitchEditConfigClick(toolkit::Component& Sender);
  void Button_LightSwitchSaveClick(toolkit::Component& Sender);
  void Button_LightSwitchSaveConfigAsClick(toolkit::Component& Sender);
  // Writes the list as the table of the configuration that CMB_ConfigList shows (block CRC 0);
  // false when it was not written (the operator has been told).
  bool SaveANewLightSwitchCSVFile();
  void LightSwitchPageEnableOrNot(bool Enable);

 private:
  void BindLightSwitchEvents();

 public:
  // Page change of PC_Main (station/MainPageChange.cpp).
  void PC_MainChange(toolkit::Component& Sender);
};

// The one main window: set by its creation (Application::CreateForm) before the constructor
// body runs, valid until the program ends.
inline TMainForm* MainForm = nullptr;
