// The request executor, the SCSI, SAT and ATA requests and the volume lock of the storage
// device, checked against the simulated devices and their command log.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/StorageDevice.h"
#include "platform/ErrorCodes.h"
#include "tests/device/DeviceBench.h"

namespace {

using sim::FaultKind;
using sim::Layer;

class StorageDeviceRequestTest : public test_support::BenchTest {
 protected:
  void SetUp() override { UseBench(device_test::kEveryKindBench); }

  // Counts the direct pass-through calls of all devices since the log was last cleared, refused
  // ones or not being a matter of the log.
  size_t PassThroughs() { return Log().Entries(Layer::IoControl, platform::IOCTL_SCSI_PASS_THROUGH_DIRECT).size(); }
};

TEST_F(StorageDeviceRequestTest, ConstructionAndTimeouts) {
  StorageDevice device;
  EXPECT_EQ(device.GetPort(), 255u);
  EXPECT_EQ(device.GetFlags(), 0u);
  EXPECT_EQ(device.GetSectorsPerBlock(), 1u);
  EXPECT_EQ(device.GetTimeout(), 65536u);
  EXPECT_EQ(device.SetTimeout(10), 10u);
  // A timeout of 0 is not stored as such but brings back the default of 65536; the return value is
  // the timeout now in force.
  EXPECT_EQ(device.SetTimeout(0), 65536u);
}

TEST_F(StorageDeviceRequestTest, ReadCapacityOfLastLbaZeroIsZeroAndBlockLengthSetsSectorsPerBlock) {
  UseBench(R"([Disk0]
Kind=UsbStick
Capacity=1
[Disk1]
Kind=UsbStick
Capacity=1000
BlockSize=4096
)");
  StorageDevice tiny;
  ASSERT_TRUE(tiny.OpenPhysicalDrive(0, 0x0001));
  // The capacity is normally the last LBA plus one, as the 1000 blocks below show. A last LBA of 0
  // is the exception: it gives 0 instead of 1, while ReadCapacity still reports success and the
  // block length.
  EXPECT_EQ(tiny.GetCapacity(), 0u);
  uint64_t blocks = 99;
  uint32_t length = 0;
  EXPECT_TRUE(tiny.ReadCapacity(&blocks, &length));
  EXPECT_EQ(blocks, 0u);
  EXPECT_EQ(length, 512u);

  StorageDevice large;
  ASSERT_TRUE(large.OpenPhysicalDrive(1, 0x0001));
  EXPECT_EQ(large.GetCapacity(), 1000u);
  // Sectors are counted in 512 bytes, so a block of 4096 bytes holds 4096 / 512 = 8 of them.
  EXPECT_EQ(large.GetSectorsPerBlock(), 8u);
  Log().Clear();
  std::vector<uint8_t> block(4096);
  // Address and count are in blocks of the device: block 3 and count 1 go into the command
  // unchanged, and only the transfer length grows, to 4096 bytes. The caller's buffer must be
  // sized for that.
  ASSERT_TRUE(large.Read10(3, 1, block.data()));
  auto reads = Log().Entries(Layer::Scsi, 0x28);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].dataLength, 4096u);
  EXPECT_EQ(reads[0].command, (std::vector<uint8_t>{0x28, 0x04, 0, 0, 0, 3, 0, 0, 1, 0}));
}

TEST_F(StorageDeviceRequestTest, RequestBlockCommandsOtherThanExecuteSendNothing) {
  StorageDevice device;
  ASSERT_TRUE(device.OpenPhysicalDrive(2, 0x0001));
  Log().Clear();
  // The list leaves out 02h, the command that executes a SCSI request. Of the others, 00h and 03h
  // end as done (01h) and 01h and 04h as errors (04h), without reaching the device.
  for (uint8_t command : {0x00, 0x01, 0x03, 0x04}) {
    SRB_ExecSCSICmd block{};
    block.SRB_Cmd = command;
    device.ExecSrb(&block, true);
    EXPECT_EQ(block.SRB_Status, command == 0 || command == 3 ? 0x01 : 0x04) << int{command};
  }
  EXPECT_EQ(PassThroughs(), 0u);
}

