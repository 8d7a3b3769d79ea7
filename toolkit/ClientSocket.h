#pragma once
// A non-visual TCP client component of a form: activating it connects to Host:Port without
// waiting; the connection's events (connecting, connected, data to read, disconnected, error)
// run on the main thread, the later ones from the message loop. Inactive until activated.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ClockScheduler.h"
#include "platform/TcpClient.h"
#include "toolkit/Component.h"

class QSocketNotifier;

namespace toolkit {

// The most bytes a connection keeps waiting to be sent. For a peer that reads what it is sent,
// the system's socket buffers take it all and nothing waits here; one that stops reading would
// otherwise make the station keep everything it sends for as long as the connection stands.
inline constexpr size_t kClientSocketUnsentLimit = 64 * 1024;

// The error's code as the platform's last error; the socket is closed when the handler runs.
using SocketErrorEvent = std::function<void(Component& sender, uint32_t errorCode)>;

class ClientSocket : public Component {
 public:
  ClientSocket(Form& form, std::string name, Component* parent);
  ~ClientSocket() override;
  const char* Kind() const override { return "ClientSocket"; }

  void SetHost(std::string host) { host_ = std::move(host); }
  void SetPort(uint16_t port) { port_ = port; }

  // Connecting or connected.
  bool Active() const { return client_.Descriptor() >= 0; }
  bool Connected() const { return client_.Connected(); }
  // true: OnConnecting, then the connect starts (a refusal at once runs OnError); false: the
  // connection closes, with OnDisconnect when it stood. Setting the state it has does nothing.
  void SetActive(bool active);

  // Bytes waiting to be read.
  size_t ReceiveLength() const;
  // Takes every waiting byte.
  std::string ReceiveText();
  // Sends the text unchanged; what the socket cannot take at once goes out when it can.
  // False when not connected or the send failed (OnError has run then). More than
  // kClientSocketUnsentLimit bytes waiting fail the connection with ERROR_INSUFFICIENT_BUFFER.
  bool SendText(std::string_view text);
  // Bytes waiting to be sent.
  size_t SendLength() const { return unsent_.size(); }

  NotifyEvent OnConnecting;
  NotifyEvent OnConnect;
  NotifyEvent OnDisconnect;
  NotifyEvent OnRead;  // without it, arriving bytes are dropped
  SocketErrorEvent OnError;

  void Load(PropertyReader& properties) override;

 private:
  void Readable();
  void Writable();
  void Fail(uint32_t errorCode);
  void Closed();
  void Watch();
  // Stops the notifiers; they are deleted later, as one of them may be running its signal.
  void Unwatch();

  platform::TcpClient client_;
  std::string host_;
  uint16_t port_ = 0;
  std::string unsent_;
  std::unique_ptr<QSocketNotifier> readNotifier_;
  std::unique_ptr<QSocketNotifier> writeNotifier_;
  // The far end is outside the station's threads: a stepped clock leaves it real time meanwhile.
  std::optional<platform::clock_detail::OutsideWatch> farEnd_;
};

}  // namespace toolkit
