// The simulated fixture behind the platform: the service manager with its answers, the bridge
// driver that loads only from the right image and answers requests later when asked to, and the
// bench keys that describe switches and boards.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/DeviceIo.h"
#include "platform/ErrorCodes.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/PlxDriverIoControl.h"
#include "platform/ServiceControl.h"
#include "sim/StandInImages.h"
#include "tests/support/bench/BenchTest.h"

namespace {

using namespace platform;

// Checks the simulated services and bridge driver through the platform calls a program would use.
// The usual path is that UseBench describes the machine, the fixture writes a driver image and
// creates a service for it, StartService loads the driver, and the device can then be opened and
// sent IoControl requests. The order matters: an open before the start fails, and stopping the
// service takes the device away again. This bench text puts disks 1 and 2 on ports 1 and 2 of
// switch 1 and leaves port 0 empty.
const char* const kSwitchBench = R"([Disk1]
Kind=NvmeMiniport
PciLocation=7,0,0
[Disk2]
Kind=NvmeInbox
PciLocation=9,3,1
[PcieSwitch1]
Model=8618
Ports=-,1,2
)";

class FixtureSimTest : public test_support::BenchTest {
 protected:
  // Writes the bridge driver's image for the system (or another one) and names it in a service.
  ServiceHandle DriverService(bool rightImage = true) {
    std::string path = InFolder("Plx8748Drv.sys");
    std::vector<uint8_t> image = sim::StandInImage(sim::CarriedProgram::BridgeDriver, rightImage);
    // The image must be in place before a test starts the service, because StartService looks for
    // it at this path and fails with ERROR_FILE_NOT_FOUND once it is gone.
    EXPECT_TRUE(WriteFileBytes(path, image));
    manager_ = OpenSCManager(SC_MANAGER_ALL_ACCESS);
    return CreateService(manager_, kPlxServiceName, kPlxServiceName, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                         SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, path);
  }
  // Kept in the fixture so that a test can make further calls on the manager after DriverService
  // returns.
  ServiceHandle manager_;
};

TEST_F(FixtureSimTest, TheServiceManagerAnswersAsTheSystemDoes) {
  UseBench(kSwitchBench);
  ServiceHandle service = DriverService();
  ASSERT_TRUE(service.IsValid());
  // Service names compare without regard to case, so this lower-case spelling collides with the
  // service just created.
  EXPECT_FALSE(CreateService(manager_, "plx8748drv", "x", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                             SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "x")
                   .IsValid());
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);
  EXPECT_FALSE(OpenService(manager_, "NoSuchService", SERVICE_ALL_ACCESS).IsValid());
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);

  EXPECT_FALSE(DeviceHandle::Open(kPlxDeviceName).IsValid());
  EXPECT_TRUE(StartService(service));
  EXPECT_TRUE(DeviceHandle::Open(kPlxDeviceName).IsValid());
  EXPECT_FALSE(StartService(service));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
  ServiceStatus status{};
  EXPECT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);

  // The first call passes an empty buffer on purpose: it fails, but leaves the required size in
  // needed, which then sizes the buffer for the second call.
  uint32_t needed = 0;
  EXPECT_FALSE(QueryServiceConfig(service, {}, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<uint8_t> buffer(needed);
  ASSERT_TRUE(QueryServiceConfig(service, buffer, &needed));
  QueryServiceConfigRecord config;
  // The fixed record stands at the front of the buffer and its strings follow in the same buffer,
  // so the path is found by an offset from the buffer's start, not from the copied record.
  std::memcpy(&config, buffer.data(), sizeof config);
  EXPECT_EQ(config.dwStartType, SERVICE_DEMAND_START);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()) + config.binaryPathNameOffset),
            InFolder("Plx8748Drv.sys"));

  // Deleted while it runs, it is marked and goes when it stops.
  EXPECT_TRUE(DeleteService(service));
  EXPECT_FALSE(DeleteService(service));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  EXPECT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  EXPECT_FALSE(DeviceHandle::Open(kPlxDeviceName).IsValid());
  EXPECT_FALSE(Bench().ServiceTable().Find(kPlxServiceName));
  // The handle outlives the table entry, so a call through it reports that the service does not
  // exist, not that it is inactive.
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST_F(FixtureSimTest, OnlyTheRightImageLoadsAndOnlyAnAdministratorOpensTheManager) {
  UseBench("[Machine]\nWow64=1\n");
  ServiceHandle service = DriverService(false);  // the 32-bit build on a 64-bit system
  EXPECT_FALSE(StartService(service));
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  // The service entry stays while its image goes. The error changes from a bad format to a missing
  // file, which shows that the image is looked up again at each start.
  ASSERT_TRUE(DeleteFile(InFolder("Plx8748Drv.sys")));
  EXPECT_FALSE(StartService(service));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(Bench().BridgeDriverLoaded());
  // The service exists but did not start, so stopping it gives ERROR_SERVICE_NOT_ACTIVE.
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);

  UseBench("[Machine]\nAdministrator=0\n");
  EXPECT_FALSE(OpenSCManager(SC_MANAGER_ALL_ACCESS).IsValid());
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FixtureSimTest, TheSwitchRecordsShowTheDrivesBehindThePorts) {
  UseBench(kSwitchBench);
  ASSERT_TRUE(StartService(DriverService()));
  DeviceHandle device = DeviceHandle::Open("\\\\.\\Plx8748Dev");
  ASSERT_TRUE(device.IsValid());
  BridgeSwitchInfo records[kBridgeSwitchRecords] = {};
  // A length of 1799 bytes is refused outright, while the size of the whole record array is
  // accepted.
  EXPECT_FALSE(device.IoControl(IOCTL_PLX_READ_TESTER_INFO, nullptr, 0, records, 1799));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(device.IoControl(IOCTL_PLX_READ_TESTER_INFO, nullptr, 0, records, sizeof records));
  EXPECT_EQ(records[0].pciId, 0u);
  EXPECT_EQ(records[1].pciId, kPex8618PciId);
  // Bit n stands for port n: ports 1 and 2 give 0x2 + 0x4 = 0x6, and the dash at port 0 leaves bit
  // 0 clear.
  EXPECT_EQ(records[1].populatedSlotMask, 0x6u);
  EXPECT_EQ(records[1].linkedSlotMask, 0x6u);
  EXPECT_EQ(records[1].ports[1].portId, 0x0700u);  // the miniport's controller id
  // The id packs the location as bus << 8 | device << 3 | function: 0x0900 + 0x18 + 1 = 0x0919.
  EXPECT_EQ(records[1].ports[2].portId, 0x0919u);  // bus 9, device 3, function 1

  // The read answers from the last query; the port status is taken fresh.
  Bench().SetDiskPowered(1, false);
  ASSERT_TRUE(device.IoControl(IOCTL_PLX_READ_TESTER_INFO, nullptr, 0, records, sizeof records));
  // Disk 1 is already off, yet the read repeats the older answer. After the query request below,
  // bit 1 drops out and 0x6 becomes 0x4, while the populated mask keeps both disks.
  EXPECT_EQ(records[1].linkedSlotMask, 0x6u);
  ASSERT_TRUE(device.IoControl(IOCTL_PLX_QUERY_TESTER_INFO, nullptr, 0, nullptr, 0));
  ASSERT_TRUE(device.IoControl(IOCTL_PLX_READ_TESTER_INFO, nullptr, 0, records, sizeof records));
  EXPECT_EQ(records[1].linkedSlotMask, 0x4u);
  EXPECT_EQ(records[1].populatedSlotMask, 0x6u);
  PlxPortStatus status{};
  ASSERT_TRUE(device.IoControl(IOCTL_PLX_PORT_STATUS, nullptr, 0, &status, sizeof status));
  EXPECT_EQ(status.slotMask[0], 0u);
  // slotMask is indexed by switch, and switch 1 still gives 0x6 with disk 1 off, so this mask
  // shows populated slots and not linked ones.
  EXPECT_EQ(status.slotMask[1], 0x6u);
  EXPECT_FALSE(device.IoControl(0x221820, nullptr, 0, nullptr, 0));
}