TEST_F(StorageDeviceRequestTest, RefusedPassThroughMakesUpSenseData) {
  StorageDevice device;
  ASSERT_TRUE(device.OpenPhysicalDrive(2, 0x0001));
  struct {
    uint32_t error;
    uint8_t status, senseKey;
  } cases[] = {{platform::ERROR_INVALID_PARAMETER, 0xE6, 0x05}, {platform::ERROR_GEN_FAILURE, 0x04, 0x04}};
  for (const auto& c : cases) {
    // The control call itself is refused, so no device supplies sense data. The executor builds
    // it: 70h in byte 0, the sense key in byte 2 and zeros elsewhere. An invalid parameter gives
    // status E6h and key 5, a general failure status 04h and key 4.
    Bench().Faults().Add({.layer = Layer::IoControl, .code = platform::IOCTL_SCSI_PASS_THROUGH_DIRECT,
                          .kind = FaultKind::Refuse, .lastError = c.error});
    uint8_t data[8];
    const uint8_t cdb[10] = {0x25};
    SRB_ExecSCSICmd block{};
    block.SRB_Cmd = SC_EXEC_SCSI_CMD;
    block.SRB_Flags = SRB_DIR_IN;
    block.SRB_BufPointer = data;
    block.SRB_BufLen = sizeof data;
    block.SRB_SenseLen = SENSE_LEN;
    block.SRB_CDBLen = sizeof cdb;
    std::memcpy(block.CDBByte, cdb, sizeof cdb);
    // The filling shows that the whole sense area is rewritten and not just the two bytes that
    // carry a value.
    std::memset(block.SenseArea, 0xEE, sizeof block.SenseArea);
    device.ExecSrb(&block, true);
    EXPECT_EQ(block.SRB_Status, c.status);
    std::vector<uint8_t> sense(block.SenseArea, block.SenseArea + SENSE_LEN);
    std::vector<uint8_t> expected(SENSE_LEN, 0);
    expected[0] = 0x70;
    expected[2] = c.senseKey;
    EXPECT_EQ(sense, expected);
  }
  // A transfer too large for the adapter is refused the same way.
  std::vector<uint8_t> large(2 * 1024 * 1024);
  // 2 MB are 2097152 / 512 = 4096 sectors, which fits the 16-bit count, so the refusal comes from
  // the transfer size and not from a wrapped count.
  EXPECT_FALSE(device.Read10(0, static_cast<uint16_t>(large.size() / 512), large.data()));
}

TEST_F(StorageDeviceRequestTest, CheckConditionCountsAsDoneOnlyForAnAtaStatusWithoutErr) {
  StorageDevice sata;
  ASSERT_TRUE(sata.OpenPhysicalDrive(1, 0x0003));
  uint8_t identify[512];
  // The SAT commands set the bit that asks for the ATA registers in the sense data, so CHECK
  // CONDITION also comes after success. The ERR bit of the returned ATA status then decides.
  ASSERT_TRUE(sata.SatIdentify(identify));
  // The model text of IDENTIFY data begins at word 27, which is byte 54.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(identify + 54), 4), "IS M");  // "SIM " with its bytes swapped

  Bench().Faults().Add({.device = "PHYSICALDRIVE1", .layer = Layer::Ata, .code = 0xEC, .kind = FaultKind::AtaError});
  EXPECT_FALSE(sata.SatIdentify(identify));
  // The fault is added afresh for the second request, so that both ways of asking for the IDENTIFY
  // data are seen to fail.
  Bench().Faults().Add({.device = "PHYSICALDRIVE1", .layer = Layer::Ata, .code = 0xEC, .kind = FaultKind::AtaError});
  EXPECT_FALSE(sata.AtaIdentify(identify));

  // A plain CHECK CONDITION fails the request.
  Bench().Faults().Add({.device = "PHYSICALDRIVE1", .layer = Layer::Scsi, .code = 0x12,
                        .kind = FaultKind::CheckCondition, .senseKey = 0x06, .asc = 0x29});
  uint8_t inquiry[56];
  EXPECT_FALSE(sata.Inquiry(inquiry));
}

