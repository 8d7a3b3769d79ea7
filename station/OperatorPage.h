#pragma once
// The customer operator page of the assembly-house mode: eight large port panels, Start, the
// tester power buttons, and Restart and Stop once a run has ended; set up as the window's first
// page with the serial link beside it and the port strip reduced to its buttons' row.

#include <functional>

#include "config/PageComponent.h"
#include "station/SerialLink.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/Timer.h"

class OperatorPage {
 public:
  // Finds the page's components in the window and binds its buttons.
  OperatorPage(toolkit::Form& window, SerialLink& serialLink);

 private:
  toolkit::Form& window_;
  SerialLink& serialLink_;

 public:
  PAGE_COMPONENT(PageControl, PC_Main);
  PAGE_COMPONENT(TabSheet, TS_MultiDevice);
  PAGE_COMPONENT(TabSheet, TS_OrvelKMB);
  PAGE_COMPONENT(Panel, PL_Device);
  PAGE_COMPONENT(Button, Button_KMBStart);
  PAGE_COMPONENT(GroupBox, GroupBox_KMBTesterPower);
  PAGE_COMPONENT(Button, Button_KMBPowerOn);
  PAGE_COMPONENT(Button, Button_KMBPowerOff);
  PAGE_COMPONENT(Button, Button_KMBRestart);
  PAGE_COMPONENT(Button, Button_KMBStop);
  // Enabled by a run start that started workers, until the run's completion.
  PAGE_COMPONENT(Timer, TM_WaitInitializeCardFinish);

  // What the buttons run on the main window: the run start, the tester power, the restart and
  // the stop. Unset, a button runs nothing of it.
  std::function<void()> StartRun;
  std::function<void()> PowerOn;
  std::function<void()> PowerOff;
  std::function<void()> Restart;
  std::function<void()> Stop;

  // Makes the page the first and active one, then KMBPageInit.
  void KMBMPModePageInit();
  // The serial settings from System.ini, the port strip reduced, and the link opened when
  // [RS232] EnableUART is set.
  void KMBPageInit();
  // Hides each port's button, information button and check box; the strip becomes 80 high.
  void HidePortDetailControls();
  // The Start button and the power group, as the run start's refusal or the stop shows them.
  void ShowStartControls();

  // Start hides itself and the power group for the run; a start that started nothing shows
  // them again.
  void Button_KMBStartClick(toolkit::Component& Sender);
  void Button_KMBPowerOnClick(toolkit::Component& Sender);
  void Button_KMBPowerOffClick(toolkit::Component& Sender);
  void Button_KMBRestartClick(toolkit::Component& Sender);
  void Button_KMBStopClick(toolkit::Component& Sender);
};
