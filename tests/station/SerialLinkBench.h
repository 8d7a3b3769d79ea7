#pragma once
// The fixture of the serial link's tests: an assembly-line station (KMBMPMode) that opens its
// link on COM3 with even parity at start-up, COM3 being a pseudo-terminal named through a link
// in the program folder, as a USB serial adapter's device is named, so that a test can put
// another device behind the name; the line computer at the pseudo-terminal's far end.

#include <filesystem>
#include <memory>
#include <string>

#include "config/SystemIni.h"
#include "platform/SerialPort.h"
#include "tests/station/LineComputerBench.h"
#include "tests/support/PseudoTerminal.h"

namespace test_support {

class SerialLinkBench : public LineComputerBench {
 protected:
  SerialLinkBench() {
    std::filesystem::create_symlink(lineComputer_->DeviceName(), InFolder("COM3"));
    platform::SetSerialPortMap("COM3=" + InFolder("COM3"));
    WriteSystemIniFlag(kSystemIniOption, "KMBMPMode", true);
    WriteSystemIniFlag(kSystemIniRs232, "EnableUART", true);
    WriteSystemIniInteger(kSystemIniRs232, "ComportIndex", 2);
    WriteSystemIniInteger(kSystemIniRs232, "RS232Parity", 2);
  }

  // The station's serial thread reads all the time: texts are sent without waiting until they
  // can be read, since it takes them at once.
  PseudoTerminal& LineComputer() { return *lineComputer_; }

  // A new pseudo-terminal behind COM3's name, as when the adapter is plugged in again.
  PseudoTerminal& ReplaceLineComputer() {
    lineComputer_ = std::make_unique<PseudoTerminal>();
    const std::string name = InFolder("COM3");
    std::filesystem::create_symlink(lineComputer_->DeviceName(), name + ".new");
    std::filesystem::rename(name + ".new", name);
    return *lineComputer_;
  }

  // What the station writes back, while its window takes the line computer's texts; after the
  // first bytes, what else begins within `moreMs` of real time.
  std::string Reply(int moreMs = 50) {
    std::string reply;
    RunUntil([&] {
      reply += LineComputer().Receive(0);
      return !reply.empty();
    });
    return reply + LineComputer().Receive(moreMs);
  }
  std::string Ask(const std::string& command, int moreMs = 50) {
    LineComputer().Send(command, false);
    return Reply(moreMs);
  }

 private:
  std::unique_ptr<PseudoTerminal> lineComputer_ = std::make_unique<PseudoTerminal>();
};

}  // namespace test_support