TEST_F(StorageDeviceRequestTest, SatRequestThatFailsIsAFailure) {
  StorageDevice sata;
  ASSERT_TRUE(sata.OpenPhysicalDrive(1, 0x0003));
  // With this flag set, AtaIdentify travels as SCSI command 85h. Without it the fault below would
  // not be met and the test would show nothing.
  ASSERT_NE(sata.GetFlags() & 0x10000000, 0u);
  Bench().Faults().Add({.device = "PHYSICALDRIVE1", .layer = Layer::Scsi, .code = 0x85, .kind = FaultKind::Refuse});
  uint8_t identify[512];
  EXPECT_FALSE(sata.AtaIdentify(identify));
  platform::AtaPassThroughDirect registers{};
  registers.CurrentTaskFile[platform::AtaRegister::Command] = 0xE7;  // FLUSH CACHE, no data
  Bench().Faults().Add({.device = "PHYSICALDRIVE1", .layer = Layer::Scsi, .code = 0x85, .kind = FaultKind::Timeout});
  EXPECT_FALSE(sata.SatPassThrough(&registers));
}

TEST_F(StorageDeviceRequestTest, SatTranslatesTheTaskFileIntoTheCdb) {
  StorageDevice sata;
  ASSERT_TRUE(sata.OpenPhysicalDrive(1, 0x0003));
  Log().Clear();
  uint8_t sectors[2 * 512];
  ASSERT_TRUE(sata.AtaReadSectors(0x000E4567, 2, sectors, true));
  ASSERT_TRUE(sata.AtaReadSectors(5, 1, sectors, false));
  auto cdbs = Log().Entries(Layer::Scsi, 0x85);
  ASSERT_EQ(cdbs.size(), 2u);
  // The LBA 0E4567h is spread over the command lowest byte first: 67h in byte 8, 45h in byte 10
  // and 0Eh in byte 12. The sector count is in byte 6 and the ATA command in byte 14, where the
  // last argument of AtaReadSectors chooses C8h (READ DMA) for true and 20h (READ SECTORS) for
  // false.
  EXPECT_EQ(cdbs[0].command,
            (std::vector<uint8_t>{0x85, 0x15, 0x2E, 0, 0, 0, 2, 0, 0x67, 0, 0x45, 0, 0x0E, 0xE0, 0xC8, 0}));
  EXPECT_EQ(cdbs[0].dataLength, 1024u);
  EXPECT_EQ(cdbs[1].command,
            (std::vector<uint8_t>{0x85, 0x08, 0x2E, 0, 0, 0, 1, 0, 5, 0, 0, 0, 0, 0xE0, 0x20, 0}));
  auto ata = Log().Entries(Layer::Ata);
  ASSERT_EQ(ata.size(), 2u);
  EXPECT_EQ(ata[0].via, "sat");
}

TEST_F(StorageDeviceRequestTest, AtaPassThroughWithLengthAndNoBufferSendsNothing) {
  StorageDevice device;
  ASSERT_TRUE(device.OpenPhysicalDrive(0, 0x0010));
  Log().Clear();
  platform::AtaPassThroughDirect registers{};
  registers.AtaFlags = platform::ATA_FLAGS_DATA_IN;
  EXPECT_FALSE(device.AtaPassThrough(nullptr, 512, &registers, true, true));
  uint8_t buffer[512];
  // Here the buffer is present but the flags name no direction, so a request with data cannot be
  // formed and is turned down before it is sent.
  platform::AtaPassThroughDirect noDirection{};
  EXPECT_FALSE(device.AtaPassThrough(buffer, 512, &noDirection, true, true));
  EXPECT_EQ(Log().Size(), 0u);
  // The counter-check: a complete request on the same device does go out, and by the ATA path,
  // since this disk was opened under the ATA flag alone.
  EXPECT_TRUE(device.AtaIdentify(buffer));
  EXPECT_EQ(Log().Entries(Layer::Ata, 0xEC)[0].via, "ata");
}

