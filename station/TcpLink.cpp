/*
 * Drives the station's TCP client connection to the line server. The address edits write through
 * to SystemIniSetting and System.ini, and the connect button opens the socket from those settings,
 * not from the edits' text. Received text gathers in pending_ until a message can be cut out of
 * it. A start message sets TcpPortCount, which a later time-out message uses to decide how many
 * result codes to send back.
 */
#include "station/TcpLink.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "config/SystemIni.h"
#include "platform/DebugOutput.h"
#include "platform/ErrorCodes.h"
#include "platform/Format.h"
#include "platform/TcpClient.h"

namespace {

constexpr char kBackspace = 8;

// The record field and the [TCP/IP] key that an address edit stands for.
struct AddressSetting {
  // A pointer to member lets one change handler store into whichever record field belongs to the
  // edit that changed.
  int32_t __SYSTEM_INI::*field;
  const char* key;
};

// 1-based position of the first occurrence, 0 when there is none.
long Position(const std::string& text, char character) {
  const size_t at = text.find(character);
  return at == std::string::npos ? 0 : static_cast<long>(at) + 1;
}

}  // namespace

TcpLink::TcpLink(toolkit::Form& window) : window_(window) {
  // The five edits share one pair of handlers, so the change handler has to find out which edit
  // called it. The handlers capture this, so the link must stay in place for as long as the
  // components can raise events.
  for (toolkit::Edit* edit : {&Edit_IP1, &Edit_IP2, &Edit_IP3, &Edit_IP4, &Edit_TCPIPPort}) {
    edit->OnKeyPress = [this](toolkit::Component& sender, char& key) { Edit_IPKeyPress(sender, key); };
    edit->OnChange = [this](toolkit::Component& sender) { Edit_IPChange(sender); };
  }
  Button_ConnectTCPIP.OnClick = [this](toolkit::Component& sender) { Button_ConnectTCPIPClick(sender); };
  ClientSocketTCPIP.OnConnecting = [this](toolkit::Component& sender) { ClientSocketTCPIPConnecting(sender); };
  ClientSocketTCPIP.OnConnect = [this](toolkit::Component& sender) { ClientSocketTCPIPConnect(sender); };
  ClientSocketTCPIP.OnDisconnect = [this](toolkit::Component& sender) { ClientSocketTCPIPDisconnect(sender); };
  ClientSocketTCPIP.OnError = [this](toolkit::Component& sender, uint32_t error) {
    ClientSocketTCPIPError(sender, error);
  };
  ClientSocketTCPIP.OnRead = [this](toolkit::Component& sender) { ClientSocketTCPIPRead(sender); };
}

void TcpLink::TCPIPInit() {
  const __SYSTEM_INI& options = SystemIniSetting;
  Edit_IP1.SetText(std::to_string(options.IPHigh));
  Edit_IP2.SetText(std::to_string(options.IPMid1));
  Edit_IP3.SetText(std::to_string(options.IPMid2));
  Edit_IP4.SetText(std::to_string(options.IPLow));
  Edit_TCPIPPort.SetText(std::to_string(options.Port));
}

void TcpLink::Edit_IPKeyPress(toolkit::Component&, char& Key) {
  if ((Key < '0' || Key > '9') && Key != kBackspace) Key = 0;
}

void TcpLink::Edit_IPChange(toolkit::Component& Sender) {
  const struct {
    toolkit::Edit& edit;
    AddressSetting setting;
  } settings[] = {
      {Edit_IP1, {&__SYSTEM_INI::IPHigh, "IPHigh"}}, {Edit_IP2, {&__SYSTEM_INI::IPMid1, "IPMid1"}},
      {Edit_IP3, {&__SYSTEM_INI::IPMid2, "IPMid2"}}, {Edit_IP4, {&__SYSTEM_INI::IPLow, "IPLow"}},
      {Edit_TCPIPPort, {&__SYSTEM_INI::Port, "Port"}},
  };
  // The sender is matched by address. Text that fails the check below leaves both the record and
  // the file at the last accepted number: an emptied edit, "12a" or a number too large for int32_t
  // changes nothing.
  for (const auto& [edit, setting] : settings) {
    if (&edit != &Sender) continue;
    const std::string text = edit.Text();
    // Text set by code is not filtered by the key handler: only a whole number that fits counts.
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size()) return;
    SystemIniSetting.*setting.field = value;
    WriteSystemIniInteger(kSystemIniTcpIp, setting.key, value);
    return;
  }
}

void TcpLink::Button_ConnectTCPIPClick(toolkit::Component&) {
  // The same button closes an open connection, and the text last received is cleared with it.
  if (ClientSocketTCPIP.Active()) {
    ClientSocketTCPIP.SetActive(false);
    Edit_TCPRcvString.SetText("");
    return;
  }
  const __SYSTEM_INI& options = SystemIniSetting;
  // Checked before the cast below, which would wrap silently: 70000 would become port 4464.
  if (options.Port < 0 || options.Port > UINT16_MAX) {
    // No socket takes such a port: shown as the socket's own refusal would be.
    ClientSocketTCPIPError(ClientSocketTCPIP, platform::ERROR_INVALID_PARAMETER);
    return;
  }
  ClientSocketTCPIP.SetHost(platform::TcpClient::HostText(options.IPHigh, options.IPMid1, options.IPMid2, options.IPLow));
  ClientSocketTCPIP.SetPort(static_cast<uint16_t>(options.Port));
  ClientSocketTCPIP.SetActive(true);
}

