/*
 * Drives one TCP connection from the Qt event loop with two socket notifiers, so that no call
 * waits for the peer. SetActive starts the connect. The write notifier then reports its outcome to
 * Writable, which later drains unsent_ whenever SendText had to leave bytes there. The read
 * notifier leads to Readable, which hands arriving bytes to OnRead or finds that the peer has
 * closed. A connection that ends stops its notifiers, closes the socket and empties unsent_ before
 * an event tells the owner.
 */
#include "toolkit/ClientSocket.h"

#include <QSocketNotifier>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "toolkit/Form.h"
#include "toolkit/Hosted.h"
#include "toolkit/Layout.h"

namespace toolkit {

ClientSocket::ClientSocket(Form& form, std::string name, Component* parent) : Component(form, std::move(name)) {
  if (parent != nullptr) throw std::invalid_argument("a client socket belongs to the form itself");
}

ClientSocket::~ClientSocket() {
  readNotifier_.reset();
  writeNotifier_.reset();
}

void ClientSocket::SetActive(bool active) {
  if (active == Active()) return;
  if (!active) {
    // Asked before Close, so that giving up a connect still in progress runs no OnDisconnect.
    const bool stood = client_.Connected();
    Unwatch();
    client_.Close();
    unsent_.clear();
    if (stood && OnDisconnect) OnDisconnect(*this);
    return;
  }
  if (OnConnecting) OnConnecting(*this);
  // host_ and port_ are read only now, so an OnConnecting handler can still set them.
  if (!client_.Connect(host_, port_)) {
    const uint32_t reason = platform::GetLastError();
    if (OnError) OnError(*this, reason);
    return;
  }
  Watch();
  // A connect that completes at once is reported here, because Writable reports only one that was
  // still in progress.
  if (client_.Connected() && OnConnect) OnConnect(*this);
}

void ClientSocket::Watch() {
  Unwatch();
  farEnd_.emplace();
  readNotifier_ = std::make_unique<QSocketNotifier>(client_.Descriptor(), QSocketNotifier::Read);
  writeNotifier_ = std::make_unique<QSocketNotifier>(client_.Descriptor(), QSocketNotifier::Write);
  QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, readNotifier_.get(),
                   [this] { RunFromLoop(*this, [this] { Readable(); }); });
  QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, writeNotifier_.get(),
                   [this] { RunFromLoop(*this, [this] { Writable(); }); });
  // Reads wait for the connection; writes matter while connecting or with bytes left to send.
  readNotifier_->setEnabled(client_.Connected());
  writeNotifier_->setEnabled(client_.Connecting());
}

void ClientSocket::Unwatch() {
  farEnd_.reset();
  for (std::unique_ptr<QSocketNotifier>* notifier : {&readNotifier_, &writeNotifier_}) {
    if (!*notifier) continue;
    (*notifier)->setEnabled(false);
    // Deletion is deferred, so the signal is cut off now and cannot reach this object in between.
    QObject::disconnect(notifier->get(), nullptr, nullptr, nullptr);
    notifier->release()->deleteLater();
  }
}

// The handler comes last, so it may activate the socket again; callers return straight after for
// the same reason.
void ClientSocket::Fail(uint32_t errorCode) {
  Unwatch();
  client_.Close();
  unsent_.clear();
  if (OnError) OnError(*this, errorCode);
}

void ClientSocket::Closed() {
  Unwatch();
  client_.Close();
  unsent_.clear();
  if (OnDisconnect) OnDisconnect(*this);
}

void ClientSocket::Writable() {
  if (client_.Connecting()) {
    if (!client_.FinishConnect()) {
      Fail(platform::GetLastError());
      return;
    }
    readNotifier_->setEnabled(true);
    // A connected socket is writable nearly all the time, so the notifier stays on only while
    // bytes wait.
    writeNotifier_->setEnabled(!unsent_.empty());
    if (OnConnect) OnConnect(*this);
    return;
  }
  size_t sent = 0;
  if (!client_.Send(std::span(reinterpret_cast<const uint8_t*>(unsent_.data()), unsent_.size()), sent)) {
    Fail(platform::GetLastError());
    return;
  }
  // Of 1000 waiting bytes with 300 sent, 700 stay and the notifier remains on.
  unsent_.erase(0, sent);
  writeNotifier_->setEnabled(!unsent_.empty());
}

void ClientSocket::Readable() {
  if (client_.BytesWaiting() > 0) {
    // Bytes that nothing takes would make the socket ready again at once.
    if (OnRead) {
      OnRead(*this);
    } else {
      ReceiveText();
    }
    return;
  }
  // Ready to read with no bytes waiting can mean that the peer closed.
  bool closed = false;
  if (!client_.CheckPeerClosed(closed)) {
    Fail(platform::GetLastError());
  } else if (closed) {
    Closed();
  }
}

size_t ClientSocket::ReceiveLength() const { return client_.BytesWaiting(); }

std::string ClientSocket::ReceiveText() {
  std::vector<uint8_t> bytes(client_.BytesWaiting());
  size_t received = 0;
  if (!bytes.empty() && !client_.Receive(bytes, received)) {
    Fail(platform::GetLastError());
    return {};
  }
  return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(received));
}

bool ClientSocket::SendText(std::string_view text) {
  if (!client_.Connected()) return false;
  // Stays 0 when earlier bytes wait, so the whole text is queued behind them and the order holds.
  size_t sent = 0;
  // Behind bytes still waiting, the text waits too.
  if (unsent_.empty() && !client_.Send(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), sent)) {
    Fail(platform::GetLastError());
    return false;
  }
  const std::string_view rest = text.substr(sent);
  if (rest.empty()) return true;
  // With 60000 bytes waiting, 5536 more just fit and 5537 fail the connection.
  if (unsent_.size() + rest.size() > kClientSocketUnsentLimit) {
    Fail(platform::ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  unsent_.append(rest);
  writeNotifier_->setEnabled(true);
  return true;
}

void ClientSocket::Load(PropertyReader& properties) {
  Component::Load(properties);
  if (auto host = properties.Text("host")) host_ = *host;
  if (auto port = properties.Int("port")) {
    if (*port < 0 || *port > 65535) properties.Fail("port", "must be 0 to 65535");
    port_ = static_cast<uint16_t>(*port);
  }
}

}  // namespace toolkit
