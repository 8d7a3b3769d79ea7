// The device tree of the simulated machine as the enumeration and the configuration manager
// show it, the USB host controllers and hubs, and the power of a disk's slot with the
// re-enumeration that finds it again.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/DeviceIo.h"
#include "platform/DeviceSetup.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/StorageIoControl.h"
#include "platform/UsbIoControl.h"
#include "tests/support/bench/BenchTest.h"

namespace {

using platform::DeviceProperty;

// The expected values in the tests follow from this text. A place such as HCD0.2 means port 2 of
// controller 0, and Hub1.3 port 3 of hub 1. Disks 1 and 2 share one PCI location and so one
// controller; disk 4 has a controller without a location. Port 3 of the controller stays empty.
const char* const kTreeBench = R"([UsbController0]
Ports=3
[UsbHub1]
At=HCD0.2
Vid=0x05E3
Pid=0x0610
Ports=4
[UsbDevice1]
At=HCD0.1
Product=Keyboard
Language=0x0407
[Disk0]
Kind=SystemDisk
[Disk1]
Kind=NvmeInbox
PciLocation=5,28,2
[Disk2]
Kind=NvmeMiniport
PciLocation=5,28,2
[Disk3]
Kind=UsbNvmeBridge
UsbAt=Hub1.3
UsbSerial=BRIDGE3
[Disk4]
Kind=NvmeMiniport
ParentLocation=-
)";

class DeviceTreeTest : public test_support::BenchTest {
 protected:
  // Each test starts from a fresh copy of this machine, so power changes and swapped numbers do
  // not carry over. A test may call UseBench again to replace it.
  void SetUp() override { UseBench(kTreeBench); }

  static std::string Text(platform::DevInst device, DeviceProperty property) {
    char text[512] = {};
    uint32_t length = sizeof text;
    if (platform::CmGetDevNodeRegistryProperty(device, property, nullptr, text, &length, 0) != platform::CR_SUCCESS) {
      return "<none>";
    }
    return text;
  }
  // If the call fails, the test is marked as failed but goes on with 0 as the parent.
  static platform::DevInst ParentOf(platform::DevInst device) {
    platform::DevInst parent = 0;
    EXPECT_EQ(platform::CmGetParent(&parent, device, 0), platform::CR_SUCCESS);
    return parent;
  }
  // Each call takes a new set, so the result shows the tree as it is now; a set taken before a
  // power change should not be reused for that. The set can be invalid when the enumeration fails.
  static platform::DeviceInfoSet Disks() {
    return platform::DeviceInfoSet::GetClassDevs(platform::GUID_DEVINTERFACE_DISK, "",
                                                 platform::DIGCF_PRESENT | platform::DIGCF_DEVICEINTERFACE);
  }
  // The disk numbers behind the present disk interfaces, through their paths.
  static std::vector<uint32_t> DiskNumbers() {
    platform::DeviceInfoSet set = Disks();
    std::vector<uint32_t> numbers;
    platform::DeviceInterfaceData interface;
    // The index runs from 0 until the enumeration reports no further interface, so an empty set
    // gives an empty list.
    for (uint32_t i = 0; set.EnumDeviceInterfaces(platform::GUID_DEVINTERFACE_DISK, i, interface); ++i) {
      char path[1024];
      EXPECT_TRUE(set.GetDeviceInterfaceDetail(interface, path, nullptr));
      // The number is asked of the opened device and not read from the path, which proves that
      // each path leads to the right disk.
      platform::DeviceHandle disk = platform::DeviceHandle::Open(path, platform::GENERIC_READ);
      platform::StorageDeviceNumber number{};
      EXPECT_TRUE(disk.IoControl(platform::IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number)) << path;
      numbers.push_back(number.DeviceNumber);
    }
    return numbers;
  }
  static int NvmExpressControllers() {
    // No class is named, so the flag for all classes is needed; the enumerator name limits the set
    // to PCI devices.
    platform::DeviceInfoSet set =
        platform::DeviceInfoSet::GetClassDevs("", "PCI", platform::DIGCF_PRESENT | platform::DIGCF_ALLCLASSES);
    int count = 0;
    platform::DeviceInfoData device;
    for (uint32_t i = 0; set.EnumDeviceInfo(i, device); ++i) {
      // The comparison adds 1 or 0. Both the standard and the QVX controller have this text in
      // their description.
      count += Text(device.devInst, DeviceProperty::DeviceDesc).find("NVM Express") != std::string::npos;
    }
    return count;
  }
};

