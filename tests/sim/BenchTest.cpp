// Bench descriptions: the machine they build and the errors they report.

#include "tests/support/bench/BenchTest.h"

#include <gtest/gtest.h>

#include "platform/DeviceIo.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace {

class BenchDescriptionTest : public test_support::BenchTest {};

TEST_F(BenchDescriptionTest, BuildsTheNamespaceWithDriveLettersAndPorts) {
  UseBench(R"([Machine]
OsMajor=6
OsMinor=2
[Disk0]
Kind=SystemDisk
[Disk1]
Kind=UsbStick
Volumes=F,G
[Disk3]
Kind=NvmeMiniport
Port=5
)");
  EXPECT_EQ(platform::GetOsVersion().majorVersion, 6u);
  // Bit 0 stands for A, so C, F and G are bits 2, 5 and 6, together 100. C comes with the system
  // disk without being listed, and the NVMe disk adds no letter.
  EXPECT_EQ(platform::GetLogicalDrives(), (1u << 2) | (1u << 5) | (1u << 6));
  // Names are matched without regard to case, and a SCSI port opens by the number set with Port.
  for (const char* name : {"\\\\.\\PHYSICALDRIVE0", "\\\\.\\PhysicalDrive1", "\\\\.\\c:", "\\\\.\\g:", "\\\\.\\SCSI5:",
                           "\\\\.\\Scsi0:", "\\\\.\\PHYSICALDRIVE3"}) {
    EXPECT_TRUE(platform::DeviceHandle::Open(name).IsValid()) << name;
  }
  // Disk numbers are those of the sections; the gap between 1 and 3 is not closed up.
  platform::DeviceHandle missing = platform::DeviceHandle::Open("\\\\.\\PHYSICALDRIVE2");
  EXPECT_FALSE(missing.IsValid());
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(missing.IoControl(0x2D1400, nullptr, 0, nullptr, 0));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_HANDLE);

  // Several handles to one device; each counts until it is closed.
  platform::DeviceHandle first = platform::DeviceHandle::Open("\\\\.\\PHYSICALDRIVE0");
  // The other spelling reaches the same device and raises the same count.
  platform::DeviceHandle second = platform::DeviceHandle::Open("\\\\.\\physicaldrive0");
  EXPECT_EQ(Bench().OpenHandles("\\\\.\\PHYSICALDRIVE0"), 2u);
  first.Close();
  EXPECT_EQ(Bench().OpenHandles("\\\\.\\PHYSICALDRIVE0"), 1u);
}

TEST_F(BenchDescriptionTest, ReportsWhatItCannotRead) {
  // The last three go past a limit: 17 die grades, a grade of 256 where a byte ends at 255, and a
  // time of 2^32, one more than 32 bits hold.
  for (const char* description :
       {"[Disk0]\nKind=Floppy\n", "[Disk0]\nKind=Sata\nCapacity=lots\n", "[Fault1]\nOn=usb:3\nFail=timeout\n",
        "[Fault1]\nOn=scsi:0x12\nFail=explode\n", "[Fault1]\nOn=scsi\nFail=check:5,0x24\n",
        "[Disk1]\nKind=NvmeMiniport\nDieGrades=1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n",
        "[Disk1]\nKind=NvmeMiniport\nDieGrades=256\n", "[Disk1]\nKind=NvmeMiniport\nProgramTimes=0x100000000\n"}) {
    EXPECT_THROW(UseBench(description), sim::BenchError) << description;
  }
  // A file that cannot be found raises the same exception as a faulty description, so callers need
  // to catch only one type.
  EXPECT_THROW(sim::LoadBench(InFolder("missing.ini")), sim::BenchError);
}

TEST_F(BenchDescriptionTest, WithoutABackendNoDeviceExists) {
  platform::InstallDeviceBackend(nullptr);
  // Without a backend a device open fails like that of an unknown name, so callers see an ordinary
  // missing device.
  EXPECT_FALSE(platform::DeviceHandle::Open("\\\\.\\PHYSICALDRIVE0").IsValid());
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(platform::GetLogicalDrives(), 0u);
}

}  // namespace
