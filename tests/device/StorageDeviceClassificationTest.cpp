// Classification of every kind of device on the bench under the scan flags that matter: the
// flag word, name, path, capacity and identity strings, checked against the bench.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/StorageDevice.h"
#include "platform/Format.h"
#include "tests/device/DeviceBench.h"

namespace {

using device_test::Padded;

enum class Open { Disk, Letter, ScsiPort };

struct DeviceCase {
  const char* what;
  Open open;
  uint32_t number;  // disk number, SCSI port number; for a letter the disk it stands on
  char letter;
  uint32_t scanFlags;
  uint32_t flags;  // expected flag word; 0: not listed
  // What the bench holds for the device; empty identity texts: none is read.
  std::string serial = "", model = "", firmware = "";
  uint64_t capacity = 0;
};

void PrintTo(const DeviceCase& c, std::ostream* out) { *out << c.what; }

class StorageDeviceClassificationTest : public test_support::BenchTest,
                                        public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(StorageDeviceClassificationTest, GivesTheFlagWordNamePathCapacityAndIdentity) {
  const DeviceCase& c = GetParam();
  UseBench(device_test::kEveryKindBench);
  StorageDevice device;
  bool listed = false;
  std::string name, path;
  switch (c.open) {
    case Open::Disk:
      listed = device.OpenPhysicalDrive(c.number, c.scanFlags);
      name = platform::Format("PHYSICALDRIVE%u", c.number);
      path = "\\\\.\\" + name;
      break;
    case Open::Letter: {
      uint32_t disk = 99;
      listed = device.OpenDriveLetter(c.letter, c.scanFlags, &disk);
      EXPECT_EQ(disk, c.number);
      name = platform::Format("%c:", c.letter);
      path = "\\\\.\\" + name;
      break;
    }
    case Open::ScsiPort:
      listed = device.OpenScsiPort(c.number, c.scanFlags);
      name = platform::Format("SCSI %u:", c.number);
      break;
  }
  EXPECT_EQ(listed, c.flags != 0);
  EXPECT_EQ(device.GetFlags(), c.flags) << std::hex << device.GetFlags();
  EXPECT_FALSE(device.IsOpen());
  if (!listed) return;

  char shortName[50];
  device.GetName(shortName);
  EXPECT_STREQ(shortName, name.c_str());
  EXPECT_STREQ(device.GetPath(), path.c_str());
  EXPECT_EQ(device.GetDiskNumber(), c.number);
  EXPECT_EQ(device.GetCapacity(), c.capacity);
  // The identity texts as the device gives them, padded with spaces to their fields.
  auto expected = [](const std::string& text, size_t width) { return text.empty() ? text : Padded(text, width); };
  EXPECT_EQ(std::string(device.GetSerial()), expected(c.serial, 20));
  EXPECT_EQ(std::string(device.GetModel()), expected(c.model, 40));
  EXPECT_EQ(std::string(device.GetFirmware()), expected(c.firmware, 8));
  // Classification leaves no handle open, on the disk or anywhere else.
  for (const char* other : {"\\\\.\\PHYSICALDRIVE0", "\\\\.\\C:", "\\\\.\\E:", "\\\\.\\Scsi4:", "\\\\.\\Scsi11:"}) {
    EXPECT_EQ(Bench().OpenHandles(other), 0u) << other;
  }
}

const DeviceCase kDeviceCases[] = {
    // The system disk (SATA, volume C: in use) and a SATA disk that also answers SAT.
    {"system disk, station scan", Open::Disk, 0, 0, 0x0500, 0},
    {"system disk, ATA bus", Open::Disk, 0, 0, 0x0010, 0x80000001, "SYS-0001", "SIM SYSTEM DISK", "SYS1",
     4000000},
    {"system volume, ATA bus", Open::Letter, 0, 'c', 0x0010, 0x80000002, "SYS-0001", "SIM SYSTEM DISK", "SYS1", 4000000},
    {"system disk, INQUIRY", Open::Disk, 0, 0, 0x0001, 0x00000005, "SYS-0001", "SIM SYSTEM DISK", "SYS1",
     4000000},
    {"system disk without SAT, INQUIRY and SAT", Open::Disk, 0, 0, 0x0003, 0x00000005, "SYS-0001", "SIM SYSTEM DISK",
     "SYS1", 4000000},
    {"SATA disk, ATA bus", Open::Disk, 1, 0, 0x0010, 0x80000001, "SATA-0001", "SIM SATA DISK", "SATA1",
     1000000},
    {"SATA disk, INQUIRY and SAT", Open::Disk, 1, 0, 0x0003, 0x90000005, "SATA-0001", "SIM SATA DISK", "SATA1", 1000000},
    {"SATA disk, station scan", Open::Disk, 1, 0, 0x0500, 0},
    // A USB stick: not listed by the station's scan, listed by a plain INQUIRY.
    {"USB stick, station scan", Open::Disk, 2, 0, 0x0500, 0},
    {"USB stick volume, station scan", Open::Letter, 2, 'e', 0x0500, 0},
    {"USB stick, INQUIRY", Open::Disk, 2, 0, 0x0001, 0x00000005, "", "", "", 60000},
    {"USB stick volume, INQUIRY", Open::Letter, 2, 'e', 0x0001, 0x00000006, "", "", "", 60000},
    {"USB stick, INQUIRY and SAT", Open::Disk, 2, 0, 0x0003, 0x00000005, "", "", "", 60000},
    // The served controller on the system NVMe driver.
    {"inbox NVMe, inbox scan", Open::Disk, 3, 0, 0x0200, 0x20000001, "INBOX-0001", "QV5813 Inbox Drive", "FW000003", 500000},
    {"inbox NVMe, station scan", Open::Disk, 3, 0, 0x0500, 0},
    {"inbox NVMe, both NVMe paths", Open::Disk, 3, 0, 0x0300, 0x20000001, "INBOX-0001", "QV5813 Inbox Drive",
     "FW000003", 500000},
    // On the open miniport, by its disk and by its SCSI port.
    {"miniport NVMe, station scan", Open::Disk, 4, 0, 0x0500, 0x40000001, "MINI-0004", "QV5813 Miniport Drive",
     "FW000004", 400000},
    {"miniport NVMe, inbox scan", Open::Disk, 4, 0, 0x0200, 0},
    {"miniport SCSI port", Open::ScsiPort, 4, 0, 0x0100, 0x40000008, "", "", "", 0},
    {"miniport SCSI port without the flag", Open::ScsiPort, 4, 0, 0x0200, 0},
    {"stopped miniport, resumed", Open::Disk, 11, 0, 0x0500, 0x40000001, "MINI-0011", "QV5813 Stopped Driver",
     "FW000011", 110000},
    {"system NVMe driver's SCSI port", Open::ScsiPort, 1, 0, 0x0100, 0},
    // Behind the maker's USB-NVMe bridge.
    {"USB-NVMe bridge, station scan", Open::Disk, 5, 0, 0x0500, 0x00000015, "BRIDGE-0005", "QV5813 Bridged Drive",
     "FW000005", 300000},
    {"USB-NVMe bridge, bridge probe alone", Open::Disk, 5, 0, 0x0400, 0x00000015, "BRIDGE-0005",
     "QV5813 Bridged Drive", "FW000005", 300000},
    {"USB-NVMe bridge, inbox scan", Open::Disk, 5, 0, 0x0200, 0},
    // The maker's USB boards and the other bridges.
    {"test adapter, board scan", Open::Disk, 6, 0, 0x2000, 0x02000005, "", "", "", 0},
    {"test adapter, station scan", Open::Disk, 6, 0, 0x0500, 0},
    {"power board, power-board flag", Open::Disk, 7, 0, 0x4000, 0x08000005, "", "", "", 0},
    {"power board, board scan", Open::Disk, 7, 0, 0x2000, 0},
    {"TELDO bridge, TELDO flag", Open::Disk, 8, 0, 0x8000, 0x00100001, "", "", "", 0},
    {"TELDO bridge, station scan", Open::Disk, 8, 0, 0x0500, 0},
    {"Genesys bridge, Genesys flag", Open::Disk, 9, 0, 0x1000, 0x91000005, "GEN-0009", "SIM DISK BEHIND GENESYS",
     "GEN9", 250000},
    {"Genesys bridge with revision letter M", Open::Disk, 12, 0, 0x1000, 0},
    {"tester board, board scan", Open::Disk, 10, 0, 0x2000, 0},
    {"tester board, station scan", Open::Disk, 10, 0, 0x0500, 0},
    {"no such disk", Open::Disk, 40, 0, 0xFFFF, 0},
};

INSTANTIATE_TEST_SUITE_P(EveryKind, StorageDeviceClassificationTest, ::testing::ValuesIn(kDeviceCases),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) {
                           std::string name = info.param.what;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
