#include "station/SerialLink.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "config/SystemIni.h"
#include "device/ComPort.h"
#include "device/MessageFunctions.h"
#include "device/PortMap.h"
#include "engine/RunState.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "toolkit/Application.h"

namespace {
constexpr int kComPortCount = 25;
constexpr int kGroupLeft = 10;
constexpr int kGroupTop = 85;
// The answer to a command that would disturb a run that goes on.
constexpr std::string_view kBusyReply = "BUSY";
}  // namespace

SerialLink::SerialLink(toolkit::Form& window, StationScan& scan) : window_(window), scan_(scan) {
  CheckBox_EnableRS232.OnClick = [this](toolkit::Component& sender) { CheckBox_EnableRS232Click(sender); };
  ComboBox_COMPort.OnChange = [this](toolkit::Component& sender) { ComboBox_COMPortChange(sender); };
  ComboBox_RS232Parity.OnChange = [this](toolkit::Component& sender) { ComboBox_RS232ParityChange(sender); };
  TM_RS232Reopen.OnTimer = [this](toolkit::Component& sender) { TM_RS232ReopenTimer(sender); };
}

SerialLink::~SerialLink() { RS232RelatedHandleFree(); }

void SerialLink::RS232SettingInit() {
  std::vector<std::string> ports;
  for (int number = 1; number <= kComPortCount; ++number) ports.push_back(platform::Format("COM %d", number));
  ComboBox_COMPort.SetItems(ports);
  ComboBox_RS232Parity.SetItems({"No Parity", "Odd Parity", "Even Parity"});
  ComboBox_COMPort.SetItemIndex(0);
  ComboBox_RS232Parity.SetItemIndex(0);
  GroupBox_RS232Option.SetLeft(kGroupLeft);
  GroupBox_RS232Option.SetTop(kGroupTop);
  GroupBox_RS232Option.Show();
}

void SerialLink::CheckBox_EnableRS232Click(toolkit::Component&) {
  const bool ticked = CheckBox_EnableRS232.Checked();
  RS232RelatedHandleFree();
  if (ticked) {
    openedPath_ = platform::Format("\\\\.\\COM%d", ComboBox_COMPort.ItemIndex() + 1);
    openedParity_ = ComboBox_RS232Parity.ItemIndex();
    if (OpenLink()) {
      Label_RS232CurrentStatus.SetCaption("Connected");
      Label_RS232CurrentStatus.SetFontColor(toolkit::colors::Green);
    } else {
      // A USB serial adapter may enumerate after the station has started.
      Label_RS232CurrentStatus.SetCaption("Connect Fail, Retrying");
      Label_RS232CurrentStatus.SetFontColor(toolkit::colors::Red);
      TM_RS232Reopen.SetEnabled(true);
    }
  } else {
    pendingReply_.reset();
    Label_RS232CurrentStatus.SetCaption("Standby");
    Label_RS232CurrentStatus.SetFontColor(toolkit::colors::Black);
    Edit_RS232RcvString.SetText("");
  }
  WriteSystemIniFlag(kSystemIniRs232, "EnableUART", ticked);
  window_.Repaint();
}

bool SerialLink::OpenLink() {
  ComPortHandle = OpenComPort(openedPath_, openedParity_);
  if (!ComPortHandle) return false;
  try {
    thread_ = std::make_unique<RS232Thread>();
    thread_->SetComHandle(ComPortHandle.get());
    thread_->SetNotifyWindow(&window_);
    thread_->Resume();
  } catch (const std::system_error&) {
    thread_.reset();
    ShowErrorMessage("Create RS232 Thread Fail");
  }
  return true;
}

void SerialLink::ComboBox_COMPortChange(toolkit::Component&) {
  WriteSystemIniInteger(kSystemIniRs232, "ComportIndex", ComboBox_COMPort.ItemIndex());
}

void SerialLink::ComboBox_RS232ParityChange(toolkit::Component&) {
  WriteSystemIniInteger(kSystemIniRs232, "RS232Parity", ComboBox_RS232Parity.ItemIndex());
}

void SerialLink::RS232RelatedHandleFree() {
  TM_RS232Reopen.SetEnabled(false);
  // Told to terminate, the thread lets go of a hand-over that waits for this thread: it ends
  // within its read's time-out, also when this runs inside the handling of its text.
  thread_.reset();
  ComPortHandle.reset();
  commands_.Clear();
}

void SerialLink::HandleReceviceRS232(toolkit::Message& Message) {
  const std::string received(reinterpret_cast<const char*>(Message.WParam),
                             static_cast<size_t>(std::max<intptr_t>(Message.LParam, 0)));
  const std::string text = commands_.Kept() + received;
  Edit_RS232RcvString.SetText(text);
  platform::DebugPrintf("[MainForm RS232]Receive:%s, Size:%d", text.c_str(), static_cast<int>(Message.LParam));
  window_.Repaint();
  ActOn(commands_.Add(received));
}

