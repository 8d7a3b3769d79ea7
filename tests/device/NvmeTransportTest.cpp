// The NVMe transports of the storage device, checked in the command log of the simulated
// devices: what each transport sends, what it refuses, and how the bridge's GPIO requests go.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/StorageDevice.h"
#include "platform/UsbNvmeBridge.h"
#include "tests/device/DeviceBench.h"

namespace {

using sim::Layer;

// Sends NVMe packets through a StorageDevice and checks what reaches the simulated devices.
// Opening a disk with scan flags settles the transport: the system driver for disk 3, the miniport
// for disk 4, the USB bridge for disk 5, and none for the ATA disk 1. SendNvmeCommand then turns
// the same packet into that transport's requests, and the log shows them layer by layer, from the
// control codes and SCSI commands down to the NVMe command. Classify has to come first, since it
// opens the disk and empties the log that the tests count from.
class NvmeTransportTest : public test_support::BenchTest {
 protected:
  void SetUp() override { UseBench(device_test::kEveryKindBench); }

  // A device classified by the station's scan flags for its transport.
  void Classify(StorageDevice& device, uint32_t disk, uint32_t scanFlags) {
    ASSERT_TRUE(device.OpenPhysicalDrive(disk, scanFlags));
    Log().Clear();
  }

  // Overwrites the whole first command dword: the opcode is its low byte and the other bits become
  // 0.
  static void SetOpcode(NvmePacketBuffer& buffer, uint8_t opcode) { buffer.Packet()->NVMeCmd.cdw0 = opcode; }
};

TEST_F(NvmeTransportTest, SystemDriverRefusesAdminOpcodesItDoesNotCarryWithoutARequest) {
  StorageDevice device;
  Classify(device, 3, 0x200);
  for (uint8_t opcode : {0x80, 0x09, 0x0A, 0x00, 0x01, 0xBF}) {
    NvmePacketBuffer buffer(512);
    SetOpcode(buffer, opcode);
    EXPECT_FALSE(device.SendNvmeCommand(buffer.Packet(), 512, 0, true, true)) << int{opcode};
  }
  // An I/O write is refused too; vendor-specific commands go as protocol commands.
  NvmePacketBuffer write(512);
  // The opcode 0x01 was refused above as an admin command; here the fourth argument is false,
  // which makes it the I/O write.
  SetOpcode(write, 0x01);
  EXPECT_FALSE(device.SendNvmeCommand(write.Packet(), 512, 0, false, true));
  EXPECT_EQ(Log().Size(), 0u);

  NvmePacketBuffer vendor(512);
  SetOpcode(vendor, 0xC2);
  vendor.Packet()->NVMeCmd.cdw12 = 0x7F;
  // True means that the command was carried, not that the drive accepted it: the status code
  // checked below is 0x01 although the call succeeds. A caller has to look at the completion entry
  // as well.
  EXPECT_TRUE(device.SendNvmeCommand(vendor.Packet(), 512, 0, true, true));
  auto commands = Log().Entries(Layer::Nvme);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].via, "protocol-command");
  EXPECT_EQ(commands[0].Nvme().cdw12, 0x7Fu);
  EXPECT_EQ(commands[0].dataLength, 512u);
  // The completion comes back from the error-information area: the sub-command is unknown.
  EXPECT_EQ(vendor.Packet()->CplEntry.StatusCodeType(), 0);
  EXPECT_EQ(vendor.Packet()->CplEntry.StatusCode(), 0x01);
}

