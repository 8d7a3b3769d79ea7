// The station's drive scan: twelve controller objects at most, a repeated controller id takes
// no object, and a rescan starts from detached objects and a reset list; a port's drive held
// apart from the scans keeps reaching its own drive until it is revoked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/DriveScan.h"
#include "device/HeldPortDrive.h"
#include "tests/support/bench/BenchTest.h"

namespace {

std::string MiniportDrives(int count) {
  std::string bench = "[Disk0]\nKind=SystemDisk\n";
  for (int n = 1; n <= count; ++n) {
    bench += "[Disk" + std::to_string(n) + "]\nKind=NvmeMiniport\nSerial=QVX" + std::to_string(n) + "\n";
  }
  return bench;
}

class DriveScanTest : public test_support::BenchTest {
 protected:
  void SetUp() override { UsbBridgeMode = 0; }
  static int Detected() {
    int count = 0;
    for (QV5813RN& controller : ControllerObjects) count += controller.IsDetected();
    return count;
  }
};

TEST_F(DriveScanTest, NoMoreThanTwelveObjectsAreBound) {
  UseBench(MiniportDrives(14));
  EXPECT_EQ(ScanNvmeDevices(false), 12);
  EXPECT_EQ(AspiDeviceList.Count(), 14u);
  EXPECT_EQ(Detected(), 12);
  char name[50];
  ControllerObjects[11].GetDeviceName(name);
  EXPECT_EQ(std::string(name), "PHYSICALDRIVE12");
  EXPECT_EQ(UsbBridgeMode, 0);
}

TEST_F(DriveScanTest, ARepeatedControllerIdTakesNoObjectEvenAsTheLastDevice) {
  // Disks 2 and 3 are two namespaces of one controller (one PCI location).
  UseBench(R"([Disk1]
Kind=NvmeInbox
PciLocation=4,0,0
[Disk2]
Kind=NvmeInbox
PciLocation=6,0,0
[Disk3]
Kind=NvmeInbox
PciLocation=6,0,0
)");
  EXPECT_EQ(ScanNvmeDevices(true), 2);
  EXPECT_EQ(AspiDeviceList.Count(), 3u);
  EXPECT_EQ(Detected(), 2);
  EXPECT_FALSE(ControllerObjects[2].IsDetected());
  EXPECT_EQ(ControllerObjects[1].GetControllerId(), 0x0600u);

  // Without the system driver the same drives are not found at all.
  EXPECT_EQ(ScanNvmeDevices(false), 0);
  EXPECT_EQ(Detected(), 0);
}

TEST_F(DriveScanTest, ARescanDetachesTheObjectsAndFollowsTheDrives) {
  UseBench(MiniportDrives(3) + "[Disk4]\nKind=UsbNvmeBridge\n");
  EXPECT_EQ(ScanNvmeDevices(false), 4);
  EXPECT_EQ(UsbBridgeMode, 1);
  EXPECT_EQ(ControllerObjects[0].BoundDevice()->GetTimeout(), kBoundDriveTimeoutSeconds);

  Bench().SetDiskPresent(2, false);
  Bench().SetDiskPresent(4, false);
  EXPECT_EQ(ScanNvmeDevices(false), 2);
  EXPECT_EQ(Detected(), 2);
  char name[50];
  ControllerObjects[1].GetDeviceName(name);
  EXPECT_EQ(std::string(name), "PHYSICALDRIVE3");
  EXPECT_EQ(UsbBridgeMode, 1);  // stays once set
  for (uint32_t i = AspiDeviceList.Count(); i < 4; ++i) EXPECT_EQ(AspiDeviceList.Device(i)->GetFlags(), 0u);
}

// Disk 2 goes: the rescan binds disk 3 to the object of port 1 and leaves the object of port 2
// unbound, while the hold of port 2 still reaches disk 3, by its own device, until it is revoked.
TEST_F(DriveScanTest, AHeldDriveKeepsItsDriveWhateverARescanBindsToItsPort) {
  UseBench(MiniportDrives(3));
  ASSERT_EQ(ScanNvmeDevices(false), 3);
  PortMapEntry entry;
  entry.Controller = &ControllerObjects[2];
  entry.DiskNumber = 3;
  HeldPortDrive held(entry);
  QV5813RN& controller = *held.Entry().Controller;
  EXPECT_NE(&controller, &ControllerObjects[2]);
  EXPECT_EQ(held.Entry().DiskNumber, 3u);

  Bench().SetDiskPresent(2, false);
  ASSERT_EQ(ScanNvmeDevices(false), 2);
  ASSERT_FALSE(ControllerObjects[2].IsDetected());
  EXPECT_TRUE(controller.IsDetected());
  char name[50];
  controller.GetDeviceName(name);
  EXPECT_EQ(std::string(name), "PHYSICALDRIVE3");
  std::vector<uint8_t> identify(kNvmeIdentifyLength);
  ASSERT_TRUE(controller.ReadIdentify(identify.data(), 0, true));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&identify[4]), 4), "QVX3");

  held.Revoke();
  Bench().Log().Clear();
  EXPECT_FALSE(controller.ReadIdentify(identify.data(), 0, true));
  EXPECT_EQ(Bench().Log().Size(), 0u) << "a revoked hold reaches no device";
  EXPECT_TRUE(ControllerObjects[1].ReadIdentify(identify.data(), 0, true)) << "the station's own objects go on";
}

}  // namespace
