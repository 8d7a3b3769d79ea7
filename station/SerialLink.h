#pragma once
// The serial line-computer link of the operator page: the COM port and parity settings, the
// link opened and closed by its check box, the receive thread, the commands of the line
// computer ("SCAN", "START_TEST <port characters>", "CLOSE_AP") and the result reply at the
// end of a run. Every command in what arrives is acted on, in order, each once it is whole
// (station/LineCommandReader.h). While the box is ticked and the port's device is not there
// (absent at the tick, or gone away since), the label tells so and the port is tried again until
// its device is back; a run's reply or a scan's "SCAN_READY" that finds the device away waits
// for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/PageComponent.h"
#include "device/PortMap.h"
#include "platform/SerialPort.h"
#include "station/LineCommandReader.h"
#include "station/RS232Thread.h"
#include "station/StationScan.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"
#include "toolkit/Timer.h"

// Posted by "CLOSE_AP", once the receive thread has been answered, and by the end of what a
// close waited for: the window's dispatch closes the program.
inline constexpr uint32_t kCloseApplicationMessage = toolkit::WM_USER + 2;

class SerialLink {
 public:
  // Finds the link's components in the window and binds their handlers; "SCAN" runs the scan
  // that the operator's "Scan Device" runs.
  SerialLink(toolkit::Form& window, StationScan& scan);
  // Ends the receive thread and closes the port (the window does so first, in its destructor).
  ~SerialLink();
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

 private:
  toolkit::Form& window_;
  StationScan& scan_;

 public:
  PAGE_COMPONENT(GroupBox, GroupBox_RS232Option);
  PAGE_COMPONENT(CheckBox, CheckBox_EnableRS232);
  PAGE_COMPONENT(ComboBox, ComboBox_COMPort);
  PAGE_COMPONENT(ComboBox, ComboBox_RS232Parity);
  PAGE_COMPONENT(Label, Label_RS232CurrentStatus);
  PAGE_COMPONENT(Edit, Edit_RS232RcvString);
  // Runs while the box is ticked and the port's device is not there: each tick tries to open
  // the port again.
  PAGE_COMPONENT(Timer, TM_RS232Reopen);
  // What "START_TEST" starts.
  PAGE_COMPONENT(Button, BTN_MultiDeviceStart);

  // Set by the window: true while the station cannot take a scan or a run start (before its
  // first show has finished, during a run); "SCAN" and "START_TEST" are then answered "BUSY".
  // After a START_TEST's run start, true when the run went on.
  std::function<bool()> StationBusy;

  // The 25 ports "COM 1".."COM 25" and the three parities, entry 0 of both; the group placed
  // on the operator page and shown.
  void RS232SettingInit();
  // Ticked: opens the port and starts the receive thread, or, when the port cannot be opened,
  // tries again every second (TM_RS232Reopen); cleared: closes the link, ends the retries and
  // drops a reply that waits. Either way [RS232] EnableUART is written.
  void CheckBox_EnableRS232Click(toolkit::Component& Sender);
  // Store the choice in System.ini only; an open port stays as it is.
  void ComboBox_COMPortChange(toolkit::Component& Sender);
  void ComboBox_RS232ParityChange(toolkit::Component& Sender);
  // Ends the receive thread (its pending text is dropped) and closes the port; no reopen
  // follows.
  void RS232RelatedHandleFree();
  // One received text (WParam, LParam its length in bytes), on the main thread, read on after
  // what the last text left of a command's start; each command that is whole is acted on.
  void HandleReceviceRS232(toolkit::Message& Message);
  // The line has gone quiet: a START_TEST whose port list may have gone on is acted on.
  void HandleLineQuiet();
  // The port's device failed or went away: "Connection Lost" in red, and the port is tried
  // again every second (TM_RS232Reopen) with the name and parity it was opened with.
  void HandleLinkLost();
  // Once the port opens again, a reply that waited is sent on it.
  void TM_RS232ReopenTimer(toolkit::Component& Sender);
  // The end-of-run reply: "00 " and, for each port of the last START_TEST, the port's result code
  // (run completion's) when the command named it, else "FF ": the run start's rescans keep every
  // drive on its port, so the code is that of the drive the port held when the command came. A
  // START_TEST that names no port holding a selected drive, or whose start the run start
  // refuses, runs nothing and is answered at once, every code "FF ". When the box is ticked but
  // the reply cannot be written (the device is away), the reply waits for the port to open
  // again, unless a command comes first; with the box cleared it is dropped.
  void SendResultCodesToRS232(std::span<const uint8_t, kUiPortCount> resultCodes);

  // The number of port characters of the last START_TEST (at most twelve), and per port 1 when
  // that command put a "1" at its position and the port was selected. Ports the command leaves
  // out or puts no "1" for leave the selection.
  uint32_t LinePortCount = 0;
  uint32_t LinePortNamed[kUiPortCount] = {};

  bool PortOpen() const { return ComPortHandle != nullptr; }
  // The parity that the link last opened its port with.
  int OpenedParity() const { return openedParity_; }

 private:
  // Opens the port and starts the receive thread; false when the port cannot be opened.
  bool OpenLink();
  void ActOn(const std::vector<LineCommand>& commands);
  void StartTest(const std::string& text);
  // Writes the reply, or, while the box is ticked, keeps it behind any that waits already, to be
  // sent once the port opens again, unless a command comes first.
  void SendReply(const std::string& reply);

  std::unique_ptr<platform::SerialPort> ComPortHandle;
  std::unique_ptr<RS232Thread> thread_;
  LineCommandReader commands_;
  std::string openedPath_;
  int openedParity_ = -1;
  // The replies that no device took yet, in their order.
  std::optional<std::string> pendingReply_;
};
