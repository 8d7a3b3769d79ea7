/*
 * Drives one IPv4 stream socket whose state lives in fd_ and connecting_. Connect opens it and may
 * leave the connection pending; FinishConnect then settles it, and Send refuses until that has
 * happened. A transfer that would block or is interrupted returns true with a count of 0, so the
 * caller tries again. Receive and Send leave the socket open when they fail, so closing it then is
 * up to the caller.
 */
#include "platform/TcpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ErrorCodes.h"
#include "platform/Format.h"
#include "platform/LastError.h"

namespace platform {

TcpClient::~TcpClient() { Close(); }

std::string TcpClient::HostText(int high, int mid1, int mid2, int low) {
  return Format("%d.%d.%d.%d", high, mid1, mid2, low);
}

bool TcpClient::Connect(std::string_view host, uint16_t port) {
  Close();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // inet_pton needs a terminated string, which a string_view need not be, hence the copy.
  if (inet_pton(AF_INET, std::string(host).c_str(), &address.sin_addr) != 1) {
    return FailWith(ERROR_INVALID_PARAMETER);
  }
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return FailWithErrno();
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    connecting_ = false;
    return true;
  }
  if (errno == EINPROGRESS) {
    connecting_ = true;
    return true;
  }
  // The reason is saved before Close, whose system call may overwrite errno.
  SetLastErrorFromErrno();
  const uint32_t reason = GetLastError();
  Close();
  return FailWith(reason);
}

bool TcpClient::FinishConnect() {
  if (fd_ < 0) return FailWith(ERROR_INVALID_HANDLE);
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR yields the result of the pending connect and clears it. It also reads 0 while the
  // attempt is still running, so calling this before the socket is writable would mark it
  // connected too early.
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error != 0) {
    Close();
    errno = error;
    return FailWithErrno();
  }
  connecting_ = false;
  return true;
}

size_t TcpClient::BytesWaiting() const {
  int waiting = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
  return static_cast<size_t>(waiting);
}

bool TcpClient::Receive(std::span<uint8_t> buffer, size_t& received) {
  received = 0;
  if (fd_ < 0) return FailWith(ERROR_INVALID_HANDLE);
  // A zero-length recv can return 0, which below would be taken for the peer's close.
  if (buffer.empty()) return true;
  const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
  if (n > 0) {
    received = static_cast<size_t>(n);
    return true;
  }
  if (n == 0) return FailWith(ERROR_BROKEN_PIPE);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
  return FailWithErrno();
}

bool TcpClient::CheckPeerClosed(bool& closed) const {
  closed = false;
  if (fd_ < 0) return FailWith(ERROR_INVALID_HANDLE);
  uint8_t byte = 0;
  // MSG_PEEK leaves the byte queued for the next Receive.
  const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n == 0) closed = true;
  if (n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
  return FailWithErrno();
}

bool TcpClient::Send(std::span<const uint8_t> bytes, size_t& sent) {
  sent = 0;
  if (fd_ < 0 || connecting_) return FailWith(ERROR_INVALID_HANDLE);
  if (bytes.empty()) return true;
  // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
  // that could end the process.
  const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n >= 0) {
    sent = static_cast<size_t>(n);
    return true;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
  return FailWithErrno();
}

void TcpClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  // With -1 stored, a second Close does nothing, so it cannot close a descriptor number that has
  // since been reused.
  fd_ = -1;
  connecting_ = false;
}

}  // namespace platform
