// The stand-ins reach drives on the system's own NVMe driver through their disks: the pretest
// library opens them after the drives of the miniport, in the order of the station's own scan on
// that driver, its entries work on them, and the command library names each by the PCI location
// that the station's scan reads.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/DriveScan.h"
#include "tests/maker/StandInTest.h"

namespace maker_test {
namespace {

// Beside a drive on the maker's miniport, drives on the system driver: one without a volume,
// two with volumes whose letters run against their disk numbers, and another maker's drive.
constexpr char kInboxBench[] =
    "[Disk0]\nKind=SystemDisk\n"
    "[Disk1]\nKind=NvmeInbox\nSerial=INB1\n"
    "[Disk2]\nKind=NvmeInbox\nSerial=INB2\nVolumes=F\n"
    "[Disk3]\nKind=NvmeInbox\nSerial=INB3\nVolumes=E\nRunMode=1\n"
    "[Disk4]\nKind=NvmeInbox\nController=Other\nPciVendor=0x144D\n"
    "[Disk5]\nKind=NvmeMiniport\n";

// The controller id of a library index as the station's run start reads it.
uint32_t LibraryControllerId(uint32_t index) {
  uint8_t id[4] = {};
  EXPECT_EQ(DllEntryPoints.dll_NVMePassThruVendorIOCTL(index, id, sizeof id, 0xE0001C00), 0) << index;
  return id[0] | uint32_t{id[2]} << 8;
}

using StandInInboxDriverTest = StandInTest;

TEST_F(StandInInboxDriverTest, DrivesOnTheSystemDriverAreReachedInTheStationsScanOrder) {
  sim::Machine& bench = UseBench(kInboxBench);
  ASSERT_EQ(OpenDrives(), 4);
  // The miniport's drive first; then disks 3 and 2 by their letters E and F, then disk 1.
  for (int index = 0; index < 4; ++index) {
    uint8_t mode = 0xFF;
    EXPECT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(index), &mode, Status()), 1) << index;
    EXPECT_EQ(mode, index == 1 ? 1 : 2) << index;
  }
  ASSERT_EQ(ScanNvmeDevices(true), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(LibraryControllerId(static_cast<uint32_t>(k) + 1), ControllerObjects[k].GetControllerId()) << k;
  }

  // Identify through the driver's property query, sectors through the disk.
  std::vector<uint8_t> identify(4096);
  ASSERT_EQ(DllEntryPoints.dll_QvxNVMeIdentifyDevice(Slot(3), identify.data(), 8, 0, 1, Status()), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&identify[4]), 4), "INB1");
  std::vector<uint8_t> written(2 * 512, 0x5A), read(2 * 512);
  ASSERT_EQ(DllEntryPoints.dll_QvxNVMeWriteSector(Slot(3), written.data(), 100, 2, Status()), 1);
  ASSERT_EQ(DllEntryPoints.dll_QvxNVMeReadSector(Slot(3), read.data(), 100, 2, Status()), 1);
  EXPECT_EQ(read, written);
  // The system driver has no miniport to stop.
  EXPECT_EQ(DllEntryPoints.dll_QvxNVMeStopDevDriver(Slot(3), Status()), 1);

  // A drive that is switched off no longer answers.
  bench.SetDiskPowered(2, false);
  uint8_t mode = 0xFF;
  EXPECT_EQ(DllEntryPoints.dll_QvxPtestCheckRunMode(Slot(2), &mode, Status()), 0);
  EXPECT_EQ(StatusBytes().first, kNotReached);
}

}  // namespace
}  // namespace maker_test
