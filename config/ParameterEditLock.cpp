// The parameter page's edit lock: the page shows the configuration read-only until the
// operator gives the settings password. The lock has no state of its own; it is the enabled
// state of the page's controls, set in one pass that re-runs the handlers deriving dependent
// controls, in the order in which their own controls are set.

#include "config/ParameterEditLock.h"

#include "config/ParameterPage.h"
#include "config/SystemIni.h"
#include "config/TFM_Password.h"
#include "device/MsgBox.h"

// Opens or closes the parameter page's controls in one ordered pass, and asks for the settings
// password before opening them. The pass sets a group of controls and then runs the click or
// change handler that belongs to it, so a later step can override an earlier one and the last
// setting of a control counts. Station options from SystemIniSetting hold some controls closed
// even when the page is opened. The edit button's handler joins the two halves: it runs the pass
// only after the password dialog has accepted. Sender is merely handed on to the handlers.
void ParameterPage::ParameterItemEnableOrNot(toolkit::Component& Sender, bool Enable) {
  const __SYSTEM_INI& options = SystemIniSetting;

  EnableAll({&BTN_ConfigSaveAs,  &BTN_ConfigSave,   &CMB_FlashList,   &BTN_AutoSelectFlash,  &Label_FlashSelect,
             &Label_FailTimeout, &Edit_FailTimeOut, &Label_FailTimeoutSecs, &CheckBox_KeepCID, &EDT_ModelName,
             &LB_ModelName,      &LB_ModelName2,    &CMB_UpdateSN,    &LB_UpdateSN,          &EDT_SNStart,
             &Label_BeginSN,     &Label_BeginSNLen, &EDT_SNEnd,       &Label_EndSN,          &Label_EndSNLen,
             &EDT_SNMask,        &Label_SNMask,     &Label_SNMaskLen, &ComboBox_SNLength,    &Label_SNLength,
             &CheckBox_AutoDateMask},
            Enable);
  // The mask fields take their state from CheckBox_AutoDateMask, which the group above has just
  // set. Moved before that group, they would follow the box's previous state.
  EnableAll({&Edit_MaskStartPos, &Label_MaskStart, &Edit_MaskEndPos, &Label_MaskEnd, &Edit_HexChar, &Label_HexChar},
            TickedAndEnabled(CheckBox_AutoDateMask));

  EnableAll({&ComboBox_CapacityMethod, &Label_Capacity}, Enable);
  // The size controls are closed in both directions first. Only opening the page then runs
  // SetCapacityCondition, which may change them; when the page is being closed it is skipped, so
  // they stay closed.
  EnableAll({&ComboBox_DiskSize, &Label_DiskSize, &Edit_ManualCapacitySectors, &Label_SetCapacityManual, &Label_Sectors},
            false);
  if (Enable) SetCapacityCondition();

  EnableAll({&Edit_FWRevision, &Label_FWRevision, &Label_FWRevisionLen, &CB_InternalIntv, &ComboBox_InternalIntv},
            Enable);
  // The handler runs after the check box and its combo box have both been set. Called earlier,
  // whatever it does to the combo box would be overwritten by the group.
  CB_InternalIntvClick(Sender);
  EnableAll({&CB_ExternalIntv, &ComboBox_ExternalIntv}, Enable);
  CB_ExternalIntvClick(Sender);
  EnableAll({&ComboBox_SpareRatio, &Label_SpareRatio, &ComboBox_PCIeSpeed, &ComboBox_PCIeLane, &Label_PCIeSpeed,
             &Edit_IEEE, &Label_IEEE, &Label_IEEE_Length, &Edit_EUI64, &Label_EUI64, &Label_EUI64_Length, &LB_Guid,
             &LB_GuidLen, &EDT_Guid, &CB_DoPretest},
            Enable);

  // The production mode fixes the pretest option.
  ComboBox_PretestOption.SetEnabled(options.EnProductionMode == 0 && Enable);

  EnableAll({&CB_DisableTranAdj, &ComboBox_FormFactor, &Label_FormFactor, &ComboBox_FlashClock, &Label_FlashClock,
             &CB_ChCeMap},
            Enable);
  CB_ChCeMapClick(Sender);
  EnableAll({&ComboBox_ScanBadCount, &Label_ScanBadCount, &CB_ManualDriving}, Enable);
  CB_ManualDrivingClick(Sender);
  EnableAll({&CheckBox_EnableE2E, &CheckBox_KeepRDTResult, &CheckBox_Enable4KChunk, &CheckBox_WholeCardSLC,
             &CheckBox_DownloadRXMPISP},
            Enable);
  CheckBox_DownloadRXMPISPClick(Sender);
  EnableAll({&CheckBox_DisableODT, &CB_ProgramIsp, &CB_DownloadSPI, &CB_RDT}, Enable);
  // This has to run before the next groups: they set again some of the boxes it switches off, and
  // running it after them would undo that.
  CB_RDTClick(Sender);

  // Do RDT disabled the end-to-end and keep-result boxes; both are set again here.
  EnableAll({&CB_CheckTProg, &CB_SlcTProgSorting, &EDT_SlcTprog, &LB_SlcTprog2, &CB_TlcTProgSorting, &EDT_TlcTprog,
             &LB_TlcTprog2, &CB_DownloadEfuseKey, &CB_ProgramEfuseKey, &CB_ProgramProductionKey,
             &CheckBox_KeepRDTResult},
            Enable);
  CheckBox_KeepRDTResultClick(Sender);
  EnableAll({&CB_ChkRDTMode, &CheckBox_TestWritePerformance}, Enable);
  CheckBox_TestWritePerformanceClick(Sender);
  EnableAll({&Edit_WritePerformanceRequire, &CheckBox_DoCopyCompare}, Enable);
  CheckBox_DoCopyCompareClick(Sender);
  // CheckBox_EnableE2E was set once already, before CB_RDTClick. This second setting gives its
  // final state, which follows Enable alone.
  EnableAll({&CheckBox_QC, &CheckBox_EnableE2E, &CheckBox_CheckPCIeLane, &CB_SlcNsPercentage}, Enable);

  // The list is open only when the page is open and its box is ticked; opening the page with the
  // box clear leaves it closed.
  CMB_SlcNsPercentage.SetEnabled(Enable && CB_SlcNsPercentage.Checked());

  EnableAll({&CB_EnThermalThrottle,  &CB_OutputUART,        &ComboBox_ASPMSupport,  &Label_ASPMSupport,
             &CB_ASPM_L11Support,    &CB_ASPM_L12Support,   &Edit_PciVID,           &Label_PCI_VID,
             &Edit_PciDID,           &Label_PCI_DID,        &Edit_PciSSVID,         &Label_PCI_SSVID,
             &Edit_PciSSID,          &Label_PCI_SSID,       &CheckBox_PreCR,        &ComboBox_PS0SysClock,
             &Label_PS0SysClock,     &ComboBox_PS0LDPCClock, &Label_PS0LDPCClock,   &ComboBox_PS0FlashClock,
             &Label_PS0FlashClock,   &ComboBox_MT1,         &Label_MT1,             &ComboBox_MT2,
             &Label_MT2,             &ComboBox_MT3,         &Label_MT3},
            Enable);

  // Both conditions are needed: with EnModifyNPSS at 0 the control stays closed even after the
  // password was accepted.
  EnableAll({&ComboBox_NPSS, &Label_NPSS}, options.EnModifyNPSS != 0 && Enable);

  EnableAll({&CheckBox_DisableHMB, &CheckBox_EnableNameSpace, &CheckBox_ModifyISPCID, &Edit_NVMeVID, &Label_NVMe_VID,
             &Edit_NVMeSSVID, &Label_NVMe_SSVID, &CheckBox_ModifyVDT},
            Enable);
  // The box is set just above, so its handler works on the new state. The smart-temperature combo
  // box and its change handler below follow the same order.
  CheckBox_ModifyVDTClick(Sender);
  EnableAll({&CheckBox_ClockPowerManagement, &Edit_SmartTemperatureValue, &ComboBox_SmartTemperature}, Enable);
  ComboBox_SmartTemperatureChange(Sender);
  EnableAll({&Label_SmartTemperature, &Label_SmartTemperatureRange, &CheckBox_WatchDog, &CheckBox_BackgroundGC,
             &CheckBox_CacheRead, &CheckBox_CacheProgram, &CheckBox_ReadScrub, &ComboBox_OEMSecurity,
             &Label_OEMSecurity},
            Enable);

  // "Non TCG" (the first item) has no PSID to set.
  BTN_SetPSID.SetEnabled(Enable && ComboBox_OEMSecurity.ItemIndex() > 0);

  EnableAll({&CheckBox_SupportRPMB, &ComboBox_ASIC_Level_SD, &Label_ASIC_Level_SD, &CB_EnFWAuthentication}, Enable);
  CB_EnFWAuthenticationClick(Sender);
  CB_Format.SetEnabled(Enable);

  // CB_Format must have been set before this is read. Opening with the box clear gives true and
  // keeps the format controls closed; opening with it ticked gives false and opens them. When
  // closing, the box is disabled and this is false, so the Enable term below is what closes them.
  const bool formatOff = CB_Format.Enabled() && !CB_Format.Checked();
  EnableAll({&RB_FAT32, &RB_NTFS, &RB_exFAT, &LB_FormatLabel, &EDT_FormatLabel}, !formatOff && Enable);

  CB_MagTableFile.SetEnabled(Enable);
  // The same rule as for the format box, so here too the box has to be set before its state is
  // read.
  const bool magTableOff = CB_MagTableFile.Enabled() && !CB_MagTableFile.Checked();
  EnableAll({&EDT_MagTableFile, &BTN_LoadMagTable}, !magTableOff && Enable);

  // CheckBox_ModifyISPCID itself was set further up with the name-space group, whatever the option
  // says; only its handler depends on the option.
  if (options.ShowModifyISPCID != 0) CheckBox_ModifyISPCIDClick(Sender);

  EnableShownOptionBoxes(Enable);
  EnableAll({&LB_FixModeEraseCntTH, &EDT_FixModeEraseCntTH}, Enable);
}

// Blocks until the modal dialog closes and then reads its result. A refusal is told to the
// operator here, so callers need no message of their own and act only on true. The light-switch
// page uses the same check for its save buttons.
bool CheckPasswordCorrect() {
  FM_Password->ShowModal();
  // Exactly 1 counts as accepted; any other value is treated as a refusal.
  if (FM_Password->PasswordAccepted == 1) return true;
  TFM_MsgBox box;
  box.ShowMsgBox(nullptr, "Fail", kMsgBoxErrorPicture, "Password is not correct");
  return false;
}

ParameterEditLock::ParameterEditLock(toolkit::Form& window, ParameterPage& page) : window_(window), page_(page) {
  // The handler captures this, so the lock object must not move or be destroyed while the button
  // can still be clicked.
  BTN_EditConfig.OnClick = [this](toolkit::Component& sender) { BTN_EditConfigClick(sender); };
}

// This handler only ever opens the page. A refused password leaves each control as it was, and a
// page that is already open stays open.
void ParameterEditLock::BTN_EditConfigClick(toolkit::Component& Sender) {
  if (CheckPasswordCorrect()) page_.ParameterItemEnableOrNot(Sender, true);
}
