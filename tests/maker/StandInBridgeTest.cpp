// The stand-ins reach drives behind the maker's USB-NVMe bridge through the bridge's disk: the
// pretest library opens them after the drives of the miniport, its entries work on them, and
// the command library names each by the USB location word that the station's own scan reads.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "device/DriveScan.h"
#include "platform/ByteOrder.h"
#include "tests/maker/StandInTest.h"

namespace maker_test {
namespace {

// A drive on the maker's miniport, then bridge drives on a tester hub, on a plain hub and on a
// root port.
constexpr char kBridgeBench[] =
    "[UsbController0]\nPorts=4\n"
    "[UsbHub1]\nAt=HCD0.2\nVid=0x05E3\nPid=0x0618\nPorts=4\n"
    "[UsbHub2]\nAt=HCD0.3\nPorts=7\n"
    "[Disk0]\nKind=SystemDisk\n"
    "[Disk1]\nKind=NvmeMiniport\n"
    "[Disk2]\nKind=UsbNvmeBridge\nUsbAt=Hub1.3\nSerial=BRG2\nBridgeInfo=0x45\n"
    "[Disk3]\nKind=UsbNvmeBridge\nUsbAt=Hub2.5\nSerial=BRG3\n"
    "[Disk4]\nKind=UsbNvmeBridge\nUsbAt=HCD0.4\nSerial=BRG4\nRunMode=1\n"
    "[Disk5]\nKind=UsbStick\nUsbAt=HCD0.1\n";

class StandInBridgeTest : public StandInTest {
 protected:
  ~StandInBridgeTest() override { UsbBridgeMode = 0; }
};

TEST_F(StandInBridgeTest, DrivesBehindTheBridgeAreReachedAndNamedByTheirUsbPlaces) {
  sim::Machine& bench = UseBench(kBridgeBench);
  ASSERT_EQ(OpenDrives(), 4);
  // The miniport's drive first, then the bridges' in disk order; each answers its run mode.
  for (int index = 0; index < 4; ++index) {
    uint8_t mode = 0xFF;
    EXPECT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(index), &mode, Status()), 1) << index;
    EXPECT_EQ(mode, index == 3 ? 1 : 2) << index;
  }
  std::vector<uint8_t> driveInfo(1024);
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestReadDriveInfo(Slot(1), driveInfo.data(), 2, Status()), 1);
  EXPECT_EQ(driveInfo[16], 0x0F);  // the channel map
  EXPECT_FALSE(bench.Log().Entries(sim::Layer::Scsi, 0x3B).empty()) << "through WRITE BUFFER";

  // The controller ids of the bridge drives are the location words that the station reads.
  ASSERT_EQ(ScanNvmeDevices(false), 4);
  std::set<uint32_t> station, library;
  for (int k = 0; k < 4; ++k) {
    if (ControllerObjects[k].GetDeviceFlags() & DEVICE_USB_NVME_BRIDGE) station.insert(ControllerObjects[k].GetControllerId());
  }
  for (uint32_t index = 1; index < 4; ++index) {
    uint8_t id[4] = {};
    ASSERT_EQ(DllEntryPoints.dll_NVMePassThruVendorIOCTL(index, id, sizeof id, 0xE0001C00), 0) << index;
    library.insert(platform::LoadLe32(id));
  }
  EXPECT_EQ(library, station);
  EXPECT_EQ(station.size(), 3u);
  EXPECT_EQ(DllEntryPoints.dll_SetDeviceTimeOutNVMe(1, 60), 1);

  // A drive that is switched off no longer answers.
  bench.SetDiskPowered(3, false);
  uint8_t mode = 0xFF;
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(2), &mode, Status()), 0);
  EXPECT_EQ(StatusBytes().first, kNotReached);
}

}  // namespace
}  // namespace maker_test