void TcpLink::ShowStatus(std::string_view text, toolkit::Color color) {
  Label_CurrentTCPIPStatus.SetCaption(std::string(text));
  Label_CurrentTCPIPStatus.SetFontColor(color);
}

void TcpLink::ClientSocketTCPIPConnecting(toolkit::Component&) { ShowStatus("Connectting", toolkit::colors::Black); }

void TcpLink::ClientSocketTCPIPConnect(toolkit::Component&) {
  // A new connection starts with no message begun.
  pending_.clear();
  ShowStatus("Connected", toolkit::colors::Green);
}

void TcpLink::ClientSocketTCPIPDisconnect(toolkit::Component&) { ShowStatus("Disconnect", toolkit::colors::Black); }

void TcpLink::ClientSocketTCPIPError(toolkit::Component&, uint32_t ErrorCode) {
  ShowStatus("Error", toolkit::colors::Red);
  if (ErrorCode == platform::ERROR_INSUFFICIENT_BUFFER) {
    platform::DebugPrintf("[TCP/IP]Error:%u, the server reads no answers: more than %zu bytes wait to be sent",
                          ErrorCode, toolkit::kClientSocketUnsentLimit);
  } else {
    platform::DebugPrintf("[TCP/IP]Error:%u", ErrorCode);
  }
  // The component has closed the connection already; what the link showed of it goes too.
  if (ClientSocketTCPIP.Active()) ClientSocketTCPIP.SetActive(false);
  Edit_TCPRcvString.SetText("");
}

void TcpLink::ClientSocketTCPIPRead(toolkit::Component&) {
  const size_t waiting = ClientSocketTCPIP.ReceiveLength();
  // The waiting text is measured before it is read. Any message already begun in pending_ is given
  // up too, since its continuation is among the dropped text.
  if (waiting > kTcpReceiveLimit) {
    // Dropped, so that the next message finds the connection clear.
    ClientSocketTCPIP.ReceiveText();
    pending_.clear();
    std::fill(std::begin(TcpResultCodes), std::end(TcpResultCodes), uint16_t{0});
    Edit_TCPRcvString.SetText("Over Buffer");
    return;
  }
  const std::string text = ClientSocketTCPIP.ReceiveText();
  Edit_TCPRcvString.SetText(text);
  platform::DebugPrintf("[TCP/IP]Receive:%s, Size:%d", text.c_str(), static_cast<int>(text.size()));
  // A read may end in the middle of a message or hold several: "@TIME_" stays in pending_ until
  // "OUT+" arrives.
  pending_ += text;
  for (;;) {
    // Text ahead of the first '@' belongs to no message and is dropped.
    const size_t start = pending_.find('@');
    if (start == std::string::npos) {
      pending_.clear();
      return;
    }
    const size_t plus = pending_.find('+', start);
    const size_t next = pending_.find('@', start + 1);
    if (plus == std::string::npos && next == std::string::npos) {
      // What can still become a message stays; a longer one is none of this protocol.
      pending_.erase(0, start);
      if (pending_.size() > kTcpReceiveLimit) pending_.clear();
      return;
    }
    // npos is the largest size_t, so the comparison also holds when one of the two is missing. A
    // message ends with its '+', or just before the next '@' if that comes first: "@START_TEST
    // 11@TIME_OUT+" gives "@START_TEST 11", then "@TIME_OUT+".
    const size_t end = plus < next ? plus + 1 : next;
    ActOnMessage(pending_.substr(start, end - start));
    pending_.erase(0, end);
  }
}

void TcpLink::ActOnMessage(const std::string& message) {
  // Codes from before are cleared by every message, even one that is not recognised below.
  std::fill(std::begin(TcpResultCodes), std::end(TcpResultCodes), uint16_t{0});
  if (message.starts_with("@START_TEST")) {
    // Counts the characters between the space and the '+': in "@START_TEST 1111+" they stand at 12
    // and 17, so 17 - 12 - 1 = 4 ports. A message cut short without its '+' gives a negative
    // number, which the clamp turns into 0. The upper clamp also bounds the fill in the time-out
    // branch, which has no check of its own.
    const long count = Position(message, '+') - Position(message, ' ') - 1;
    TcpPortCount = static_cast<uint32_t>(std::clamp<long>(count, 0, kUiPortCount));
  } else if (message == "@TIME_OUT+") {
    // TcpPortCount is still that of the last start message; with 3 the answer is "@TEST_DONE FFFF
    // FFFF FFFF+".
    std::fill_n(TcpResultCodes, TcpPortCount, uint16_t{0xFFFF});
    ReportResultToTCPIPServer(ClientSocketTCPIP, TcpPortCount);
  }
}

// Each code is sent as a space and at least four upper-case hex digits, so 10 becomes " 000A". A
// Count of 0 still sends "@TEST_DONE+".
void TcpLink::ReportResultToTCPIPServer(toolkit::ClientSocket& Socket, uint32_t Count) {
  std::string line = "@TEST_DONE";
  for (uint32_t port = 0; port < Count && port < kUiPortCount; ++port) line += platform::Format(" %04X", TcpResultCodes[port]);
  line += "+";
  Socket.SendText(line);
}

void TcpLink::Close() {
  if (ClientSocketTCPIP.Active()) ClientSocketTCPIP.SetActive(false);
}