TEST_F(StorageDeviceRequestTest, WriteToAVolumeThatCannotBeLockedIsNotSentAReadIs) {
  StorageDevice system;
  ASSERT_TRUE(system.OpenDriveLetter('c', 0x0010, nullptr));
  Log().Clear();
  std::vector<uint8_t> block(512, 0x11);
  // Volume C: is in use and refuses the lock. A write under a mounted file system could damage it
  // and is held back; a read changes nothing and goes ahead without the lock.
  EXPECT_FALSE(system.Write10(0, 1, block.data()));
  EXPECT_EQ(Log().Entries(Layer::Scsi, 0x2A).size(), 0u);
  EXPECT_TRUE(system.Read10(0, 1, block.data()));
  EXPECT_EQ(Log().Entries(Layer::Scsi, 0x28).size(), 1u);
  EXPECT_EQ(Bench().OpenHandles("\\\\.\\C:"), 0u);
}

TEST_F(StorageDeviceRequestTest, VolumeOfAUsbStickIsLockedAndDismountedForEachRequest) {
  StorageDevice stick;
  ASSERT_TRUE(stick.OpenDriveLetter('e', 0x0001, nullptr));
  Log().Clear();
  std::vector<uint8_t> block(512, 0x22);
  ASSERT_TRUE(stick.Write10(9, 1, block.data()));
  std::vector<uint32_t> codes;
  for (const sim::LogEntry& entry : Log().Entries(Layer::IoControl)) codes.push_back(entry.code);
  // The order matters: the dismount needs the lock, and the transfer must fall between dismount
  // and unlock so that no file system works on the volume meanwhile. The mount query comes last,
  // once the volume is free again.
  EXPECT_EQ(codes, (std::vector<uint32_t>{platform::FSCTL_LOCK_VOLUME, platform::FSCTL_DISMOUNT_VOLUME,
                                          platform::IOCTL_SCSI_PASS_THROUGH_DIRECT, platform::FSCTL_UNLOCK_VOLUME,
                                          platform::FSCTL_IS_VOLUME_MOUNTED}));
  EXPECT_FALSE(Bench().VolumeLocked('E'));
  EXPECT_TRUE(Bench().VolumeMounted('E'));
  EXPECT_EQ(stick.GetFlags() & 0x04000000, 0u);
  std::vector<uint8_t> stored(512);
  // Reads the simulated medium directly, so the check does not depend on the read path of the
  // class under test.
  Bench().MediaOfDisk(2)->Read(9, stored);
  EXPECT_EQ(stored, block);
}

TEST_F(StorageDeviceRequestTest, VolumeLockByOsVersion) {
  // Version 5: locked without a dismount.
  UseBench("[Machine]\nOsMajor=5\n[Disk2]\nKind=UsbStick\nVolumes=E\n");
  StorageDevice old;
  ASSERT_TRUE(old.OpenDriveLetter('e', 0x0001, nullptr));
  // Open(false) keeps the volume locked until Close, which makes the lock flag 04000000h visible;
  // single requests have already cleared it when they return.
  ASSERT_TRUE(old.Open(false));
  EXPECT_NE(old.GetFlags() & 0x04000000, 0u);
  EXPECT_TRUE(Bench().VolumeMounted('E'));
  old.Close();
  EXPECT_EQ(Bench().Log().Entries(Layer::IoControl, platform::FSCTL_DISMOUNT_VOLUME).size(), 0u);
  EXPECT_EQ(Bench().Log().Entries(Layer::IoControl, platform::FSCTL_IS_VOLUME_MOUNTED).size(), 0u);

  // Later versions: a failed dismount unlocks again and the lock fails.
  UseBench(device_test::kEveryKindBench);
  StorageDevice stick;
  ASSERT_TRUE(stick.OpenDriveLetter('e', 0x0001, nullptr));
  Log().Clear();
  Bench().Faults().Add({.layer = Layer::IoControl, .code = platform::FSCTL_DISMOUNT_VOLUME});
  // The failure comes after the lock was gained, so Open has to undo both steps: one unlock, then
  // the handle is closed.
  EXPECT_FALSE(stick.Open(false));
  EXPECT_FALSE(stick.IsOpen());
  EXPECT_FALSE(Bench().VolumeLocked('E'));
  EXPECT_EQ(Log().Entries(Layer::IoControl, platform::FSCTL_UNLOCK_VOLUME).size(), 1u);
  EXPECT_EQ(Bench().OpenHandles("\\\\.\\E:"), 0u);
}

