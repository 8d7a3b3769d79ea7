#pragma once
// The bench of the controller tests: the served controller on each transport, the earlier
// model, another maker's drive, and a SATA disk; and a device of it classified as the station's
// scan would.

#include <memory>

#include "device/StorageDevice.h"
#include "tests/support/bench/BenchTest.h"

namespace device_test {

inline const char* const kControllerBench = R"([UsbHub1]
Vid=0x05E3
Pid=0x0610
[Disk0]
Kind=NvmeMiniport
PciLocation=3,0,0
ControllerId=0x00A51234
Serial=MINI000000000000000A
Model=QV5813 Miniport Drive With A Model Text Of 40 Chars
Firmware=FW5813MN
[Disk1]
Kind=NvmeInbox
PciLocation=5,28,2
Serial=INBOX0001
Model=QV5813 Inbox Drive
[Disk2]
Kind=UsbNvmeBridge
UsbAt=Hub1.3
Serial=BRIDGE0002
BridgeInfo=0x000000C7
[Disk3]
Kind=NvmeMiniport
Controller=QV5810
Serial=EARLIER0003
[Disk4]
Kind=NvmeMiniport
Controller=Other
Serial=OTHER0004
[Disk5]
Kind=UsbNvmeBridge
Controller=Other
Serial=OTHER0005
[Disk6]
Kind=NvmeInbox
Controller=Other
[Disk7]
Kind=NvmeMiniport
Controller=QV5810
PciVendor=0xE7B5
PciDevice=0x5810
[Disk8]
Kind=Sata
[Disk9]
Kind=UsbNvmeBridge
BridgeInfo=0x00000001
)";

// Disk 1 and 6 are found on the system NVMe driver, the others as the station's scan finds them.
inline uint32_t StationScanFlags(uint32_t disk) {
  return disk == 1 || disk == 6 ? SCAN_INBOX_NVME : SCAN_USB_NVME_BRIDGE | SCAN_MINIPORT_NVME | SCAN_ATA_BUS;
}

class ControllerBenchTest : public test_support::BenchTest {
 protected:
  void SetUp() override { UseBench(kControllerBench); }

  // Disk n of the bench, classified and, for USB disks, with the USB record a scan gives it.
  StorageDevice& Classified(uint32_t disk) {
    auto& device = devices_.emplace_back(std::make_unique<StorageDevice>());
    EXPECT_TRUE(device->OpenPhysicalDrive(disk, StationScanFlags(disk))) << disk;
    if (disk == 2) {
      UsbDiskInfo info{};
      info.port = 3;
      info.portCount = 4;
      info.hub = 2;
      info.testerHubNumber = 1;
      info.onTesterHub = 1;
      device->SetUsbInfo(info);
    }
    return *device;
  }

 private:
  std::vector<std::unique_ptr<StorageDevice>> devices_;
};

}  // namespace device_test
