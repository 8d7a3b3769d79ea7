#pragma once
// The parameter page of the main window: the editor of the product configuration record
// MPParameter. Its lists are filled once (ParameterPageInit), the record is shown with
// UpdateParameterPageUI and taken back with UpdateParameterFromPageUI, its controls are locked
// and unlocked together (ParameterItemEnableOrNot), and CheckParameterSettingValid refuses
// values that the flash part or the options do not allow. Main thread only.
//
// The page's methods are defined by concern: ParameterPageInit.cpp (lists and capacity),
// ParameterPageHandlers.cpp (handlers and their binding), ParameterPageTransfer.cpp (record and
// page), ParameterEditLock.cpp (the enabling pass of the lock).

#include <cstdint>
#include <initializer_list>

#include "config/PageComponent.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/Indicators.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"
#include "toolkit/Timer.h"

// A control that a check box governs follows this: the box ticked and itself enabled.
inline bool TickedAndEnabled(const toolkit::CheckBox& box) { return box.Checked() && box.Enabled(); }

inline void EnableAll(std::initializer_list<toolkit::Control*> controls, bool enabled) {
  for (toolkit::Control* control : controls) control->SetEnabled(enabled);
}

// The checks before a save, on MPParameter as the page left it: a refused value is told in a
// warning message box and gives false.
bool CheckParameterSettingValid();

// Ticks of the key-program warning timer since the program started.
extern int32_t WarningBlinkCount;

class ParameterPage {
 public:
  // Finds the page's components in the window and binds the page's handlers.
  explicit ParameterPage(toolkit::Form& window);
  ~ParameterPage();
  ParameterPage(const ParameterPage&) = delete;
  ParameterPage& operator=(const ParameterPage&) = delete;

 private:
  toolkit::Form& window_;

