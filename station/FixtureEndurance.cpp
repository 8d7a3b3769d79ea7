// The fixture endurance loops: power off and on, or an RDT read and the RDT page's power-on,
// again and again until "Stop Test Tester" is ticked or the window is closed. Their waits keep
// the window's messages flowing, which is what lets the operator tick it; a close cuts them
// short, and the close follows the loop's end.

#include "device/CommonServices.h"
#include "station/FixtureSwitching.h"
#include "station/TMainForm.h"

namespace {
constexpr uint32_t kTesterLoopWaitMs = 7000;
constexpr uint32_t kRdtReadWaitMs = 15000;
constexpr uint32_t kRdtPowerOnWaitMs = 5000;
}  // namespace

void TMainForm::Button_TestTesterClick(toolkit::Component& Sender) {
  const CloseHold loop(*this);
  const auto closing = [this] { return closeRequested_; };
  TesterTestStop = 0;
  Button_TestTester.SetEnabled(false);
  Button_TestRDTPowerOnOff.SetEnabled(false);
  // A close during the off time still gives the drives their power back.
  while (!TesterTestStop && !closeRequested_) {
    BTN_PowerOffClick(Sender);
    DelayUnless(kTesterLoopWaitMs, closing);
    BTN_PowerOnClick(Sender);
    DelayUnless(kTesterLoopWaitMs, closing);
  }
}

void TMainForm::Button_TestRDTPowerOnOffClick(toolkit::Component& Sender) {
  const CloseHold loop(*this);
  const auto closing = [this] { return closeRequested_; };
  TesterTestStop = 0;
  Button_TestTester.SetEnabled(false);
  Button_TestRDTPowerOnOff.SetEnabled(false);
  while (!TesterTestStop && !closeRequested_) {
    // The RDT page's read, through whatever handler that page bound to its button; a read run
    // that a close stops ends by itself, and the close restores the power it left off.
    Button_ShowRDTResult.Click();
    if (!DelayUnless(kRdtReadWaitMs, closing)) return;
    Button_PowerOnRDTPageClick(Sender);
    if (!DelayUnless(kRdtPowerOnWaitMs, closing)) return;
  }
}

void TMainForm::CheckBox_StopTestTesterClick(toolkit::Component&) {
  TesterTestStop = 1;
  Button_TestTester.SetEnabled(true);
  Button_TestRDTPowerOnOff.SetEnabled(true);
}