TEST_F(NvmeTransportTest, SystemDriverIdentifyGoesToTheAdapterOrDeviceProperty) {
  StorageDevice device;
  Classify(device, 3, 0x200);
  std::vector<uint8_t> identify(4096);
  ASSERT_TRUE(device.ReadNvmeIdentify(identify.data(), 0, true));
  // The serial number starts at byte 4 of the controller's identify data.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&identify[4]), 10), "INBOX-0001");
  ASSERT_TRUE(device.ReadNvmeIdentify(identify.data(), 1, false));
  uint64_t size;
  std::memcpy(&size, identify.data(), sizeof size);
  EXPECT_EQ(size, 500000u);

  auto queries = Log().Entries(Layer::Nvme, 0x06);
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[0].via, "protocol-query");
  EXPECT_EQ(queries[0].Detail("property"), 49u);
  EXPECT_EQ(queries[0].Nvme().nsid, 0u);
  EXPECT_EQ(queries[1].Detail("property"), 50u);
  EXPECT_EQ(queries[1].Nvme().nsid, 1u);

  // Get Log Page asks the adapter property with the log id and CDW12 as the offset.
  NvmePacketBuffer log(512);
  SetOpcode(log, 0x02);
  // The low byte is the log id, 2. The upper half is the dword count less one: 0x7F + 1 = 128
  // dwords, the 512 bytes of the buffer.
  log.Packet()->NVMeCmd.cdw10 = 0x007F0002;
  log.Packet()->NVMeCmd.cdw12 = 0x200;
  ASSERT_TRUE(device.SendNvmeCommand(log.Packet(), 512, 0, true, true));
  auto pages = Log().Entries(Layer::Nvme, 0x02);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].Detail("property"), 49u);
  EXPECT_EQ(pages[0].Detail("value"), 2u);
  EXPECT_EQ(pages[0].Detail("subvalue"), 0x200u);
}

TEST_F(NvmeTransportTest, SystemDriverFirmwarePiecesAndActivation) {
  StorageDevice device;
  Classify(device, 3, 0x200);
  NvmePacketBuffer piece(1024);
  SetOpcode(piece, 0x11);
  piece.Packet()->NVMeCmd.cdw10 = 0xFF;  // the dword count is not forwarded
  // The offset is given in dwords and reaches the driver in bytes: 0x100 * 4 = 0x400.
  piece.Packet()->NVMeCmd.cdw11 = 0x100;
  std::memset(piece.Data(), 0x5A, 1024);
  ASSERT_TRUE(device.SendNvmeCommand(piece.Packet(), 1024, 0, true, true));

  NvmePacketBuffer commit(0);
  SetOpcode(commit, 0x10);
  // The slot sits in the low three bits and the action in the next three, so the value is 2 + 24 =
  // 26.
  commit.Packet()->NVMeCmd.cdw10 = 2 | 3 << 3;  // slot 2, action 3
  ASSERT_TRUE(device.SendNvmeCommand(commit.Packet(), 0, 0, true, true));

  auto firmware = Log().Entries(Layer::Nvme);
  ASSERT_EQ(firmware.size(), 2u);
  EXPECT_EQ(firmware[0].via, "firmware");
  EXPECT_EQ(firmware[0].Detail("offset"), 0x400u);
  EXPECT_EQ(firmware[0].dataLength, 1024u);
  EXPECT_EQ(firmware[1].code, 0x10u);
  // The command names slot 2, but the activation is logged with slot 1 and the drive ends with
  // slot 1 active, so the number in the command is not passed on as it stands.
  EXPECT_EQ(firmware[1].Detail("slot"), 1u);
  EXPECT_EQ(Log().Entries(Layer::IoControl, platform::IOCTL_STORAGE_FIRMWARE_GET_INFO).size(), 1u);
  sim::NvmeDrive* drive = Bench().NvmeDriveOfDisk(3);
  EXPECT_EQ(drive->ActiveSlot(), 1);
  // The piece was written at its offset, so the image also counts the 0x400 bytes in front of it.
  ASSERT_EQ(drive->Slot(1).image.size(), 0x400u + 1024);
  EXPECT_EQ(drive->Slot(1).image[0x400], 0x5A);
}

