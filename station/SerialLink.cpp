#include "station/SerialLink.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "config/SystemIni.h"
#include "device/ComPort.h"
#include "device/MessageFunctions.h"
#include "device/PortMap.h"
#include "engine/RunState.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "toolkit/Application.h"

namespace {
constexpr int kComPortCount = 25;
constexpr int kGroupLeft = 10;
constexpr int kGroupTop = 85;
// How often the wait for the receive thread lets the thread's pending text through.
constexpr uint32_t kThreadEndPollMs = 10;
// The answer to a command that would disturb a run that goes on.
constexpr std::string_view kBusyReply = "BUSY";
}  // namespace

SerialLink::SerialLink(toolkit::Form& window) : window_(window) {
  CheckBox_EnableRS232.OnClick = [this](toolkit::Component& sender) { CheckBox_EnableRS232Click(sender); };
  ComboBox_COMPort.OnChange = [this](toolkit::Component& sender) { ComboBox_COMPortChange(sender); };
  ComboBox_RS232Parity.OnChange = [this](toolkit::Component& sender) { ComboBox_RS232ParityChange(sender); };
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
  if (ticked) {
    RS232RelatedHandleFree();
    const std::string path = platform::Format("\\\\.\\COM%d", ComboBox_COMPort.ItemIndex() + 1);
    openedParity_ = ComboBox_RS232Parity.ItemIndex();
    ComPortHandle = OpenComPort(path, openedParity_);
    if (ComPortHandle) {
      Label_RS232CurrentStatus.SetCaption("Connected");
      Label_RS232CurrentStatus.SetFontColor(toolkit::colors::Green);
      try {
        thread_ = std::make_unique<RS232Thread>();
        thread_->SetComHandle(ComPortHandle.get());
        thread_->SetNotifyWindow(&window_);
        thread_->Resume();
      } catch (const std::system_error&) {
        thread_.reset();
        ShowErrorMessage("Create RS232 Thread Fail");
      }
    } else {
      Label_RS232CurrentStatus.SetCaption("Connect Fail");
      Label_RS232CurrentStatus.SetFontColor(toolkit::colors::Red);
    }
  } else {
    RS232RelatedHandleFree();
    Label_RS232CurrentStatus.SetCaption("Standby");
    Label_RS232CurrentStatus.SetFontColor(toolkit::colors::Black);
    Edit_RS232RcvString.SetText("");
  }
  WriteSystemIniFlag(kSystemIniRs232, "EnableUART", ticked);
  window_.Repaint();
}

void SerialLink::ComboBox_COMPortChange(toolkit::Component&) {
  WriteSystemIniInteger(kSystemIniRs232, "ComportIndex", ComboBox_COMPort.ItemIndex());
}

void SerialLink::ComboBox_RS232ParityChange(toolkit::Component&) {
  WriteSystemIniInteger(kSystemIniRs232, "RS232Parity", ComboBox_RS232Parity.ItemIndex());
}

void SerialLink::RS232RelatedHandleFree() {
  // A close that the wait below let through: the outer call closes the port after the thread.
  if (closing_) return;
  if (thread_) {
    closing_ = true;
    thread_->Terminate();
    // The thread may be waiting for the main thread to take a text: let that through (it is
    // dropped) until the thread has seen the request.
    while (!thread_->WaitFor(kThreadEndPollMs)) {
      if (toolkit::Application::Exists()) toolkit::Application::Instance().ProcessMessages();
    }
    thread_.reset();
    closing_ = false;
  }
  ComPortHandle.reset();
}

bool SerialLink::RunInProgress() const { return RunningPorts() != 0 || TM_WaitInitializeCardFinish.Enabled(); }

void SerialLink::HandleReceviceRS232(toolkit::Message& Message) {
  if (closing_) return;
  const char* text = reinterpret_cast<const char*>(Message.WParam);
  const size_t length = std::min(static_cast<size_t>(std::max<intptr_t>(Message.LParam, 0)), std::strlen(text));
  const std::string received(text, length);
  Edit_RS232RcvString.SetText(received);
  platform::DebugPrintf("[MainForm RS232]Receive:%s, Size:%d", received.c_str(), static_cast<int>(Message.LParam));
  window_.Repaint();

  if (received.find("SCAN") != std::string::npos) {
    if (RunInProgress()) {
      UARTSendCommand(ComPortHandle.get(), kBusyReply);
      return;
    }
    SBT_ScanDevice.Click();
    UARTSendCommand(ComPortHandle.get(), "SCAN_READY");
  } else if (received.find("START_TEST") != std::string::npos) {
    if (RunInProgress()) {
      UARTSendCommand(ComPortHandle.get(), kBusyReply);
      return;
    }
    StartTest(received.c_str(), received.size());
  } else if (received.find("CLOSE_AP") != std::string::npos) {
    // The close path ends this thread's sender, which waits for this handler: it runs once
    // the handler has returned.
    toolkit::Application::Instance().PostMessage(window_, kCloseApplicationMessage, 0, 0);
  }
}

void SerialLink::StartTest(const char* text, size_t length) {
  LinePortCount = 0;
  std::fill(std::begin(LinePortNamed), std::end(LinePortNamed), 0u);
  const char* blank = static_cast<const char*>(std::memchr(text, ' ', length));
  const size_t first = blank == nullptr ? 0 : static_cast<size_t>(blank - text) + 1;
  const std::string_view ports(text + first, length - first);
  LinePortCount = static_cast<uint32_t>(std::min<size_t>(ports.size(), kUiPortCount));
  for (uint32_t port = 0; port < LinePortCount; ++port) {
    const uint32_t bit = PortBit(static_cast<int>(port));
    if (ports[port] != '1') {
      SelectedPortMask &= ~bit;
    } else if ((SelectedPortMask & bit) != 0) {
      LinePortNamed[port] = 1;
    }
  }
  BTN_MultiDeviceStart.Click();
}

void SerialLink::SendResultCodesToRS232(std::span<const uint8_t, kUiPortCount> resultCodes) {
  std::string reply = "00 ";
  for (uint32_t port = 0; port < LinePortCount && port < kUiPortCount; ++port) {
    reply += LinePortNamed[port] != 0 ? platform::Format("%.2X ", resultCodes[port]) : "FF ";
  }
  UARTSendCommand(ComPortHandle.get(), reply);
}
