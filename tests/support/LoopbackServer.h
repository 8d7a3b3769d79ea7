#pragma once
// A line server on the loopback interface for the tests of the TCP link: it listens on a free
// port of 127.0.0.1, takes one client at a time, and talks to it in plain bytes. Waits are in
// real time and bounded, so a station that never connects or answers fails the test instead of
// hanging it.

#include <cstdint>
#include <string>
#include <string_view>

namespace test_support {

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t Port() const { return port_; }

  // Takes the next client within the wait; false when none came.
  bool Accept(int waitMs = 2000);
  bool HasClient() const { return client_ >= 0; }
  void Send(std::string_view bytes);
  // Waits up to the real time given for the first byte, then takes what follows until nothing
  // more comes for a short while; empty when nothing came.
  std::string Receive(int firstByteWaitMs = 2000);
  // Waits up to the real time given for the client to end its connection (what it still sent is
  // dropped); false when the connection stays open.
  bool ClientClosed(int waitMs = 2000);
  // Closes the client's connection, as a server that goes away does.
  void DropClient();
  // Stops listening too: a connect to the port is then refused.
  void Stop();

 private:
  int listener_ = -1;
  int client_ = -1;
  uint16_t port_ = 0;
};

}  // namespace test_support