TEST_F(NvmeTransportTest, MiniportSendsNvmeMiniPacketsByDirectionAndKeepsAPresetQvxCtrlPacket) {
  StorageDevice device;
  Classify(device, 4, 0x500);
  std::vector<uint8_t> identify(4096);
  ASSERT_TRUE(device.ReadNvmeIdentify(identify.data(), 0, true));
  auto transfers = Log().Entries(Layer::IoControl, platform::IOCTL_SCSI_MINIPORT);
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0].device, "\\\\.\\Scsi4:");
  // The 153 bytes are the packet ahead of the data. A read sends just those and gets 153 + 4,096 =
  // 4,249 back.
  EXPECT_EQ(transfers[0].dataLength, 153u);
  EXPECT_EQ(transfers[0].outputLength, 153u + 4096);
  EXPECT_EQ(Log().Entries(Layer::Nvme)[0].Detail("direction"), 2u);

  // The maker's control code with its data: signature and code stay, both directions carry it.
  Log().Clear();
  NvmePacketBuffer control(4);
  // Set before sending, because a packet that already carries this signature keeps it. The field
  // holds exactly eight characters, so no terminator is copied.
  std::memcpy(control.Packet()->SrbIoCtrl.Signature, "QvxCtrl ", 8);
  control.Packet()->SrbIoCtrl.ControlCode = 0xE0001C00;
  ASSERT_TRUE(device.SendNvmeCommand(control.Packet(), 4, 0, true, true));
  auto codes = Log().Entries(Layer::MiniportControl);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0].text, "QvxCtrl ");
  EXPECT_EQ(codes[0].code, 0xE0001C00u);
  EXPECT_EQ(codes[0].dataLength, 153u + 4);
  EXPECT_EQ(codes[0].outputLength, 153u + 4);
  EXPECT_EQ(codes[0].Detail("direction"), 3u);
  uint32_t controllerId;
  std::memcpy(&controllerId, control.Data(), 4);
  EXPECT_EQ(controllerId, 0x00050000u);  // the bench's default: the PCI location, bus 5 for disk 4
  EXPECT_EQ(Log().Entries(Layer::Nvme).size(), 0u);
  // The SCSI port handle is opened for a transfer and closed again; one left open would show up
  // here.
  EXPECT_EQ(Bench().OpenHandles("\\\\.\\Scsi4:"), 0u);
}

TEST_F(NvmeTransportTest, BridgeTunnelPadsDataToTheDriveToWholeSectorsAndReadsWholeSectors) {
  StorageDevice device;
  Classify(device, 5, 0x500);
  NvmePacketBuffer write(700);
  SetOpcode(write, 0x01);
  write.Packet()->NVMeCmd.nsid = 1;
  // CDW12 stays 0, and since the block count there is stored less one, that means one block.
  write.Packet()->NVMeCmd.cdw10 = 7;  // LBA 7, one block
  std::memset(write.Data(), 0x33, 700);
  ASSERT_TRUE(device.SendNvmeCommand(write.Packet(), 700, 0, false, true));

  auto scsi = Log().Entries(Layer::Scsi);
  // The order is fixed: the command block, then the data, then the status. The buffer number in
  // byte 2 of the SCSI command tells the three apart.
  ASSERT_EQ(scsi.size(), 3u);
  EXPECT_EQ(scsi[0].code, 0x3Bu);  // the command block to buffer 0
  EXPECT_EQ(scsi[0].command[2], 0);
  EXPECT_EQ(scsi[0].dataLength, 1024u);
  EXPECT_EQ(scsi[1].code, 0x3Bu);  // the data to buffer 1: the 700 bytes in two sectors
  EXPECT_EQ(scsi[1].command[2], 1);
  EXPECT_EQ(scsi[1].dataLength, 1024u);
  EXPECT_EQ(scsi[2].code, 0x3Cu);  // the status reply from buffer 2
  EXPECT_EQ(scsi[2].command[2], 2);
  auto nvme = Log().Entries(Layer::Nvme);
  ASSERT_EQ(nvme.size(), 1u);
  EXPECT_EQ(nvme[0].via, "bridge");
  EXPECT_EQ(nvme[0].Detail("admin"), 0u);
  EXPECT_EQ(nvme[0].dataLength, 1024u);
  std::vector<uint8_t> block(512);
  Bench().NvmeDriveOfDisk(5)->Namespace()->Read(7, block);
  EXPECT_EQ(block[511], 0x33);

  // A read of 700 bytes moves one whole sector.
  Log().Clear();
  NvmePacketBuffer read(700);
  SetOpcode(read, 0x02);
  read.Packet()->NVMeCmd.nsid = 1;
  read.Packet()->NVMeCmd.cdw10 = 7;
  ASSERT_TRUE(device.SendNvmeCommand(read.Packet(), 700, 0, false, true));
  // Reads round down where writes round up: 700 bytes hold one whole sector, so 512 bytes move and
  // the rest of the buffer stays 0.
  EXPECT_EQ(Log().Entries(Layer::Nvme)[0].dataLength, 512u);
  EXPECT_EQ(read.Data()[511], 0x33);
  EXPECT_EQ(read.Data()[512], 0x00);
}

