// The fixture endurance loops: power off and on, or an RDT read and the RDT page's power-on,
// again and again until "Stop Test Tester" is ticked. Their waits keep the window's messages
// flowing, which is what lets the operator tick it.

#include "device/CommonServices.h"
#include "station/FixtureSwitching.h"
#include "station/TMainForm.h"

namespace {
constexpr uint32_t kTesterLoopWaitMs = 7000;
constexpr uint32_t kRdtReadWaitMs = 15000;
constexpr uint32_t kRdtPowerOnWaitMs = 5000;
}  // namespace

void TMainForm::Button_TestTesterClick(toolkit::Component& Sender) {
  TesterTestStop = 0;
  Button_TestTester.SetEnabled(false);
  Button_TestRDTPowerOnOff.SetEnabled(false);
  while (!TesterTestStop) {
    BTN_PowerOffClick(Sender);
    Delay(kTesterLoopWaitMs);
    BTN_PowerOnClick(Sender);
    Delay(kTesterLoopWaitMs);
  }
}

void TMainForm::Button_TestRDTPowerOnOffClick(toolkit::Component& Sender) {
  TesterTestStop = 0;
  Button_TestTester.SetEnabled(false);
  Button_TestRDTPowerOnOff.SetEnabled(false);
  while (!TesterTestStop) {
    // The RDT page's read, through whatever handler that page bound to its button.
    Button_ShowRDTResult.Click();
    Delay(kRdtReadWaitMs);
    Button_PowerOnRDTPageClick(Sender);
    Delay(kRdtPowerOnWaitMs);
  }
}

void TMainForm::CheckBox_StopTestTesterClick(toolkit::Component&) {
  TesterTestStop = 1;
  Button_TestTester.SetEnabled(true);
  Button_TestRDTPowerOnOff.SetEnabled(true);
}
