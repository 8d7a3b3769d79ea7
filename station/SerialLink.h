#pragma once
// The serial line-computer link of the operator page: the COM port and parity settings, the
// link opened and closed by its check box, the receive thread, the commands of the line
// computer ("SCAN", "START_TEST <port characters>", "CLOSE_AP") and the result reply at the
// end of a run.

#include <cstdint>
#include <memory>
#include <span>

#include "config/PageComponent.h"
#include "device/PortMap.h"
#include "platform/SerialPort.h"
#include "station/RS232Thread.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"
#include "toolkit/Timer.h"

// Posted by "CLOSE_AP": the window's dispatch closes the program once the receive thread has
// been answered.
inline constexpr uint32_t kCloseApplicationMessage = toolkit::WM_USER + 2;

class SerialLink {
 public:
  // Finds the link's components in the window and binds their handlers.
  explicit SerialLink(toolkit::Form& window);
  // Ends the receive thread and closes the port (the window does so first, in its destructor).
  ~SerialLink();
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

 private:
  toolkit::Form& window_;

 public:
  PAGE_COMPONENT(GroupBox, GroupBox_RS232Option);
  PAGE_COMPONENT(CheckBox, CheckBox_EnableRS232);
  PAGE_COMPONENT(ComboBox, ComboBox_COMPort);
  PAGE_COMPONENT(ComboBox, ComboBox_RS232Parity);
  PAGE_COMPONENT(Label, Label_RS232CurrentStatus);
  PAGE_COMPONENT(Edit, Edit_RS232RcvString);
  // What the commands start, and the run's wait timer that tells a run is going on.
  PAGE_COMPONENT(SpeedButton, SBT_ScanDevice);
  PAGE_COMPONENT(Button, BTN_MultiDeviceStart);
  PAGE_COMPONENT(Timer, TM_WaitInitializeCardFinish);

  // The 25 ports "COM 1".."COM 25" and the three parities, entry 0 of both; the group placed
  // on the operator page and shown.
  void RS232SettingInit();
  // Ticked: opens the port and starts the receive thread; cleared: closes the link. Either way
  // [RS232] EnableUART is written.
  void CheckBox_EnableRS232Click(toolkit::Component& Sender);
  // Store the choice in System.ini only; an open port stays as it is.
  void ComboBox_COMPortChange(toolkit::Component& Sender);
  void ComboBox_RS232ParityChange(toolkit::Component& Sender);
  // Ends the receive thread (its pending text is dropped) and closes the port.
  void RS232RelatedHandleFree();
  // One received text (WParam, NUL-ended, LParam its length), on the main thread.
  void HandleReceviceRS232(toolkit::Message& Message);
  // The end-of-run reply: "00 " and, for each port of the last START_TEST, the port's result
  // code (run completion's, per port) when the command named it, else "FF ".
  void SendResultCodesToRS232(std::span<const uint8_t, kUiPortCount> resultCodes);

  // The number of port characters of the last START_TEST (at most twelve), and per port 1
  // when that command put a "1" at its position and the port was selected.
  uint32_t LinePortCount = 0;
  uint32_t LinePortNamed[kUiPortCount] = {};

  bool PortOpen() const { return ComPortHandle != nullptr; }
  // The parity that the link last opened its port with.
  int OpenedParity() const { return openedParity_; }

 private:
  // A run has started and not yet been completed.
  bool RunInProgress() const;
  void StartTest(const char* text, size_t length);

  std::unique_ptr<platform::SerialPort> ComPortHandle;
  std::unique_ptr<RS232Thread> thread_;
  // While the thread is being ended, texts it still hands over are dropped.
  bool closing_ = false;
  int openedParity_ = -1;
};