 public:
  // CB_CH%d and CB_CE%d are found by name.
  PAGE_COMPONENT(TabSheet, TS_Parameter);
  PAGE_COMPONENT(ComboBox, CMB_ConfigList);
  PAGE_COMPONENT(Timer, TM_WarningTimer);
  PAGE_COMPONENT(Label, Label_DoNotCheckB1xMix);
  // The PSID panel's fields, which show the record's [PSID] keys.
  PAGE_COMPONENT(CheckBox, CB_PsidSet);
  PAGE_COMPONENT(CheckBox, CB_PsidFromFile);
  PAGE_COMPONENT(Edit, EDT_PsidSet);
  PAGE_COMPONENT(Edit, EDT_MsidSet);
  PAGE_COMPONENT(CheckBox, CheckBox_LoadConfigFrom);
  PAGE_COMPONENT(Edit, Edit_ConfigPath);
  PAGE_COMPONENT(Button, Button_LoadConfigFile);
  PAGE_COMPONENT(Label, Label_FlashSelect);
  PAGE_COMPONENT(ComboBox, CMB_FlashList);
  PAGE_COMPONENT(Button, BTN_AutoSelectFlash);
  PAGE_COMPONENT(Label, Label_FailTimeout);
  PAGE_COMPONENT(Edit, Edit_FailTimeOut);
  PAGE_COMPONENT(Label, Label_FailTimeoutSecs);
  PAGE_COMPONENT(CheckBox, CB_EnFWAuthentication);
  PAGE_COMPONENT(Button, Button_FWAuthentication);
  PAGE_COMPONENT(Label, Label_DataBaseVer);
  PAGE_COMPONENT(Edit, Edit_DataBaseVer);
  PAGE_COMPONENT(Button, BTN_EditConfig);
  PAGE_COMPONENT(Button, BTN_ConfigSave);
  PAGE_COMPONENT(Button, BTN_ConfigSaveAs);
  PAGE_COMPONENT(Label, LB_WarningSecurityKeyProgram);
  PAGE_COMPONENT(GroupBox, GroupBox1);
  PAGE_COMPONENT(CheckBox, CB_DoPretest);
  PAGE_COMPONENT(GroupBox, GroupBox_PretestOption);
  PAGE_COMPONENT(ComboBox, ComboBox_PretestOption);
  PAGE_COMPONENT(CheckBox, CB_DisableTranAdj);
  PAGE_COMPONENT(Label, Label_FormFactor);
  PAGE_COMPONENT(ComboBox, ComboBox_FormFactor);
  PAGE_COMPONENT(Label, Label_FlashClock);
  PAGE_COMPONENT(ComboBox, ComboBox_FlashClock);
  PAGE_COMPONENT(Label, Label_ScanBadCount);
  PAGE_COMPONENT(ComboBox, ComboBox_ScanBadCount);
  PAGE_COMPONENT(GroupBox, GroupBoxCHCEMap);
  PAGE_COMPONENT(CheckBox, CB_ChCeMap);
  PAGE_COMPONENT(CheckBox, CB_ManualDriving);
  PAGE_COMPONENT(Button, Button_SetManualDriving);
  PAGE_COMPONENT(CheckBox, CheckBox_TestWritePerformance);
  PAGE_COMPONENT(Label, Label_MinSpeed);
  PAGE_COMPONENT(Edit, Edit_WritePerformanceRequire);
  PAGE_COMPONENT(Label, Label_MBPerSecond);
  PAGE_COMPONENT(CheckBox, CB_CheckTProg);
  PAGE_COMPONENT(CheckBox, CB_SlcTProgSorting);
  PAGE_COMPONENT(Edit, EDT_SlcTprog);
  PAGE_COMPONENT(Label, LB_SlcTprog2);
  PAGE_COMPONENT(CheckBox, CB_TlcTProgSorting);
  PAGE_COMPONENT(Edit, EDT_TlcTprog);
  PAGE_COMPONENT(Label, LB_TlcTprog2);
  PAGE_COMPONENT(CheckBox, CheckBox_DownloadRXMPISP);
  PAGE_COMPONENT(CheckBox, CB_ProgramIsp);
  PAGE_COMPONENT(CheckBox, CB_DownloadSPI);
  PAGE_COMPONENT(CheckBox, CB_RDT);
  PAGE_COMPONENT(Button, Button_RDTSet);
  PAGE_COMPONENT(CheckBox, CB_ChkRDTMode);
  PAGE_COMPONENT(CheckBox, CheckBox_KeepRDTResult);
  PAGE_COMPONENT(CheckBox, CheckBox_QC);
  PAGE_COMPONENT(CheckBox, CheckBox_EnableE2E);
  PAGE_COMPONENT(CheckBox, CheckBox_Enable4KChunk);
  PAGE_COMPONENT(CheckBox, CheckBox_WholeCardSLC);
  PAGE_COMPONENT(CheckBox, CheckBox_DisableODT);
  PAGE_COMPONENT(CheckBox, CheckBox_CheckPCIeLane);
  PAGE_COMPONENT(CheckBox, CB_DownloadEfuseKey);
  PAGE_COMPONENT(CheckBox, CB_ProgramEfuseKey);
  PAGE_COMPONENT(CheckBox, CB_ProgramProductionKey);
  PAGE_COMPONENT(CheckBox, CB_MagTableFile);
  PAGE_COMPONENT(Edit, EDT_MagTableFile);
  PAGE_COMPONENT(Button, BTN_LoadMagTable);
  PAGE_COMPONENT(GroupBox, GroupBox_CopyCompare);
  PAGE_COMPONENT(CheckBox, CheckBox_DoCopyCompare);
  PAGE_COMPONENT(CheckBox, CheckBox_CCCleanCopyCompare);
  PAGE_COMPONENT(Label, Label_CCPattern);
  PAGE_COMPONENT(ComboBox, ComboBox_CCPattern);
  PAGE_COMPONENT(RadioButton, RadioButton_CCRangeByPercent);
  PAGE_COMPONENT(TrackBar, TrackBar_CCRangeByPercent);
  PAGE_COMPONENT(Label, Label_CCRangeByPercent);
  PAGE_COMPONENT(RadioButton, RadioButton_CCRangeByMB);
  PAGE_COMPONENT(TrackBar, TrackBar_CCRangeByMB);
  PAGE_COMPONENT(Label, Label_CCRangeByMB);
  PAGE_COMPONENT(GroupBox, GB_Identify);
  PAGE_COMPONENT(Label, LB_ModelName);
  PAGE_COMPONENT(Edit, EDT_ModelName);
  PAGE_COMPONENT(Label, LB_ModelName2);
  PAGE_COMPONENT(Label, LB_UpdateSN);
  PAGE_COMPONENT(ComboBox, CMB_UpdateSN);
  PAGE_COMPONENT(Label, Label_SNLength);
  PAGE_COMPONENT(ComboBox, ComboBox_SNLength);
  PAGE_COMPONENT(Label, Label_BeginSN);
  PAGE_COMPONENT(Edit, EDT_SNStart);
  PAGE_COMPONENT(Label, Label_BeginSNLen);
  PAGE_COMPONENT(Label, Label_EndSN);
  PAGE_COMPONENT(Edit, EDT_SNEnd);
  PAGE_COMPONENT(Label, Label_EndSNLen);
  PAGE_COMPONENT(Label, Label_SNMask);
  PAGE_COMPONENT(Edit, EDT_SNMask);
  PAGE_COMPONENT(Label, Label_SNMaskLen);
  PAGE_COMPONENT(GroupBox, GroupBox_SNAutoDate);
  PAGE_COMPONENT(CheckBox, CheckBox_AutoDateMask);
  PAGE_COMPONENT(Label, Label_HexChar);
  PAGE_COMPONENT(Edit, Edit_HexChar);
  PAGE_COMPONENT(Label, Label_MaskStart);
  PAGE_COMPONENT(Edit, Edit_MaskStartPos);
  PAGE_COMPONENT(Label, Label_MaskEnd);
  PAGE_COMPONENT(Edit, Edit_MaskEndPos);
  PAGE_COMPONENT(Label, Label_FWRevision);
  PAGE_COMPONENT(Edit, Edit_FWRevision);
  PAGE_COMPONENT(Label, Label_FWRevisionLen);
  PAGE_COMPONENT(Label, Label_Capacity);
  PAGE_COMPONENT(ComboBox, ComboBox_CapacityMethod);
  PAGE_COMPONENT(Label, Label_DiskSize);
  PAGE_COMPONENT(ComboBox, ComboBox_DiskSize);
  PAGE_COMPONENT(Label, Label_SetCapacityManual);
  PAGE_COMPONENT(Edit, Edit_ManualCapacitySectors);
  PAGE_COMPONENT(Label, Label_Sectors);
  PAGE_COMPONENT(GroupBox, GroupBox_Interleave);
  PAGE_COMPONENT(CheckBox, CB_InternalIntv);
  PAGE_COMPONENT(ComboBox, ComboBox_InternalIntv);
  PAGE_COMPONENT(CheckBox, CB_ExternalIntv);
  PAGE_COMPONENT(ComboBox, ComboBox_ExternalIntv);
  PAGE_COMPONENT(Label, Label_SpareRatio);
  PAGE_COMPONENT(ComboBox, ComboBox_SpareRatio);
  PAGE_COMPONENT(Panel, PL_PciSet);
  PAGE_COMPONENT(Label, Label_PCIeSpeed);
  PAGE_COMPONENT(ComboBox, ComboBox_PCIeSpeed);
  PAGE_COMPONENT(ComboBox, ComboBox_PCIeLane);
  PAGE_COMPONENT(Label, Label_IEEE);
  PAGE_COMPONENT(Edit, Edit_IEEE);
  PAGE_COMPONENT(Label, Label_IEEE_Length);
  PAGE_COMPONENT(Label, Label_EUI64);
  PAGE_COMPONENT(Edit, Edit_EUI64);
  PAGE_COMPONENT(Label, Label_EUI64_Length);
  PAGE_COMPONENT(Panel, PL_Guid);
  PAGE_COMPONENT(Label, LB_Guid);
  PAGE_COMPONENT(Edit, EDT_Guid);
  PAGE_COMPONENT(Label, LB_GuidLen);
  PAGE_COMPONENT(GroupBox, GroupBox_GenLinux);
  PAGE_COMPONENT(CheckBox, CheckBox_KeepCID);
  PAGE_COMPONENT(Button, Button_GenLinuxFile);
  PAGE_COMPONENT(GroupBox, GB_FormatDisk);
  PAGE_COMPONENT(CheckBox, CB_Format);
  PAGE_COMPONENT(RadioButton, RB_FAT32);
  PAGE_COMPONENT(RadioButton, RB_NTFS);
  PAGE_COMPONENT(RadioButton, RB_exFAT);
  PAGE_COMPONENT(Label, LB_FormatLabel);
  PAGE_COMPONENT(Edit, EDT_FormatLabel);
  PAGE_COMPONENT(Button, BTN_FormatDisk);
  PAGE_COMPONENT(GroupBox, GroupBox_CID);
  PAGE_COMPONENT(CheckBox, CB_EnThermalThrottle);
  PAGE_COMPONENT(CheckBox, CB_OutputUART);
  PAGE_COMPONENT(CheckBox, CB_ASPM_L11Support);
  PAGE_COMPONENT(CheckBox, CB_ASPM_L12Support);
  PAGE_COMPONENT(CheckBox, CheckBox_PreCR);
  PAGE_COMPONENT(CheckBox, CheckBox_ModifyISPCID);
  PAGE_COMPONENT(CheckBox, CheckBox_EnableNameSpace);
  PAGE_COMPONENT(CheckBox, CheckBox_DisableHMB);
  PAGE_COMPONENT(CheckBox, CheckBox_ClockPowerManagement);
  PAGE_COMPONENT(CheckBox, CB_BypassExtPwrDn);
  PAGE_COMPONENT(CheckBox, CheckBox_ModifyVDT);
  PAGE_COMPONENT(CheckBox, CheckBox_SupportRPMB);
  PAGE_COMPONENT(Button, Button_SetVDT);
  PAGE_COMPONENT(CheckBox, CheckBox_WatchDog);
  PAGE_COMPONENT(CheckBox, CheckBox_BackgroundGC);
  PAGE_COMPONENT(CheckBox, CheckBox_CacheRead);
  PAGE_COMPONENT(CheckBox, CheckBox_CacheProgram);
  PAGE_COMPONENT(CheckBox, CheckBox_ReadScrub);
  PAGE_COMPONENT(CheckBox, CB_EnableAPSTA);
  PAGE_COMPONENT(CheckBox, CB_IrstCmdEnable);
  PAGE_COMPONENT(CheckBox, CB_SupportATAPassThrough);
  PAGE_COMPONENT(CheckBox, CB_WriteProtect);
  PAGE_COMPONENT(CheckBox, CB_BdbScan);
  PAGE_COMPONENT(Label, Label_ASPMSupport);
  PAGE_COMPONENT(ComboBox, ComboBox_ASPMSupport);
  PAGE_COMPONENT(Label, Label_PCI_VID);
  PAGE_COMPONENT(Edit, Edit_PciVID);
  PAGE_COMPONENT(Label, Label_PCI_DID);
  PAGE_COMPONENT(Edit, Edit_PciDID);
  PAGE_COMPONENT(Label, Label_PCI_SSVID);
  PAGE_COMPONENT(Edit, Edit_PciSSVID);
  PAGE_COMPONENT(Label, Label_PCI_SSID);
  PAGE_COMPONENT(Edit, Edit_PciSSID);
  PAGE_COMPONENT(Label, Label_NVMe_VID);
  PAGE_COMPONENT(Edit, Edit_NVMeVID);
  PAGE_COMPONENT(Label, Label_NVMe_SSVID);
  PAGE_COMPONENT(Edit, Edit_NVMeSSVID);
  PAGE_COMPONENT(GroupBox, GroupBox_PowerThermal);
  PAGE_COMPONENT(Label, Label_PS0SysClock);
  PAGE_COMPONENT(ComboBox, ComboBox_PS0SysClock);
  PAGE_COMPONENT(Label, Label_MT1);
  PAGE_COMPONENT(ComboBox, ComboBox_MT1);
  PAGE_COMPONENT(Label, Label_PS0LDPCClock);
  PAGE_COMPONENT(ComboBox, ComboBox_PS0LDPCClock);
  PAGE_COMPONENT(Label, Label_MT2);
  PAGE_COMPONENT(ComboBox, ComboBox_MT2);
  PAGE_COMPONENT(Label, Label_PS0FlashClock);
  PAGE_COMPONENT(ComboBox, ComboBox_PS0FlashClock);
  PAGE_COMPONENT(Label, Label_MT3);
  PAGE_COMPONENT(ComboBox, ComboBox_MT3);
  PAGE_COMPONENT(Label, Label_NPSS);
  PAGE_COMPONENT(ComboBox, ComboBox_NPSS);
  PAGE_COMPONENT(Label, Label_ASIC_Level_SD);
  PAGE_COMPONENT(ComboBox, ComboBox_ASIC_Level_SD);
  PAGE_COMPONENT(Label, Label_SmartTemperature);
  PAGE_COMPONENT(ComboBox, ComboBox_SmartTemperature);
  PAGE_COMPONENT(Edit, Edit_SmartTemperatureValue);
  PAGE_COMPONENT(Label, Label_SmartTemperatureRange);
  PAGE_COMPONENT(Label, Label_OEMSecurity);
  PAGE_COMPONENT(ComboBox, ComboBox_OEMSecurity);
  PAGE_COMPONENT(Button, BTN_SetPSID);
  PAGE_COMPONENT(Label, LB_FixModeEraseCntTH);
  PAGE_COMPONENT(Edit, EDT_FixModeEraseCntTH);
  PAGE_COMPONENT(CheckBox, CB_SlcNsPercentage);
  PAGE_COMPONENT(ComboBox, CMB_SlcNsPercentage);