void SerialLink::HandleLineQuiet() {
  ActOn(commands_.LineQuiet());
}

void SerialLink::ActOn(const std::vector<LineCommand>& commands) {
  // The line computer has moved on from the command whose reply waited.
  if (!commands.empty() && pendingReply_) {
    platform::DebugPrintf("[MainForm RS232]Reply dropped, a command came first: %s", pendingReply_->c_str());
    pendingReply_.reset();
  }
  for (const LineCommand& command : commands) {
    // A close of the link while an earlier command was handled drops the rest.
    if (!PortOpen()) return;
    if (command.Kind == LineCommandKind::CloseAp) {
      // The close runs from the message loop once this handler has returned. What came after
      // the command is not taken.
      commands_.Clear();
      toolkit::Application::Instance().PostMessage(window_, kCloseApplicationMessage, 0, 0);
      return;
    }
    if (StationBusy && StationBusy()) {
      UARTSendCommand(ComPortHandle.get(), kBusyReply);
    } else if (command.Kind == LineCommandKind::Scan) {
      scan_.SBT_ScanDeviceClick(scan_.SBT_ScanDevice);
      // The scan may take seconds, long enough for a USB serial adapter to go and come back.
      SendReply("SCAN_READY");
    } else {
      StartTest(command.Text);
    }
  }
}

void SerialLink::HandleLinkLost() {
  platform::DebugPrintf("[MainForm RS232]Link lost: %s", openedPath_.c_str());
  Label_RS232CurrentStatus.SetCaption("Connection Lost");
  Label_RS232CurrentStatus.SetFontColor(toolkit::colors::Red);
  TM_RS232Reopen.SetEnabled(true);
}

void SerialLink::TM_RS232ReopenTimer(toolkit::Component&) {
  RS232RelatedHandleFree();
  if (!OpenLink()) {
    TM_RS232Reopen.SetEnabled(true);
    return;
  }
  Label_RS232CurrentStatus.SetCaption("Connected");
  Label_RS232CurrentStatus.SetFontColor(toolkit::colors::Green);
  window_.Repaint();
  if (pendingReply_) {
    platform::DebugPrintf("[MainForm RS232]Sending the reply that waited for the device");
    SendReply(*std::exchange(pendingReply_, std::nullopt));
  }
}

void SerialLink::StartTest(const std::string& text) {
  std::fill(std::begin(LinePortNamed), std::end(LinePortNamed), 0u);
  const size_t blank = text.find(' ');
  const std::string_view ports = std::string_view(text).substr(blank == std::string::npos ? 0 : blank + 1);
  LinePortCount = static_cast<uint32_t>(std::min<size_t>(ports.size(), kUiPortCount));
  // A port the command does not ask for never runs.
  for (int port = 0; port < kUiPortCount; ++port) {
    const uint32_t bit = PortBit(port);
    if (static_cast<uint32_t>(port) >= LinePortCount || ports[port] != '1') {
      SelectedPortMask &= ~bit;
    } else if ((SelectedPortMask & bit) != 0) {
      LinePortNamed[port] = 1;
    }
  }
  BTN_MultiDeviceStart.Click();
  // A run's end answers, and the run keeps the station busy until then. A command that names no
  // port runs nothing, nor does one whose start the run start refused (the trace says why): its
  // line computer would otherwise wait for ever.
  const bool named = std::find(std::begin(LinePortNamed), std::end(LinePortNamed), 1u) != std::end(LinePortNamed);
  if (named && StationBusy && StationBusy()) return;
  if (named) platform::DebugPrintf("[MainForm RS232]START_TEST not started: every port is answered FF");
  uint8_t notRun[kUiPortCount];
  std::fill(std::begin(notRun), std::end(notRun), kLinePortNotRun);
  SendResultCodesToRS232(notRun);
}

void SerialLink::SendResultCodesToRS232(std::span<const uint8_t, kUiPortCount> resultCodes) {
  std::string reply = "00 ";
  for (uint32_t port = 0; port < LinePortCount && port < kUiPortCount; ++port) {
    reply += LinePortNamed[port] == 0 ? "FF " : platform::Format("%.2X ", resultCodes[port]);
  }
  SendReply(reply);
}

void SerialLink::SendReply(const std::string& reply) {
  if (UARTSendCommand(ComPortHandle.get(), reply) != 0 || !CheckBox_EnableRS232.Checked()) return;
  platform::DebugPrintf("[MainForm RS232]Reply waits for the device: %s", reply.c_str());
  // Behind what already waits: the commands of one text are answered in their order.
  pendingReply_ = pendingReply_.value_or("") + reply;
}
