#pragma once
// A TCP client connection over a non-blocking socket, to an IPv4 address given as text
// ("192.168.0.10"). Connecting returns at once; the caller learns the outcome when the socket
// becomes writable (Descriptor() for its readiness notifier) and calls FinishConnect. Sends and
// receives never wait. A failed call gives false with the reason in GetLastError().

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class TcpClient {
 public:
  TcpClient() = default;
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Starts connecting (an open connection is closed first). False when the host is no IPv4
  // address in dotted decimal (ERROR_INVALID_PARAMETER) or the socket cannot be made or the
  // connection is refused at once; the client is then closed.
  bool Connect(std::string_view host, uint16_t port);
  // After the socket became writable: true when the connection stands; false (closed) when it
  // could not be made, with the reason.
  bool FinishConnect();
  bool Connecting() const { return fd_ >= 0 && connecting_; }
  bool Connected() const { return fd_ >= 0 && !connecting_; }

  // Bytes that a receive would take at once.
  size_t BytesWaiting() const;
  // Takes up to buffer.size() waiting bytes. received 0 with true: nothing waits; false with
  // ERROR_BROKEN_PIPE: the peer closed the connection.
  bool Receive(std::span<uint8_t> buffer, size_t& received);
  // For a socket that is ready to read with no bytes waiting: closed is true when the peer
  // closed the connection. False with the reason when the connection failed (reset).
  bool CheckPeerClosed(bool& closed) const;
  // Sends what the socket takes at once; sent may be less than asked.
  bool Send(std::span<const uint8_t> bytes, size_t& sent);

  // The socket for a readiness notifier; -1 when closed.
  int Descriptor() const { return fd_; }
  void Close();

  // The address text "%d.%d.%d.%d" as the station builds it; no range check, so an octet
  // above 255 makes a host that Connect refuses.
  static std::string HostText(int high, int mid1, int mid2, int low);

 private:
  int fd_ = -1;
  bool connecting_ = false;
};

}  // namespace platform
