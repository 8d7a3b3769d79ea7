/*
 * Plays the server end of a TCP connection with plain blocking sockets, polling before each accept
 * and read so that those waits are bounded. The constructor listens at once, so a client can
 * connect before Accept is called; Accept then makes it the current client that Send, Receive and
 * ClientClosed work on. A descriptor of -1 means closed, and the methods test for it.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace test_support {

namespace {
constexpr int kQuietMs = 50;

// A connection ended by the peer also polls as ready, which lets Receive and ClientClosed notice
// it through recv.
bool Readable(int fd, int waitMs) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, waitMs) > 0;
}
}  // namespace

LoopbackServer::LoopbackServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("no socket for the loopback server");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port was left at 0, so bind picks a free one and getsockname reads it back into address.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    throw std::runtime_error("the loopback server cannot listen");
  }
  port_ = ntohs(address.sin_port);
}

LoopbackServer::~LoopbackServer() { Stop(); }

bool LoopbackServer::Accept(int waitMs) {
  // The former client goes first, so a wait that fails leaves no client at all.
  DropClient();
  if (listener_ < 0 || !Readable(listener_, waitMs)) return false;
  client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  return client_ >= 0;
}

void LoopbackServer::Send(std::string_view bytes) {
  while (client_ >= 0 && !bytes.empty()) {
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the test
    // process. send may take only part of the bytes, hence the loop.
    const ssize_t sent = ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) throw std::runtime_error("the loopback server cannot send");
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

std::string LoopbackServer::Receive(int firstByteWaitMs) {
  std::string received;
  if (client_ < 0) return received;
  int wait = firstByteWaitMs;
  while (Readable(client_, wait)) {
    char buffer[512];
    const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
    // Only the first wait is long. 700 bytes already waiting are read as 512 and 188, and the call
    // returns after 50 ms of silence.
    wait = kQuietMs;
  }
  return received;
}

bool LoopbackServer::ClientClosed(int waitMs) {
  if (client_ < 0) return false;
  while (Readable(client_, waitMs)) {
    char buffer[512];
    // 0 is an orderly end and a negative result a broken connection; both count as closed. Data
    // that arrives is discarded and starts the wait anew.
    if (::recv(client_, buffer, sizeof buffer, 0) <= 0) return true;
  }
  return false;
}

void LoopbackServer::DropClient() {
  if (client_ >= 0) ::close(client_);
  // Resetting to -1 keeps a second call from closing a descriptor number that may since belong to
  // something else.
  client_ = -1;
}

void LoopbackServer::Stop() {
  DropClient();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

}  // namespace test_support
