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

// The line computer's pseudo-terminal, made before the station's window and gone after it: the
// bench's end lets the window run on until a run has ended, and a station whose port's device
// has gone opens the name again every second. The system gives a freed pseudo-terminal's number
// to the next one opened, in any process: the station would take another test's line computer.
class LineComputerLine {
 protected:
  std::unique_ptr<PseudoTerminal> lineComputer_ = std::make_unique<PseudoTerminal>();
};

class SerialLinkBench : private LineComputerLine, public LineComputerBench {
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

  // A new pseudo-terminal behind COM3's name, as when the adapter is plugged in again. The name
  // moves to it before the old one goes, so it never names a freed number.
  PseudoTerminal& ReplaceLineComputer() {
    auto replacement = std::make_unique<PseudoTerminal>();
    const std::string name = InFolder("COM3");
    std::filesystem::create_symlink(replacement->DeviceName(), name + ".new");
    std::filesystem::rename(name + ".new", name);
    lineComputer_ = std::move(replacement);
    return *lineComputer_;
  }

  // What the station writes back, while its window takes the line computer's texts: the first
  // bytes, and what else begins within `moreMs` of real time after them. A station whose COM3
  // is not open (another program holds the device) wrote none of it: what came is another
  // program's, so the reply fails the test.
  std::string Reply(int moreMs = 50) {
    std::string reply;
    EXPECT_TRUE(RunUntil([&] {
      reply += LineComputer().Receive(0);
      return !reply.empty();
    })) << "no reply";
    reply += LineComputer().Receive(moreMs);
    EXPECT_TRUE(MainForm != nullptr && MainForm->serialLink.PortOpen()) << "the station's COM3 is not open";
    return reply;
  }
  std::string Ask(const std::string& command, int moreMs = 50) {
    LineComputer().Send(command, false);
    return Reply(moreMs);
  }
};

}  // namespace test_support