TEST_F(FixtureSimTest, ARequestSentWithoutWaitingCompletesLaterOrIsCancelled) {
  UseBench(std::string(kSwitchBench) + "[BridgeDriver]\nPendingMs=30000\n");
  ASSERT_TRUE(StartService(DriverService()));
  DeviceHandle device = DeviceHandle::Open(kPlxDeviceName);
  BridgeSwitchInfo records[kBridgeSwitchRecords] = {};
  Overlapped overlapped;
  uint32_t returned = 7;
  EXPECT_FALSE(device.IoControl(IOCTL_PLX_READ_TESTER_INFO, nullptr, 0, records, sizeof records, &returned, overlapped));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_EQ(overlapped.Status(), STATUS_PENDING);
  EXPECT_EQ(records[1].pciId, 0u);  // written at completion
  EXPECT_FALSE(device.IoControl(IOCTL_PLX_UPDATE_PCI, nullptr, 0, nullptr, 0, nullptr, overlapped));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);  // the record is busy
  // The sleep is as long as PendingMs, so the request is due by its end.
  Sleep(30000);
  EXPECT_EQ(overlapped.Status(), STATUS_SUCCESS);
  EXPECT_EQ(overlapped.BytesReturned(), sizeof records);
  EXPECT_EQ(records[1].pciId, kPex8618PciId);

  // The records are cleared so that data written by the cancelled request would show up in the
  // last check.
  std::memset(records, 0, sizeof records);
  EXPECT_FALSE(device.IoControl(IOCTL_PLX_READ_TESTER_INFO, nullptr, 0, records, sizeof records, nullptr, overlapped));
  overlapped.Cancel();
  EXPECT_EQ(overlapped.Status(), STATUS_CANCELLED);
  Sleep(30000);
  EXPECT_EQ(overlapped.Status(), STATUS_CANCELLED);
  EXPECT_EQ(records[1].pciId, 0u);

  // A device that goes before the request completes fails it.
  EXPECT_FALSE(device.IoControl(IOCTL_PLX_UPDATE_PCI, nullptr, 0, nullptr, 0, nullptr, overlapped));
  ServiceStatus stopped{};
  // The request is still pending when the service stops, so its due time arrives with no driver to
  // serve it.
  Bench().ServiceTable().Control(kPlxServiceName, SERVICE_CONTROL_STOP, stopped);
  Sleep(30000);
  EXPECT_EQ(overlapped.Status(), STATUS_UNSUCCESSFUL);
}

TEST_F(FixtureSimTest, ABenchWithBadFixtureKeysIsRefused) {
  // Each text is refused as a whole by an exception; the second, for example, has a port entry
  // that is not a number, and the third gives slots to a SATA disk.
  const char* const benches[] = {
      "[PcieSwitch3]\nModel=8748\n",
      "[PcieSwitch0]\nPorts=1,x\n",
      "[Disk1]\nKind=Sata\nSlots=2\n",
      "[Disk1]\nKind=PowerBoard\nSlots=2,3\n",
      "[Disk1]\nKind=TestAdapter\nSlots=1,2,3,4,5,6,7,8,9,10\n",
      "[PcieSwitch0]\nPorts=1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n",
  };
  for (const char* bench : benches) EXPECT_THROW(UseBench(bench), sim::BenchError) << bench;
}

}  // namespace