TEST_F(NvmeTransportTest, AtaDevicesTakeNoNvmeCommand) {
  StorageDevice device;
  Classify(device, 1, 0x0010);
  NvmePacketBuffer identify(4096);
  SetOpcode(identify, 0x06);
  EXPECT_FALSE(device.SendNvmeCommand(identify.Packet(), 4096, 0, true, true));
  EXPECT_EQ(Log().Size(), 0u);
}

TEST_F(NvmeTransportTest, GpioReadWithoutGpioReplyFailsAndLeavesTheBufferUntouched) {
  StorageDevice device;
  Classify(device, 5, 0x500);
  Bench().Faults().Add({.device = "PHYSICALDRIVE5", .layer = Layer::Gpio, .code = 7, .kind = sim::FaultKind::BadData});
  // The 0xAA filling would reveal even a partly copied reply.
  std::vector<uint8_t> reply(1024, 0xAA);
  EXPECT_FALSE(device.GetBridgeGpio(7, reply.data()));
  EXPECT_EQ(reply, std::vector<uint8_t>(1024, 0xAA));
  // One entry shows that the failed read is not repeated.
  EXPECT_EQ(Log().Entries(Layer::Gpio, 7).size(), 1u);
  char serial[30];
  device.ReadBridgeSerial(serial);
  EXPECT_STREQ(serial, "USBSERIAL5");
}

TEST_F(NvmeTransportTest, GpioRequestsCloseTheHandleTheyOpenedAndKeepOneThatWasOpen) {
  StorageDevice device;
  Classify(device, 5, 0x500);
  const char* disk = "\\\\.\\PHYSICALDRIVE5";
  // In this bench GPIO 2 switches the drive's power: 0 turns it off and the 1 written later turns
  // it on again. The device was closed before the call, so the call has to open a handle and close
  // it itself.
  ASSERT_TRUE(device.SetBridgeGpio(2, 0));
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(Bench().OpenHandles(disk), 0u);
  EXPECT_FALSE(Bench().NvmeDriveOfDisk(5)->Powered());
  uint32_t value = 0;
  ASSERT_TRUE(device.GetBridgeGpioValue(4, &value));
  EXPECT_EQ(value, 1u);
  uint8_t info[512];
  ASSERT_TRUE(device.ReadBridgeInfo(6, info));
  EXPECT_EQ(device.GetLocationCode(), 0x305u);
  EXPECT_EQ(Bench().OpenHandles(disk), 0u);

  ASSERT_TRUE(device.Open(true));
  ASSERT_TRUE(device.SetBridgeGpio(2, 1));
  EXPECT_TRUE(device.IsOpen());
  // The count stays at 1, so the request used the handle that was already open instead of adding a
  // second one.
  EXPECT_EQ(Bench().OpenHandles(disk), 1u);
  device.Close();
  EXPECT_TRUE(Bench().NvmeDriveOfDisk(5)->Powered());
  auto writes = Log().Entries(Layer::Gpio, 2);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].Detail("value"), 0u);
  EXPECT_EQ(writes[1].Detail("value"), 1u);
}

TEST_F(NvmeTransportTest, BridgeSerialIsBoundedByItsField) {
  UseBench(R"([Disk0]
Kind=UsbNvmeBridge
BridgeSerial=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789
)");
  StorageDevice device;
  ASSERT_TRUE(device.OpenPhysicalDrive(0, 0x500));
  char serial[30];
  // With no zero byte in the buffer beforehand, the string ends in the right place only if the
  // call writes the terminator itself.
  std::memset(serial, 'x', sizeof serial);
  device.ReadBridgeSerial(serial);
  // The serial has 36 characters and the field 30 bytes, so 29 characters and the terminator fit:
  // the 26 letters and "012".
  EXPECT_EQ(std::string(serial), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
}

}  // namespace
