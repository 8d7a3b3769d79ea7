#pragma once
// Benches of PCIe fixtures for the fixture tests, one per tester type: drives of the served
// controller on the maker's miniport behind the switch ports, the fixture boards (disks 20 to
// 22) that switch their slots, and a system disk and a USB stick beside them; and the program
// folder's sample bench of a USB-bridge station.
//
// The drives sit where the main window's port map looks for them: on the four-slot fixture
// board k's slots 0 to 3 behind switch k's ports 2, 3, 7 and 6; on the eight-slot fixture the
// board's slots 0 to 7 behind ports 0, 1, 2, 3, 7, 6, 5 and 4; on the twelve-port switch UI
// port i behind port i.

#include <optional>
#include <string>
#include <vector>

#include "device/TesterBoards.h"
#include "device/PlxDriver.h"
#include "platform/Files.h"
#include "tests/support/Golden.h"
#include "tests/support/bench/BenchTest.h"

namespace test_support {

inline std::string DiskSection(int number, const std::string& keys) {
  return "[Disk" + std::to_string(number) + "]\n" + keys;
}

// Drives first to last, each with the keys given.
inline std::string FixtureDrives(int first, int last, const std::string& keys = "") {
  std::string bench;
  for (int n = first; n <= last; ++n) {
    bench += DiskSection(n, "Kind=NvmeMiniport\nSerial=FIX" + std::to_string(n) + "\n" + keys);
  }
  return bench;
}

// The bench with its miniport drives on the system's own NVMe driver.
inline std::string OnInboxDriver(std::string bench) {
  for (size_t at = bench.find("NvmeMiniport"); at != std::string::npos; at = bench.find("NvmeMiniport", at)) {
    bench.replace(at, 12, "NvmeInbox");
  }
  return bench;
}

inline std::string FixtureBoard(int disk, const std::string& model, const std::string& slots) {
  return DiskSection(disk, "Kind=TestAdapter\nBoardModel=" + model + "\nSlots=" + slots + "\n");
}

inline std::string PcieSwitch(int number, const std::string& model, const std::string& ports) {
  return "[PcieSwitch" + std::to_string(number) + "]\nModel=" + model + "\nPorts=" + ports + "\n";
}

inline const std::string kOtherDisks = DiskSection(0, "Kind=SystemDisk\n") + DiskSection(13, "Kind=UsbStick\nVolumes=E\n");

// Three four-slot boards; board 2 holds only two drives (slots 0 and 2).
inline const std::string kFourSlotFixture = kOtherDisks + FixtureDrives(1, 10) + FixtureBoard(20, "QV447", "1,2,3,4") +
                                            FixtureBoard(21, "QV447", "5,6,7,8") + FixtureBoard(22, "QV447", "9,-,10") +
                                            PcieSwitch(0, "8748", "-,-,1,2,-,-,4,3") +
                                            PcieSwitch(1, "8748", "-,-,5,6,-,-,8,7") + PcieSwitch(2, "8748", "-,-,9,-,-,-,-,10");

// One eight-slot board.
inline const std::string kEightSlotFixture = kOtherDisks + FixtureDrives(1, 8) + FixtureBoard(20, "QV446", "1,2,3,4,5,6,7,8") +
                                             PcieSwitch(0, "8748", "1,2,3,4,8,7,6,5");

// A twelve-port switch; three four-slot boards switch its slots. Its drives have the keys given.
inline std::string TwelvePortFixture(const std::string& driveKeys) {
  return kOtherDisks + FixtureDrives(1, 12, driveKeys) + FixtureBoard(20, "QV447", "1,2,3,4") +
         FixtureBoard(21, "QV447", "5,6,7,8") + FixtureBoard(22, "QV447", "9,10,11,12") +
         PcieSwitch(0, "8618", "1,2,3,4,5,6,7,8,9,10,11,12");
}
inline const std::string kTwelvePortFixture = TwelvePortFixture("");
// The twelve-port switch in small: two drives on one board, beside the system disk.
inline const std::string kTwoDriveFixture =
    DiskSection(0, "Kind=SystemDisk\n") + FixtureDrives(1, 2) + FixtureBoard(20, "QV447", "1,2") + PcieSwitch(0, "8618", "1,2");

// A station without a PCIe fixture.
inline const std::string kNoFixture = kOtherDisks + FixtureDrives(1, 2);

// The program folder's sample bench of twelve drives behind USB bridges, with the sections given
// after it (faults).
inline std::string SampleUsbBridgeBench(const std::string& sections = "") {
  const std::optional<std::string> bench =
      platform::ReadTextFile(TestSourceFolder() + "../programfolder/files/Bench-UsbBridge.ini");
  return bench.value_or("") + sections;
}

// A fixture test: the board table and the bridge driver start from nothing, as at the main
// window's first show, and are released again at the end.
class FixtureTest : public BenchTest {
 protected:
  sim::Machine& UseFixture(const std::string& bench) {
    sim::Machine& machine = UseBench(bench);
    ReleaseTesterBoards();
    return machine;
  }
  ~FixtureTest() override {
    if (platform::InstalledDeviceBackend()) ReleaseTesterBoards();
    ClosePlxDevice();
    std::fill(std::begin(BridgeSwitchInfos), std::end(BridgeSwitchInfos), platform::BridgeSwitchInfo{});
    for (Tester447A& board : TesterBoards) board = Tester447A{};
  }

  // The fixture-board CDBs sent to one board's disk, in order.
  std::vector<std::vector<uint8_t>> BoardCommands(int disk) {
    std::vector<std::vector<uint8_t>> commands;
    std::string name = "\\\\.\\PHYSICALDRIVE" + std::to_string(disk);
    for (const sim::LogEntry& entry : Log().Entries(sim::Layer::Scsi, 0xF0)) {
      if (entry.device == name) commands.push_back(entry.command);
    }
    return commands;
  }
};

}  // namespace test_support
