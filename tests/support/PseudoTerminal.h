#pragma once
// A pseudo-terminal pair standing in for the far end of a serial line: the station opens the
// terminal side by its name as a serial device, the test talks through the other side.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <termios.h>

namespace test_support {

class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The terminal side's device name ("/dev/pts/4").
  const std::string& DeviceName() const { return deviceName_; }
  // The line settings the terminal side holds.
  termios Settings() const;

  // Sends bytes towards the station; returns once they can be read there, unless a reader
  // is already waiting for them.
  void Send(std::string_view bytes, bool waitUntilReadable = true);
  // Returns once the station has read every byte sent, or after two seconds of real time.
  void WaitUntilTaken();
  // Takes what the station wrote: waits up to the real time given for the first byte, then takes
  // everything that has arrived until nothing more comes for a short while.
  std::string Receive(int firstByteWaitMs = 2000);
  // Closes the far end, as when the line's other side goes away.
  void HangUp();

 private:
  int controller_ = -1;  // the far end
  int terminal_ = -1;    // held open so the terminal side stays configured between opens
  std::string deviceName_;
};

}  // namespace test_support
