// The small rules and system queries of the drive scan: location texts, the tester-hub rule,
// a disk parent's location and USB ids, counting NVMe disks and controllers, waiting for the
// controllers to go, the system version and the re-enumeration.

#include <gtest/gtest.h>

#include <string>

#include "device/AspiLib.h"
#include "device/DeviceEnumeration.h"
#include "device/SystemQueries.h"
#include "platform/Clock.h"
#include "tests/support/bench/BenchTest.h"

namespace {

// The code is bus << 16 | device << 3 | function. Bus 5, device 28, function 2 gives 0x050000 +
// 0xE0 + 2 = 0x0500E2. Parts missing from the text count as 0.
TEST(ParseLocationCodeTest, ReadsBusDeviceAndTheFirstDigitOfTheFunction) {
  struct Case {
    const char* text;
    uint32_t code;
  } cases[] = {
      {"PCI bus 3, device 0, function 0", 0x030000},
      {"PCI bus 5, device 28, function 2", 0x0500E2},
      {"PCI bus 255, device 31, function 7", 0xFF00FF},
      {"PCI bus 256, device 32, function 7", 0x000007},  // bus and device cut to their bits
      {"PCI bus 1, device 2, function 9", 0x010010},     // a function above 7 is 0
      {"PCI bus 1, device 2, function 12", 0x010011},    // only its first digit counts
      {"PCI bus 7", 0x070000},
      {"PCI", 0},
      {"Port_#0001.Hub_#0004", 0},
      {"pci bus 3, device 0, function 0", 0},  // the prefix is compared as it stands
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLocationCode(c.text), c.code) << c.text;
}

// The near misses mark which product bits count: 0x061F passes but 0x0620 and 0x1610 do not, while
// for 0x2109 the top digit is free, as 0x0817 and 0xF817 both pass. The last row swaps vendor and
// product.
TEST(TesterHubTest, KnowsTheThreeHubFamiliesByTheirProductBits) {
  struct Case {
    uint16_t vid, pid;
    bool tester;
  } cases[] = {
      {0x05E3, 0x0610, true},  {0x05E3, 0x0618, true},  {0x05E3, 0x061F, true},  {0x05E3, 0x0620, false},
      {0x05E3, 0x1610, false}, {0x2109, 0x0817, true},  {0x2109, 0x2817, true},  {0x2109, 0xF817, true},
      {0x2109, 0x0818, false}, {0x174C, 0x2074, true},  {0x174C, 0x3074, true},  {0x174C, 0x0075, false},
      {0x1E00, 0x0101, false}, {0x0610, 0x05E3, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTesterHub(c.vid, c.pid), c.tester) << std::hex << c.vid << ":" << c.pid;
}

class SystemQueryTest : public test_support::BenchTest {
 protected:
  // The disk interfaces' devices, in the system's order.
  static platform::DeviceInfoData DiskDevice(uint32_t index) {
    platform::DeviceInfoSet set = platform::DeviceInfoSet::GetClassDevs(
        platform::GUID_DEVINTERFACE_DISK, "", platform::DIGCF_PRESENT | platform::DIGCF_DEVICEINTERFACE);
    platform::DeviceInfoData device;
    EXPECT_TRUE(set.EnumDeviceInfo(index, device));
    // The bench that uses this helper starts at Disk1, so interface index 0 must be disk 1.
    EXPECT_EQ(GetInterfaceDiskNumber(set, index), static_cast<int>(index) + 1);
    return device;
  }
};

TEST_F(SystemQueryTest, ParentLocationsAndUsbIdsOfTheDisks) {
  UseBench(R"([UsbHub1]
Vid=0x05E3
Pid=0x0610
[Disk1]
Kind=NvmeInbox
PciLocation=5,28,2
[Disk2]
Kind=UsbNvmeBridge
UsbAt=Hub1.3
[Disk3]
Kind=NvmeMiniport
ParentLocation=-
[Disk4]
Kind=NvmeMiniport
ParentLocation=Internal slot 4
)");
  struct Case {
    uint32_t code;
    const char *vid, *pid;
    uint32_t port, hub;
  } cases[] = {{0x0500E2, "", "", 0, 0}, {0, "1E7B", "5810", 3, 2}, {kNoLocationCode, "", "", 0, 0}, {0, "", "", 0, 0}};
  // Row i belongs to disk i + 1. Disk 2 sits on USB and has ids but location 0; disk 3 has no
  // location text and gives kNoLocationCode; disk 4 has a text that is no PCI location and gives
  // 0.
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    platform::DeviceInfoData device = DiskDevice(i);
    // Starts at 1 so that an expected 0 must really have been written; the "X" and "Y" below do
    // the same for the ids.
    uint32_t code = 1;
    GetParentLocationCode(device, &code);
    char vid[8] = "X", pid[8] = "Y";
    uint32_t port = 0, hub = 0;
    GetUsbParentIds(device, vid, pid, &port, &hub);
    EXPECT_EQ(code, cases[i].code) << i;
    EXPECT_EQ(std::string(vid), cases[i].vid) << i;
    EXPECT_EQ(std::string(pid), cases[i].pid) << i;
    EXPECT_EQ(port, cases[i].port) << i;
    EXPECT_EQ(hub, cases[i].hub) << i;
  }
  EXPECT_TRUE(EnablePrivilege("SeLoadDriverPrivilege"));
}

TEST_F(SystemQueryTest, CountsNvmeDisksAndControllersAndRescansAfterPowerComesBack) {
  UseBench(R"([Machine]
OsMajor=6
[Disk0]
Kind=SystemDisk
[Disk1]
Kind=NvmeInbox
[Disk2]
Kind=NvmeMiniport
[Disk3]
Kind=NvmeMiniport
PciLocation=3,0,0
[Disk4]
Kind=UsbNvmeBridge
)");
  EXPECT_EQ(CountNvmeDisks(), 3);              // disks 1, 2 and 3
  EXPECT_EQ(CountNvmExpressControllers(), 2);  // disks 2 and 3 share bus 3
  EXPECT_FALSE(IsWindows10());
  Bench().SetDiskPowered(1, false);
  // Only bus 3 is left, which disks 2 and 3 share and which counts once.
  EXPECT_EQ(CountNvmExpressControllers(), 1);
  Bench().SetDiskPowered(1, true);
  // Restored power alone does not bring the controller back into the count; it returns after
  // RescanDevices.
  EXPECT_EQ(CountNvmExpressControllers(), 1);
  EXPECT_TRUE(RescanDevices());
  EXPECT_EQ(CountNvmExpressControllers(), 2);
  EXPECT_EQ(CountNvmeDisks(), 3);

  sim::FaultRule rule;
  rule.device = "PCI";
  rule.layer = sim::Layer::DeviceTree;
  Bench().Faults().Add(rule);
  // A failed walk of the device tree gives 0, the same answer as a system without controllers.
  EXPECT_EQ(CountNvmExpressControllers(), 0);
}

// The number of polls without success is the timeout divided by 20, rounded up: 30 and 40 ms give
// 2, 41 ms gives 3. A timeout of 0 or less returns false without looking, and a count already low
// enough returns true on the first poll.
TEST_F(SystemQueryTest, WaitNvmeControllerCountPollsEvery20MsUntilFewEnoughAreLeft) {
  struct Case {
    int present, maxCount, timeoutMs;
    bool result;
    size_t polls;
  } cases[] = {
      {2, 1, 0, false, 0},  {2, 1, -20, false, 0}, {2, 1, 30, false, 2}, {2, 1, 40, false, 2},
      {2, 1, 41, false, 3}, {2, 1, 1, false, 1},   {2, 2, 30, true, 1},  {2, 5, 20, true, 1},
      {0, 0, 20, true, 1},
  };
  for (const Case& c : cases) {
    std::string bench;
    for (int n = 0; n < c.present; ++n) bench += "[Disk" + std::to_string(n) + "]\nKind=NvmeMiniport\n";
    UseBench(bench);
    EXPECT_EQ(WaitNvmeControllerCount(c.maxCount, c.timeoutMs), c.result) << c.timeoutMs;
    EXPECT_EQ(Log().Entries(sim::Layer::DeviceTree).size(), c.polls) << c.timeoutMs;
  }
  // A controller that goes during the wait ends it early.
  UseBench("[Disk0]\nKind=NvmeMiniport\n[Disk1]\nKind=NvmeMiniport\n");
  uint32_t start = platform::GetTickCount();
  Bench().ScheduleDiskPowered(1, false, 100);
  EXPECT_TRUE(WaitNvmeControllerCount(1, 5000));
  EXPECT_GE(platform::GetTickCount() - start, 100u);
  // Waiting the full 5000 ms would take 5000 / 20 = 250 polls, so fewer show that the wait ended
  // early.
  EXPECT_LT(Log().Entries(sim::Layer::DeviceTree).size(), 250u);
}

}  // namespace
