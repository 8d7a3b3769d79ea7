// The main window's page change.

#include "config/SystemIni.h"
#include "device/PortMap.h"
#include "device/TesterBoards.h"
#include "engine/RunState.h"
#include "station/TMainForm.h"

// Hides every optional control first and lets the active page's branch show what it needs, so
// nothing shown for the previous page stays behind. A control that only some pages show has to
// join this list too.
void TMainForm::PC_MainChange(toolkit::Component&) {
  for (toolkit::Control* optional :
       std::initializer_list<toolkit::Control*>{&CB_EnableLog, &CB_DoNotPowerOff, &Button_ShowBarcodeInput,
                                                &CheckBox_RepeatMP, &CheckBox_ClearSmart, &CheckBox_SupportInboxDiver,
                                                &CheckBox_EraseSysBlock, &CheckBox_OnlyCheckIfSameGrade,
                                                &Edit_InitialCardTime}) {
    optional->Hide();
  }
  toolkit::TabSheet* page = PC_Main.ActivePage();
  if (page == &TS_MultiDevice) {
    portPanels.PL_Tester.Show();
    CB_EnableLog.Show();
    Edit_InitialCardTime.Show();
    if (SystemIniSetting.ReadRDTThenPowerOff != 0 && RdtPowerOffPending) {
      // While the power-off is pending under this option, both buttons are disabled whatever ports
      // are selected.
      BTN_MultiDeviceStart.SetEnabled(false);
      BTN_PowerOff.SetEnabled(false);
    } else if (SelectedPortMask != 0) {
      // This branch only enables: with no port selected, both buttons keep the state they had.
      BTN_MultiDeviceStart.SetEnabled(true);
      if (IsPlxTesterReady() || SystemIniSetting.ForceShowPowerOnOff != 0) BTN_PowerOff.SetEnabled(true);
    }
    ShowOptionDependentControls();
  } else if (page == &parameterPage.TS_Parameter) {
    parameterPage.UpdateParameterPageUI(*this);
    parameterPage.ParameterItemEnableOrNot(*this, false);
    parameterPage.TS_Parameter.SetFocus();
  } else if (page == &TS_IDTable) {
    idTablePage.ShowIDTableInit();
  } else if (page == &TS_RDT) {
    rdtPage.InitRDTResultPage();
    if (SystemIniSetting.ReadRDTThenPowerOff != 0) {
      // With this option, entering the page does not run the show button's handler, and saving is
      // disabled; otherwise the handler runs as if clicked.
      Button_SaveRDTResult.SetEnabled(false);
    } else {
      rdtPage.Button_ShowRDTResultClick(*this);
    }
  } else if (page == &TS_LightSwitch) {
    // The light-switch page shows its table as stored, locked, each time it becomes active.
    lightSwitchPage.LightSwitchPageEnableOrNot(false);
    lightSwitchPage.LoadLightSwitchCSV();
  } else if (page == &TS_OrvelKMB) {
    // Edit_InitialCardTime is not shown again here, unlike on the multi-device page.
    CB_EnableLog.Show();
    ShowOptionDependentControls();
  }
  // The port buttons toggle alone on the main page and act as one radio group on the others;
  // the strip shows the selection that the new page works with.
  if (!RdtPowerOffPending && portPanels.PL_Device.Enabled()) {
    portPanels.SetPortButtonGroups();
    portPanels.RefreshPortPanels();
  }
}

// Only shows and never hides, so the caller must have hidden these controls before, as
// PC_MainChange does. An option that is set back to 0 therefore takes effect at the next page
// change.
void TMainForm::ShowOptionDependentControls() {
  const __SYSTEM_INI& options = SystemIniSetting;
  const struct {
    toolkit::Control& control;
    bool shown;
  } optional[] = {
      {CB_DoNotPowerOff, options.ShowDoNotPowerOff != 0},
      {Button_ShowBarcodeInput, options.ENABLEBARCODE != 0 || options.AutoBarCode != 0},
      {CheckBox_RepeatMP, options.ShowRepeatMP != 0},
      {CheckBox_ClearSmart, options.ENABLECLEARSMARTFEATURE != 0},
      {CheckBox_SupportInboxDiver, options.ShowUseInboxDriver != 0},
      {CheckBox_EraseSysBlock, options.ShowEraseSystemBlock != 0},
      {CheckBox_OnlyCheckIfSameGrade, options.ShowOnlyCheckB1xMix != 0},
  };
  for (const auto& [control, shown] : optional) {
    if (shown) control.Show();
  }
}
