#pragma once
// The fixture of the station's scan tests: a fresh program folder (also the system folder) on a
// simulated bench, the station options cleared, and the port map, the masks, the controller
// objects and the device list left as a program start finds them, before and after the test.

#include <algorithm>
#include <string>

#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/PortMap.h"
#include "engine/RunState.h"
#include "station/PortMapping.h"
#include "station/StationScan.h"
#include "sim/Machine.h"
#include "sim/NvmeDrive.h"
#include "tests/support/bench/FixtureBenches.h"

namespace station_test {

// The serial number of the drive on a UI port, without its padding; empty without a drive.
inline std::string SerialOfPort(int port) {
  if (!PortHasDrive(PortMap[port])) return "";
  char serial[21] = {};
  PortMap[port].Controller->GetSerialNumber(serial, 20);
  std::string text = serial;
  return text.erase(text.find_last_not_of(' ') + 1);
}

// The serial number that a run programmed into the disk's drive, without its padding; empty when
// none did.
inline std::string ProgrammedSerialOfDisk(sim::Machine& bench, uint32_t disk) {
  const sim::NvmeDrive* drive = bench.NvmeDriveOfDisk(disk);
  if (drive == nullptr || !drive->Programmed()) return "";
  std::string serial = drive->Programmed()->serial;
  return serial.erase(serial.find_last_not_of(' ') + 1);
}

class StationBenchTest : public test_support::FixtureTest {
 protected:
  StationBenchTest() {
    AppDir = Folder();
    SystemIniSetting = __SYSTEM_INI{};
    ResetPortState();
  }
  ~StationBenchTest() override {
    ResetPortState();
    SystemIniSetting = __SYSTEM_INI{};
    AppDir.clear();
  }

  // Installs the bench; with `attachFixture` the fixture boards and the bridge driver are set up
  // as at the main window's first show.
  void UseStation(const std::string& bench, bool attachFixture) {
    UseFixture(bench);
    if (attachFixture) InitTesterBoards();
  }

 private:
  static void ResetPortState() {
    std::fill(std::begin(PortMap), std::end(PortMap), PortMapEntry{});
    SelectedPortMask = CurrentPortMask = ScannedPortMask = RunningPortMask = 0;
    for (QV5813RN& controller : ControllerObjects) controller.Detach();
    AspiDeviceList.ResetAll();
    UsbBridgeMode = 0;
    FixPortDone = 0;
    OneSlotTesterPresent = 0;
  }
};

// Drives behind the maker's USB-NVMe bridge, one per entry of `hubPorts`, in disk order, on the
// ports of one four-port tester hub.
inline std::string UsbTesterHubDrives(std::initializer_list<int> hubPorts) {
  std::string bench = "[UsbController0]\nPorts=2\n[UsbHub1]\nAt=HCD0.1\nVid=0x05E3\nPid=0x0618\nPorts=4\n";
  int disk = 1;
  for (int port : hubPorts) {
    bench += test_support::DiskSection(disk, "Kind=UsbNvmeBridge\nUsbAt=Hub1." + std::to_string(port) +
                                                 "\nSerial=BRG" + std::to_string(disk) + "\nBridgeInfo=0x11\n");
    ++disk;
  }
  return test_support::DiskSection(0, "Kind=SystemDisk\n") + bench;
}

}  // namespace station_test