TEST_F(StorageDeviceRequestTest, InquiryStringsAndTheirFailure) {
  StorageDevice stick;
  ASSERT_TRUE(stick.OpenPhysicalDrive(2, 0x0001));
  // The value 7 is neither a result of the success nor of the failure, so both calls are seen to
  // write these two outputs.
  int type = 7, removable = 7;
  char vendor[9], product[17], revision[5];
  ASSERT_TRUE(stick.InquiryStrings(&type, &removable, vendor, product, revision));
  EXPECT_EQ(type, 0);
  EXPECT_EQ(removable, 1);
  EXPECT_STREQ(vendor, "Generic ");
  EXPECT_STREQ(product, "Flash Disk      ");
  Bench().Faults().Add({.device = "PHYSICALDRIVE2", .layer = Layer::Scsi, .code = 0x12, .kind = FaultKind::Refuse});
  // After a failed INQUIRY the outputs differ: type becomes -1, removable 0 and vendor empty, but
  // product keeps its old text. The revision pointer may be null.
  std::strcpy(product, "kept");
  EXPECT_FALSE(stick.InquiryStrings(&type, &removable, vendor, product, nullptr));
  EXPECT_EQ(type, -1);
  EXPECT_EQ(removable, 0);
  EXPECT_STREQ(vendor, "");
  EXPECT_STREQ(product, "kept");
}

TEST_F(StorageDeviceRequestTest, ADiskThatIsSwitchedOffFailsItsOpensAndRequests) {
  StorageDevice stick;
  ASSERT_TRUE(stick.OpenPhysicalDrive(2, 0x0001));
  // The handle is opened before the disk goes away, so the first failure is that of a request on
  // an open handle and the second that of a new open.
  ASSERT_TRUE(stick.Open(true));
  EXPECT_NE(platform::GetLogicalDrives() & (1u << ('E' - 'A')), 0u);
  Bench().SetDiskPresent(2, false);
  uint8_t inquiry[56];
  EXPECT_FALSE(stick.Inquiry(inquiry));
  stick.Close();
  EXPECT_FALSE(stick.Open(true));
  EXPECT_EQ(platform::GetLogicalDrives() & (1u << ('E' - 'A')), 0u);
  EXPECT_EQ(platform::GetLogicalDrives() & 0x3, 0u);
  // A second object is needed because the first still holds its slot, and OpenPhysicalDrive fails
  // on a taken slot. The failed open leaves this one free, so it can be used again when the disk
  // is back.
  StorageDevice again;
  EXPECT_FALSE(again.OpenPhysicalDrive(2, 0x0001));
  Bench().SetDiskPresent(2, true);
  EXPECT_TRUE(again.OpenPhysicalDrive(2, 0x0001));
}

TEST_F(StorageDeviceRequestTest, ResetFreesTheSlotAndAddressIsStoredOnlyOnce) {
  StorageDevice device;
  ASSERT_TRUE(device.OpenPhysicalDrive(1, 0x0010));
  EXPECT_EQ(device.GetPort(), 0u);
  EXPECT_EQ(device.GetTarget(), 1u);
  // The code packs port, target and the third number into one byte each, highest first: 0, 1, 0
  // give 000100h, and 7, 2, 0 below give 070200h.
  EXPECT_EQ(device.GetAddressCode(), 0x000100u);
  EXPECT_FALSE(device.OpenPhysicalDrive(1, 0x0010));  // the slot is taken
  // An address is already stored, so this call changes nothing; only Reset, which puts the port
  // back to 255, makes room for a new one.
  device.SetAddress(7, 7, 7);
  EXPECT_EQ(device.GetPort(), 0u);
  device.Reset();
  EXPECT_EQ(device.GetFlags(), 0u);
  EXPECT_EQ(device.GetPort(), 255u);
  device.SetAddress(7, 2, 0);
  EXPECT_EQ(device.GetAddressCode(), 0x070200u);
}

}  // namespace