TEST_F(DeviceTreeTest, DiskInterfacesOpenTheirDisksBelowTheirControllersAndUsbDevices) {
  // This also fixes the order: the entry at index 3 is disk 3, on which the checks by index below
  // rely.
  EXPECT_EQ(DiskNumbers(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  platform::DeviceInfoSet set = Disks();
  std::vector<std::string> parents, locations, ids;
  platform::DeviceInfoData device;
  for (uint32_t i = 0; set.EnumDeviceInfo(i, device); ++i) {
    char id[1024];
    ASSERT_TRUE(set.GetDeviceInstanceId(device, id, nullptr));
    ids.push_back(id);
    platform::DevInst parent = ParentOf(device.devInst);
    parents.push_back(Text(parent, DeviceProperty::DeviceDesc));
    locations.push_back(Text(parent, DeviceProperty::LocationInformation));
  }
  // Disk 2 is of the same kind as disk 4 but shows the standard controller, because it shares the
  // one at the location of disk 1.
  EXPECT_EQ(parents, (std::vector<std::string>{"Standard SATA AHCI Controller", "Standard NVM Express Controller",
                                               "Standard NVM Express Controller", "USB Mass Storage Device",
                                               "QVX NVM Express Controller"}));
  // The port in the USB location is the 3 from UsbAt=Hub1.3; the hub is counted differently there
  // and appears as 2.
  EXPECT_EQ(locations, (std::vector<std::string>{"PCI bus 0, device 23, function 0", "PCI bus 5, device 28, function 2",
                                                 "PCI bus 5, device 28, function 2", "Port_#0003.Hub_#0002", "<none>"}));
  EXPECT_EQ(ids[3].substr(0, 8), "USBSTOR\\");
  // The bench's serial number ends the instance id: a backslash, the seven characters of BRIDGE3
  // and the suffix &0 make the ten compared.
  EXPECT_EQ(ids[3].substr(ids[3].size() - 10), "\\BRIDGE3&0");

  // The USB disk reports its port as its address; its parent is the USB device with its ids.
  set.EnumDeviceInfo(3, device);
  // The address arrives as a 32-bit number with its low byte first, so port 3 is found in the
  // first byte.
  uint8_t address[4] = {};
  uint32_t type = 0;
  ASSERT_TRUE(set.GetDeviceRegistryProperty(device, DeviceProperty::Address, &type, address, nullptr));
  EXPECT_EQ(type, platform::REG_DWORD);
  EXPECT_EQ(address[0], 3);
  EXPECT_EQ(Text(ParentOf(device.devInst), DeviceProperty::HardwareId), "USB\\VID_1E7B&PID_5810&REV_0100");
  uint8_t small[4];
  uint32_t required = 0;
  // Four bytes are too few for the name. The call fails but still reports the size needed, with
  // which a caller can try again.
  EXPECT_FALSE(set.GetDeviceRegistryProperty(device, DeviceProperty::FriendlyName, nullptr, small, &required));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(required, sizeof small);

  // Two disks on one controller location share it: two NVM Express controllers in all.
  EXPECT_EQ(NvmExpressControllers(), 2);
}

TEST_F(DeviceTreeTest, PowerOffRemovesADiskAtOnceAndPowerOnNeedsARescan) {
  // Disk 4 is alone on its controller, so switching it off takes the controller away as well and
  // the count falls from 2 to 1.
  Bench().SetDiskPowered(4, false);
  EXPECT_EQ(DiskNumbers(), (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(NvmExpressControllers(), 1);
  EXPECT_FALSE(platform::DeviceHandle::Open("\\\\.\\PHYSICALDRIVE4").IsValid());

  Bench().SetDiskPowered(4, true);
  EXPECT_EQ(NvmExpressControllers(), 1);  // powered, but not found yet
  platform::DevInst root = 0;
  // Without a device id the call finds the root of the tree, and enumerating from there reaches
  // every controller.
  ASSERT_EQ(platform::CmLocateDevNode(&root, nullptr, platform::CM_LOCATE_DEVNODE_NORMAL), platform::CR_SUCCESS);
  ASSERT_EQ(platform::CmReenumerateDevNode(root, 0), platform::CR_SUCCESS);
  EXPECT_EQ(NvmExpressControllers(), 2);
  EXPECT_EQ(DiskNumbers(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));

  // A controller shared by two disks goes only with the last of them; a scheduled change
  // happens once its station time has passed.
  Bench().SetDiskPowered(1, false);
  // Disk 1 is off, but disk 2 still holds the shared controller; with that of disk 4 there are
  // still two.
  EXPECT_EQ(NvmExpressControllers(), 2);
  // (Far enough ahead that a busy test machine does not reach it before the next query.)
  Bench().ScheduleDiskPowered(2, false, 20000);
  EXPECT_EQ(NvmExpressControllers(), 2);
  // Sleeping 10 ms past the scheduled time makes sure that the change is due when the tree is read
  // again.
  platform::Sleep(20010);
  EXPECT_EQ(NvmExpressControllers(), 1);
  // A number that belongs to no node is refused with an error of its own.
  EXPECT_EQ(platform::CmReenumerateDevNode(12345, 0), platform::CR_INVALID_DEVNODE);
}

// Once the drive of disk 3 has been off and on again the system numbers it 1, and disk 1 is 3:
// opens by name and the numbers the disks report follow, a handle opened before keeps its disk.
TEST_F(DeviceTreeTest, APowerCycleCanSwapTheNumbersOfTwoDisks) {
  // The drive objects are kept as identities: after the swap they show which drive is behind a
  // number, whatever the disks report.
  sim::NvmeDrive* const bridged = Bench().NvmeDriveOfDisk(3);
  sim::NvmeDrive* const inbox = Bench().NvmeDriveOfDisk(1);
  const auto reportedNumber = [](platform::DeviceHandle& disk) {
    platform::StorageDeviceNumber number{};
    EXPECT_TRUE(disk.IoControl(platform::IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number));
    return number.DeviceNumber;
  };
  platform::DeviceHandle before = platform::DeviceHandle::Open("\\\\.\\PHYSICALDRIVE3");
  // The swap is only prepared here. It takes effect when disk 3 is powered on again after being
  // off, so the order of these calls matters.
  Bench().SwapDiskNumbersAtNextPowerCycle(3, 1);
  Bench().SetDiskPowered(3, false);
  EXPECT_EQ(Bench().NvmeDriveOfDisk(3), bridged);  // not before the drive is on again
  Bench().SetDiskPowered(3, true);
  platform::DevInst root = 0;
  ASSERT_EQ(platform::CmLocateDevNode(&root, nullptr, platform::CM_LOCATE_DEVNODE_NORMAL), platform::CR_SUCCESS);
  ASSERT_EQ(platform::CmReenumerateDevNode(root, 0), platform::CR_SUCCESS);
  // Seen from the bench, the drives have changed places: number 1 now leads to the bridged drive
  // and number 3 to the inbox one.
  EXPECT_EQ(Bench().NvmeDriveOfDisk(1), bridged);
  EXPECT_EQ(Bench().NvmeDriveOfDisk(3), inbox);
  platform::DeviceHandle renumbered = platform::DeviceHandle::Open("\\\\.\\PHYSICALDRIVE1");
  ASSERT_TRUE(renumbered.IsValid());
  EXPECT_EQ(reportedNumber(renumbered), 1u);
  // This handle was opened as disk 3 and still reaches the same drive, which now reports 1.
  EXPECT_EQ(reportedNumber(before), 1u);
  // Open handles are counted by the drive's present number. The old handle and the new one both
  // count for disk 1, and none is left for disk 3, although one was opened under that name.
  EXPECT_EQ(Bench().OpenHandles("\\\\.\\PHYSICALDRIVE1"), 2u);
  EXPECT_EQ(Bench().OpenHandles("\\\\.\\PHYSICALDRIVE3"), 0u);
  platform::DeviceHandle other = platform::DeviceHandle::Open("\\\\.\\PHYSICALDRIVE3");
  EXPECT_EQ(reportedNumber(other), 3u);
  // Only the next power cycle swaps.
  Bench().SetDiskPowered(1, false);
  Bench().SetDiskPowered(1, true);
  EXPECT_EQ(Bench().NvmeDriveOfDisk(1), bridged);
}

TEST_F(DeviceTreeTest, UsbHostControllerAndHubsDescribeTheirPortsAndDevices) {
  platform::DeviceHandle controller = platform::DeviceHandle::Open("\\\\.\\HCD0", platform::GENERIC_WRITE);
  ASSERT_TRUE(controller.IsValid());
  EXPECT_FALSE(platform::DeviceHandle::Open("\\\\.\\HCD1").IsValid());
  // The reply has a 4-byte length followed by room for 256 characters of two bytes each: 4 + 512 =
  // 516.
  uint8_t reply[516] = {};
  ASSERT_TRUE(controller.IoControl(platform::IOCTL_USB_GET_ROOT_HUB_NAME, nullptr, 0, reply, sizeof reply));
  std::string name;
  // The name is UTF-16 text after the length, so every second byte from offset 4 is taken, up to
  // the first zero. This is enough for names in plain ASCII.
  for (size_t i = 4; i < sizeof reply && reply[i]; i += 2) name += static_cast<char>(reply[i]);
  EXPECT_EQ(name.substr(0, 15), "USB#ROOT_HUB30#");
  // The name comes without the device prefix, which has to be put in front before it can be
  // opened.
  platform::DeviceHandle root = platform::DeviceHandle::Open("\\\\.\\" + name, platform::GENERIC_WRITE);
  ASSERT_TRUE(root.IsValid());
  platform::UsbNodeInformation node{};
  ASSERT_TRUE(root.IoControl(platform::IOCTL_USB_GET_NODE_INFORMATION, &node, sizeof node, &node, sizeof node));
  EXPECT_EQ(int{node.HubDescriptor.bNumberOfPorts}, 3);

  auto connection = [&root](uint32_t port) {
    uint8_t buffer[388] = {};
    // One buffer serves as request and reply: the port number goes into its first four bytes and
    // the answer overwrites it. Copying with memcpy avoids reading the byte array through a
    // pointer of another type.
    std::memcpy(buffer, &port, 4);
    platform::UsbNodeConnectionInformation information{};
    EXPECT_TRUE(root.IoControl(platform::IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, buffer, sizeof buffer, buffer,
                               sizeof buffer));
    std::memcpy(&information, buffer, sizeof information);
    return information;
  };
  // The packed fields are read by value.
  EXPECT_EQ(uint32_t{connection(1).ConnectionStatus}, platform::DeviceConnected);
  EXPECT_FALSE(connection(1).DeviceIsHub);
  EXPECT_TRUE(connection(2).DeviceIsHub);
  EXPECT_EQ(uint16_t{connection(2).DeviceDescriptor.idVendor}, 0x05E3);
  EXPECT_EQ(uint32_t{connection(3).ConnectionStatus}, platform::NoDeviceConnected);

  // The keyboard's strings are in its language only.
  auto descriptor = [&root](uint16_t value, uint16_t index, std::vector<uint8_t>& data) {
    uint8_t request[2060] = {};
    // The request is for port 1, the keyboard. 0x80 and 6 are the standard USB request to read a
    // descriptor; the high byte of value is the type, 3 for a string, and its low byte the
    // string's index. The index field carries the language.
    platform::UsbDescriptorRequest header{1, {0x80, 6, value, index, 0xFF}};
    std::memcpy(request, &header, sizeof header);
    uint32_t returned = 0;
    bool ok = root.IoControl(platform::IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, request, sizeof request, request,
                             sizeof request, &returned);
    if (!ok) return false;
    // The header takes 12 bytes, 4 for the port and 8 for the setup packet. The returned count
    // includes it, so the descriptor runs from offset 12 to that count.
    data.assign(request + 12, request + returned);
    return true;
  };
  std::vector<uint8_t> data;
  ASSERT_TRUE(descriptor(0x0300, 0, data));
  // String 0 lists the languages: a length of 4, type 3, then 0x0407 with its low byte first.
  EXPECT_EQ(data, (std::vector<uint8_t>{4, 3, 0x07, 0x04}));
  ASSERT_TRUE(descriptor(0x0302, 0x0407, data));
  // One length byte and one type byte come before the eight letters of Keyboard at two bytes each,
  // 18 in all.
  EXPECT_EQ(data.size(), 2u + 2 * 8);
  EXPECT_EQ(data[2], 'K');
  // A string that exists is still refused in a language the device does not list; there is no
  // fallback to another one.
  EXPECT_FALSE(descriptor(0x0302, 0x0409, data));
  EXPECT_FALSE(descriptor(0x0303, 0x0407, data));  // no serial string

  // The first byte asks for port 2, where the hub is attached.
  uint8_t nameBuffer[520] = {2};
  ASSERT_TRUE(root.IoControl(platform::IOCTL_USB_GET_NODE_CONNECTION_NAME, nameBuffer, sizeof nameBuffer, nameBuffer,
                             sizeof nameBuffer));
  std::string hubName;
  // Here the name starts at offset 8, after the port number and the length.
  for (size_t i = 8; i < sizeof nameBuffer && nameBuffer[i]; i += 2) hubName += static_cast<char>(nameBuffer[i]);
  EXPECT_EQ(hubName.substr(0, 22), "USB#VID_05E3&PID_0610#");
  EXPECT_TRUE(platform::DeviceHandle::Open("\\\\.\\" + hubName).IsValid());
}

TEST_F(DeviceTreeTest, FaultsAndPrivileges) {
  // The rule strikes once: the first enumeration of disks fails with the error set here, and the
  // next one succeeds without the rule being removed.
  sim::FaultRule rule;
  rule.device = "DISK";
  rule.layer = sim::Layer::DeviceTree;
  rule.lastError = platform::ERROR_ACCESS_DENIED;
  Bench().Faults().Add(rule);
  EXPECT_FALSE(Disks().IsValid());
  EXPECT_EQ(platform::GetLastError(), 5u);
  EXPECT_TRUE(Disks().IsValid());

  EXPECT_TRUE(platform::EnableProcessPrivilege("SeLoadDriverPrivilege"));
  EXPECT_FALSE(platform::EnableProcessPrivilege("SeMakeBelievePrivilege"));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_NO_SUCH_PRIVILEGE);
  // The same privilege that was granted before is now known but not held, which gives another
  // error than an unknown name.
  UseBench("[Machine]\nAdministrator=0\n");
  EXPECT_FALSE(platform::EnableProcessPrivilege("SeLoadDriverPrivilege"));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_NOT_ALL_ASSIGNED);
}

TEST_F(DeviceTreeTest, BenchReportsUsbPlacesItCannotMake) {
  // Among the places refused are a hub that is not described, port 2 on a controller with one
  // port, two sticks on one port, a place without a port, two hubs attached to each other, and PCI
  // device 40, where the numbers end at 31.
  for (const char* description :
       {"[Disk1]\nKind=UsbStick\nUsbAt=Hub7.1\n", "[UsbController0]\nPorts=1\n[Disk1]\nKind=UsbStick\nUsbAt=HCD0.2\n",
        "[UsbController0]\n[Disk1]\nKind=UsbStick\nUsbAt=HCD0.1\n[Disk2]\nKind=UsbStick\nUsbAt=HCD0.1\n",
        "[Disk1]\nKind=UsbStick\nUsbAt=HCD0\n", "[UsbHub1]\nAt=Hub2.1\n[UsbHub2]\nAt=Hub1.1\n",
        "[UsbController10]\n", "[Disk1]\nKind=Sata\nNoDisk=1\n", "[Disk1]\nKind=NvmeInbox\nPciLocation=1,40,0\n"}) {
    EXPECT_THROW(UseBench(description), sim::BenchError) << description;
  }
  // Hubs may be described in any order.
  UseBench("[UsbHub2]\nAt=Hub1.1\n[UsbHub1]\nAt=HCD0.1\n[UsbController0]\n[Disk1]\nKind=UsbStick\nUsbAt=Hub2.4\n");
  // Hubs are found by name without regard to case.
  EXPECT_TRUE(Bench().HasUsbHub("hub2"));
}

}  // namespace
