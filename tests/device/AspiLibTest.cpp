// The device list beyond the golden scans: what a scan keeps when the disks cannot be listed,
// the reset, the probe options, the end of the USB walk at a hub that cannot be opened, the
// language of the USB strings and the bounds of the USB texts.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/AspiLib.h"
#include "device/DeviceEnumeration.h"
#include "platform/FixedText.h"
#include "tests/support/bench/BenchTest.h"

namespace {

using platform::FieldText;

class AspiLibTest : public test_support::BenchTest {
 protected:
  std::unique_ptr<AspiLib> list_ = std::make_unique<AspiLib>();
};

TEST_F(AspiLibTest, AScanThatCannotListTheDisksKeepsTheListAndResetFreesTheSlots) {
  UseBench("[Disk0]\nKind=NvmeMiniport\nVolumes=E\n[Disk1]\nKind=NvmeMiniport\n");
  list_->Scan(SCAN_MINIPORT_NVME, 10);
  ASSERT_EQ(list_->Count(), 2u);
  EXPECT_EQ(list_->Device(0)->GetTimeout(), kDefaultTimeoutSeconds);  // the probe's time-out is undone

  sim::FaultRule rule;
  rule.device = "DISK";
  rule.layer = sim::Layer::DeviceTree;
  Bench().Faults().Add(rule);
  list_->ResetAll();
  list_->Scan(SCAN_MINIPORT_NVME, 10);
  EXPECT_EQ(list_->Count(), 2u);
  EXPECT_EQ(list_->Device(0)->GetFlags(), 0u);  // reset, but the count stays until a scan
  EXPECT_EQ(list_->Device(1)->GetPort(), kNoScsiPort);

  list_->Scan(SCAN_MINIPORT_NVME, 10);
  EXPECT_EQ(list_->Count(), 2u);
  EXPECT_EQ(list_->Device(0)->GetFlags(), DEVICE_MINIPORT_NVME | DEVICE_DRIVE_LETTER);
}

TEST_F(AspiLibTest, ARefusedProbeLeavesNoAddressForTheDeviceListedInItsSlotNext) {
  // The SATA disk's probe stores its SCSI address before it is refused; the bridge listed in
  // the same slot next has none.
  UseBench("[Disk0]\nKind=Sata\nPort=3\nTarget=1\n[Disk1]\nKind=UsbNvmeBridge\n");
  list_->Scan(SCAN_USB_NVME_BRIDGE | SCAN_MINIPORT_NVME, 10);
  ASSERT_EQ(list_->Count(), 1u);
  EXPECT_EQ(list_->Device(0)->GetFlags() & DEVICE_USB_NVME_BRIDGE, DEVICE_USB_NVME_BRIDGE);
  EXPECT_EQ(list_->Device(0)->GetPort(), kNoScsiPort);
}

TEST_F(AspiLibTest, ProbeOptionsAddTheirScanFlags) {
  UseBench("[Disk0]\nKind=NvmeInbox\n[Disk1]\nKind=NvmeMiniport\n");
  list_->Scan(SCAN_USB_NVME_BRIDGE | SCAN_MINIPORT_NVME, 10);
  EXPECT_EQ(list_->Count(), 1u);  // the inbox drive's port has no miniport
  list_->ResetAll();
  list_->SetOptionInboxNvme(true);
  list_->Scan(SCAN_USB_NVME_BRIDGE | SCAN_MINIPORT_NVME, 10);
  ASSERT_EQ(list_->Count(), 2u);
  EXPECT_EQ(list_->Device(0)->GetFlags(), DEVICE_INBOX_NVME | DEVICE_PHYSICAL_DRIVE);
}

TEST_F(AspiLibTest, AHubThatCannotBeOpenedEndsTheWalkButNotTheScan) {
  const char* bench = R"([UsbController0]
Ports=3
[UsbController1]
Ports=2
[UsbHub1]
At=HCD0.1
Vid=0x05E3
Pid=0x0610
[UsbDevice1]
At=HCD0.2
[UsbDevice2]
At=HCD1.1
[Disk0]
Kind=UsbNvmeBridge
UsbAt=Hub1.2
)";
  UseBench(bench);
  list_->Scan(SCAN_USB_NVME_BRIDGE, 10);
  EXPECT_EQ(list_->UsbDeviceCount(), 4u);
  ASSERT_EQ(list_->Count(), 1u);
  EXPECT_EQ(list_->Device(0)->GetUsbInfo().onTesterHub, 1);

  // The tester hub does not open: the walk ends there, HCD1 is not walked either.
  std::string hubName;
  for (const sim::LogEntry& entry : Log().Entries(sim::Layer::Open)) {
    if (entry.device.find("USB#VID_05E3") != std::string::npos) hubName = entry.device;
  }
  ASSERT_FALSE(hubName.empty());
  UseBench(bench);
  sim::FaultRule rule;
  rule.device = hubName;
  rule.layer = sim::Layer::Open;
  rule.times = 0;
  Bench().Faults().Add(rule);
  list_->ResetAll();
  list_->Scan(SCAN_USB_NVME_BRIDGE, 10);
  EXPECT_EQ(list_->UsbDeviceCount(), 1u);  // the hub itself, recorded before it was opened
  ASSERT_EQ(list_->Count(), 1u);
  UsbDiskInfo info = list_->Device(0)->GetUsbInfo();
  EXPECT_EQ(info.onTesterHub, 0);
  EXPECT_EQ(info.port, 2u);
  EXPECT_EQ(std::string(FieldText(info.vid)), "1E7B");
}

TEST_F(AspiLibTest, UsbTextsAreReadInTheDevicesLanguageAndBoundedByTheirFields) {
  UseBench(R"([Disk0]
Kind=UsbNvmeBridge
UsbLanguage=0x0411
UsbSerial=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOP
)");
  list_->Scan(SCAN_USB_NVME_BRIDGE, 10);
  ASSERT_EQ(list_->UsbDeviceCount(), 1u);
  // The table keeps 31 characters, the disk's record (from its instance id) 29; the longer
  // table text is then no prefix of the record, so the record finds no USB entry.
  EXPECT_EQ(std::string(FieldText(list_->UsbDevice(0).serial)), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
  ASSERT_EQ(list_->Count(), 1u);
  UsbDiskInfo info = list_->Device(0)->GetUsbInfo();
  EXPECT_EQ(std::string(FieldText(info.serial)), "ABCDEFGHIJKLMNOPQRSTUVWXYZabc");
  EXPECT_EQ(info.portCount, 0u);

  // An entry without a serial matches any record with its ids and port.
  UseBench("[UsbDevice1]\n[UsbDevice2]\n[Disk0]\nKind=UsbNvmeBridge\nUsbSerial=\n");
  list_->ResetAll();
  list_->Scan(SCAN_USB_NVME_BRIDGE, 10);
  ASSERT_EQ(list_->Count(), 1u);
  EXPECT_EQ(std::string(FieldText(list_->UsbDevice(2).serial)), "");
  info = list_->Device(0)->GetUsbInfo();
  EXPECT_EQ(info.port, 3u);
  EXPECT_EQ(info.portCount, 16u);
  EXPECT_TRUE(list_->FindUsbDevice(info));
  info.port = 2;  // the keyboard's port: its ids differ
  EXPECT_FALSE(list_->FindUsbDevice(info));
}

}  // namespace
