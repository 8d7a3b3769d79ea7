/*
 * Puts a thin layer of buttons over callbacks that the owner of the page supplies: a handler hides
 * or disables controls, runs its callback, and goes on once that has returned. Setting up the page
 * ends in KMBPageInit, which fills in the serial settings before the link is enabled. After Start,
 * the wait timer's enabled state tells whether a run is really under way, and so whether the start
 * controls come back.
 */
#include "station/OperatorPage.h"

#include "config/SystemIni.h"
#include "device/PortMap.h"

namespace {
constexpr int kReducedStripHeight = 80;

void Run(const std::function<void()>& action) {
  // Calling an empty std::function throws std::bad_function_call, so an unset action is skipped.
  if (action) action();
}
}  // namespace

OperatorPage::OperatorPage(toolkit::Form& window, SerialLink& serialLink) : window_(window), serialLink_(serialLink) {
  // The lambdas capture this, so the page must stay at its address for as long as the buttons can
  // be clicked.
  Button_KMBStart.OnClick = [this](toolkit::Component& sender) { Button_KMBStartClick(sender); };
  Button_KMBPowerOn.OnClick = [this](toolkit::Component& sender) { Button_KMBPowerOnClick(sender); };
  Button_KMBPowerOff.OnClick = [this](toolkit::Component& sender) { Button_KMBPowerOffClick(sender); };
  Button_KMBRestart.OnClick = [this](toolkit::Component& sender) { Button_KMBRestartClick(sender); };
  Button_KMBStop.OnClick = [this](toolkit::Component& sender) { Button_KMBStopClick(sender); };
}

void OperatorPage::KMBMPModePageInit() {
  PC_Main.SetActivePage(TS_OrvelKMB);
  TS_OrvelKMB.SetPageIndex(0);
  TS_MultiDevice.SetTabVisible(false);
  TS_OrvelKMB.SetTabVisible(true);
  TS_OrvelKMB.SetCaption("Main");
  KMBPageInit();
}

void OperatorPage::KMBPageInit() {
  serialLink_.RS232SettingInit();
  serialLink_.ComboBox_COMPort.SetItemIndex(SystemIniSetting.ComportIndex);
  serialLink_.ComboBox_RS232Parity.SetItemIndex(SystemIniSetting.RS232Parity);
  HidePortDetailControls();
  // Comes after the port and parity are in their boxes, so that the link opens with these
  // settings.
  if (SystemIniSetting.EnableUART != 0) serialLink_.CheckBox_EnableRS232.SetChecked(true);
}

void OperatorPage::HidePortDetailControls() {
  // The component names count from 1, hence the loop that includes kUiPortCount.
  for (int number = 1; number <= kUiPortCount; ++number) {
    window_.Find<toolkit::SpeedButton>("SBT_Device%d", number).Hide();
    window_.Find<toolkit::SpeedButton>("TSB_DeviceInformation%d", number).Hide();
    window_.Find<toolkit::CheckBox>("CB_Device%d", number).Hide();
  }
  PL_Device.SetHeight(kReducedStripHeight);
}

void OperatorPage::ShowStartControls() {
  Button_KMBStart.Show();
  GroupBox_KMBTesterPower.Show();
}

void OperatorPage::Button_KMBStartClick(toolkit::Component&) {
  Button_KMBStart.Hide();
  GroupBox_KMBTesterPower.Hide();
  Run(StartRun);
  // Without a selected port, or when the libraries cannot be loaded, the run start returns
  // without its refusal exit; the operator would be left without a Start button.
  if (!TM_WaitInitializeCardFinish.Enabled()) ShowStartControls();
}

void OperatorPage::Button_KMBPowerOnClick(toolkit::Component&) {
  Button_KMBPowerOn.SetEnabled(false);
  Run(PowerOn);
  // Power On stays disabled from here until the Power Off handler enables it again.
  Button_KMBPowerOff.SetEnabled(true);
}

void OperatorPage::Button_KMBPowerOffClick(toolkit::Component&) {
  Button_KMBPowerOff.SetEnabled(false);
  Run(PowerOff);
  Button_KMBPowerOn.SetEnabled(true);
}

void OperatorPage::Button_KMBRestartClick(toolkit::Component&) {
  // Start stays hidden here, unlike after Stop.
  Button_KMBRestart.Hide();
  Button_KMBStop.Hide();
  Run(Restart);
}

void OperatorPage::Button_KMBStopClick(toolkit::Component&) {
  Button_KMBRestart.Hide();
  Button_KMBStop.Hide();
  Run(Stop);
  ShowStartControls();
}