  // Lists and capacity (ParameterPageInit.cpp).
  void ParameterPageInit();
  void SolidStateDiskSettingInit();
  void PretestSettingInit();
  void CIDSettingInit();
  void CopyCompareSettingInit();
  // The disk-size list, emptied and filled with one list, position 0 selected.
  void LoadDiskSizeListAuto();
  void LoadDiskSizeListIdema();
  void LoadDiskSizeListFixed();
  // The disk-size list of the capacity method selected on the page, with the record's
  // DiskSizeIndex selected again.
  void UpdateDiskSizeList();
  void SetCapacityCondition();
  void ComboBox_CapacityMethodChange(toolkit::Component& Sender);

  // Record and page (ParameterPageTransfer.cpp).
  void UpdateParameterPageUI(toolkit::Component& Sender);
  // The page into MPParameter; nothing else changes. A drop-down list's field changes only when
  // the operator has chosen another item than the one showing selected, so a value that the
  // list cannot show is kept.
  void UpdateParameterFromPageUI();

  // The lock: every control of the page enabled or disabled, with the controls that boxes
  // govern derived again (ParameterEditLock.cpp).
  void ParameterItemEnableOrNot(toolkit::Component& Sender, bool Enable);

  // Handlers (ParameterPageHandlers.cpp).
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
  // The caption of LB_WarningSecurityKeyProgram from the two program-key boxes.
  void UpdateSecurityKeyWarning();

 private:
  void BindParameterPageEvents();
  void SelectCopyCompareRange(toolkit::RadioButton& chosen, toolkit::RadioButton& other);
  // The optional pass-through, protection and power-down boxes, each only while its option
  // shows it; a hidden one keeps its state.
  void EnableShownOptionBoxes(bool enabled);
};
