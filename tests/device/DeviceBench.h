#pragma once
// The bench of the device tests: one disk of every kind the storage device tells apart.

#include <string>

#include "tests/support/bench/BenchTest.h"

namespace device_test {

inline const char* const kEveryKindBench = R"([Machine]
OsMajor=10

[Disk0]
Kind=SystemDisk
Serial=SYS-0001
Model=SIM SYSTEM DISK
Firmware=SYS1
Capacity=4000000

[Disk1]
Kind=Sata
Sat=1
Serial=SATA-0001
Model=SIM SATA DISK
Firmware=SATA1
Capacity=1000000

[Disk2]
Kind=UsbStick
Volumes=E
Capacity=60000

[Disk3]
Kind=NvmeInbox
Port=1
Serial=INBOX-0001
Model=QV5813 Inbox Drive
Firmware=FW000003
Capacity=500000

[Disk4]
Kind=NvmeMiniport
Port=4
Serial=MINI-0004
Model=QV5813 Miniport Drive
Firmware=FW000004
Capacity=400000

[Disk5]
Kind=UsbNvmeBridge
Serial=BRIDGE-0005
Model=QV5813 Bridged Drive
Firmware=FW000005
Capacity=300000
BridgeSerial=USBSERIAL5
BridgeInfo=0x00000305

[Disk6]
Kind=TestAdapter

[Disk7]
Kind=PowerBoard

[Disk8]
Kind=TeldoBridge

[Disk9]
Kind=Genesys
Serial=GEN-0009
Model=SIM DISK BEHIND GENESYS
Firmware=GEN9
Capacity=250000

[Disk10]
Kind=TesterBoard

[Disk11]
Kind=NvmeMiniport
Port=11
DriverStopped=1
Serial=MINI-0011
Model=QV5813 Stopped Driver
Firmware=FW000011
Capacity=110000

[Disk12]
Kind=Genesys
GenesysRevision=M
)";

// A text as a device pads it into a field of `width` bytes.
inline std::string Padded(const std::string& text, size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

}  // namespace device_test
