// The RDT page's read run on the main window: a production run in the read-RDT mode, in which
// every selected port's worker reads its drive's RDT result. The window's parts of its start,
// of a start that found nothing to read, and of its end.

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/DriveScan.h"
#include "device/SystemQueries.h"
#include "device/TesterBoards.h"
#include "engine/RunState.h"
#include "station/FixtureSwitching.h"
#include "station/TMainForm.h"

namespace {
bool FixturePowerShown() { return IsPlxTesterReady() || SystemIniSetting.ForceShowPowerOnOff != 0; }

// The one-button read is over: its button and the page's power group are back.
void EndOneButtonRead(TMainForm& form) {
  OneButtonRdtRun = 0;
  form.rdtPage.Button_OneButtonRDTResult.SetEnabled(true);
  form.rdtPage.GroupBox_PCIeTesterPowerRDTPage.Show();
  form.Button_PowerOnRDTPage.Show();
  form.rdtPage.Button_PowerOffRDTPage.Hide();
}

// The read is over: Start back for the next run, the page's results to save, the mode cleared.
void EndRdtReadMode(TMainForm& form) {
  form.BTN_MultiDeviceStart.Show();
  form.stationScan.BTN_FixPort.SetVisible(SystemIniSetting.FixPortEnable != 0);
  form.rdtPage.Button_SaveRDTResult.SetEnabled(true);
  MPParameter.ReadRdtResultRun = 0;
}
}  // namespace

void TMainForm::ShowFixturePowerControls() {
  portPanels.ResetDeviceButtons();
  GroupBox_PCIeTesterPower.Show();
  BTN_PowerOn.Show();
  BTN_PowerOff.Show();
}

void TMainForm::PowerOffFixtureAfterRdtRead() {
  NoteDriversStoppedAndFixtureOff();
  StopNvmeDriverAllPorts();
  if (SystemIniSetting.RDTTurnOnStop != 0 && RdtPowerOffPending) {
    PCIeTesterPowerOff();
  } else {
    TesterPowerOffNoUpdateDeviceList();
  }
  ShowFixturePowerControls();
  Button_PowerOnRDTPage.SetEnabled(true);
}

void TMainForm::MarkRdtReadRunPowerOff() {
  if (SystemIniSetting.RDTTurnOnStop != 0 && FixturePowerShown()) {
    RdtPowerOffPending = 1;
    Button_PowerOnRDTPage.SetCaption("Power On.");
  }
}

void TMainForm::AbandonRdtReadRunStart() {
  if (!MPParameter.ReadRdtResultRun) return;
  MPParameter.ReadRdtResultRun = 0;
  // Nothing was read, so nothing was switched off.
  RdtPowerOffPending = 0;
  rdtPage.Button_ShowRDTResult.SetEnabled(true);
  rdtPage.Button_SaveRDTResult.SetEnabled(true);
  if (FixturePowerShown()) rdtPage.Button_PowerOffRDTPage.SetEnabled(true);
  if (OneButtonRdtRun) EndOneButtonRead(*this);
}

void TMainForm::ScanNoDriveReadRDTErrorHandiling() {
  if (IsPlxTesterReady()) {
    PowerOffFixtureAfterRdtRead();
  } else {
    rdtPage.Button_ShowRDTResult.SetEnabled(true);
  }
  EndRdtReadMode(*this);
  EnableFormBase();
  if (OneButtonRdtRun) EndOneButtonRead(*this);
}

void TMainForm::ShowRdtReadRunEnd(int portOfInterest) {
  if (FixturePowerShown()) {
    if (SystemIniSetting.UseInboxDriver != 0) {
      SwitchInboxDriverFixtureOff();
      ShowFixturePowerControls();
      Button_PowerOnRDTPage.SetEnabled(true);
    } else {
      PowerOffFixtureAfterRdtRead();
    }
  } else if (UsbBridgeMode) {
    if (SystemIniSetting.USBRDTResultDoNotPowerOff != 0) {
      rdtPage.Button_PowerOffRDTPage.SetEnabled(true);
      rdtPage.Button_ShowRDTResult.SetEnabled(true);
    } else {
      UsbBridgePortsPowerOff();
      drivesLeftOff_ = DrivesLeftOff::Bridges;
      ShowFixturePowerControls();
      Button_PowerOnRDTPage.SetEnabled(true);
    }
  } else {
    rdtPage.Button_ShowRDTResult.SetEnabled(true);
  }
  EndRdtReadMode(*this);
  if (portOfInterest >= 0) rdtPage.ShowStoredRDTResultOfPort(portOfInterest);
  EnableFormBase();
  if (OneButtonRdtRun) {
    rdtPage.SaveUIResultOfRDTResultToTxt();
    EndOneButtonRead(*this);
  }
}
