#include "tests/support/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>

namespace test_support {

PseudoTerminal::PseudoTerminal() {
  char name[256] = {};
  if (::openpty(&controller_, &terminal_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  deviceName_ = name;
  ::fcntl(controller_, F_SETFL, ::fcntl(controller_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
  HangUp();
  if (terminal_ >= 0) ::close(terminal_);
}

termios PseudoTerminal::Settings() const {
  termios settings{};
  ::tcgetattr(terminal_, &settings);
  return settings;
}

void PseudoTerminal::Send(std::string_view bytes, bool waitUntilReadable) {
  while (!bytes.empty()) {
    ssize_t count = ::write(controller_, bytes.data(), bytes.size());
    if (count <= 0) throw std::runtime_error("cannot send to the pseudo-terminal");
    bytes.remove_prefix(static_cast<size_t>(count));
  }
  // The terminal side gets the bytes a moment later; wait for them, so a station read with a
  // short time-out finds them.
  if (!waitUntilReadable) return;
  pollfd entry{terminal_, POLLIN, 0};
  ::poll(&entry, 1, 2000);
}

void PseudoTerminal::WaitUntilTaken() {
  // The terminal side held open here shares its input with the station's: readable as long as
  // the station has left bytes in it.
  for (int tries = 0; tries < 2000; ++tries) {
    pollfd entry{terminal_, POLLIN, 0};
    if (::poll(&entry, 1, 0) == 0) return;
    ::usleep(1000);
  }
}

std::string PseudoTerminal::Receive(int firstByteWaitMs) {
  std::string received;
  int wait = firstByteWaitMs;
  for (;;) {
    pollfd entry{controller_, POLLIN, 0};
    if (::poll(&entry, 1, wait) <= 0 || !(entry.revents & POLLIN)) return received;
    char buffer[4096];
    ssize_t count = ::read(controller_, buffer, sizeof buffer);
    if (count <= 0) return received;
    received.append(buffer, static_cast<size_t>(count));
    wait = 50;
  }
}

void PseudoTerminal::HangUp() {
  if (controller_ >= 0) ::close(controller_);
  controller_ = -1;
}

}  // namespace test_support
