// Controller commands against the simulated controller, whose state they change and read
// back: the MP info block and its light-switch half, PSID/MSID, eFuse and production flag, the
// chunked code download and the run mode, SMART clearing, erase counts, the PCIe configuration,
// the firmware update, the capacity and sector writes.

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "device/VendorCommandBuilders.h"
#include "platform/ByteOrder.h"
#include "tests/device/CommandTestBench.h"

namespace {

using device_test::kBridgeDisk;
using device_test::kInboxDisk;
using device_test::kMiniportDisk;
using sim::FaultKind;
using sim::Layer;

// Byte i is seed + 7i + i/251, cut to 8 bits. Since 7i alone repeats every 256 bytes, the i/251
// term shifts later stretches: with seed 5Ah, byte 0 is 5Ah and byte 256 is 5Bh. Packets or pages
// stored in the wrong place therefore do not compare equal.
std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

class CommandRoundTripTest : public device_test::CommandBenchTest {
 protected:
  // The MP info block as the maker's library writes it: vendor write C1h, sub-command 58h.
  int WriteMpInfo(QV5813RN& controller, std::vector<uint8_t>& block) {
    // The block's own size is the length of both the transfer and the command, so the caller
    // chooses by size: 8,192 bytes write the whole block, 4,096 only its light-switch half.
    auto length = static_cast<uint32_t>(block.size());
    return controller.SendVendorCommand(block.data(), length, BuildVendorCommand(0xC1, length, 0x58));
  }
  // Byte 4 of the flash-ID reply is the mode: the tests here expect 2 at the start, 0 after a
  // forced ROM and 1 once downloaded code runs. A failed read would leave the zeroed buffer and
  // return 0, the same as ROM, so the expectation inside marks the test as failed in that case.
  uint8_t RunMode(QV5813RN& controller) {
    std::vector<uint8_t> flashId(2048);
    EXPECT_EQ(controller.ReadFlashId(flashId.data(), 2048, 0), 0);
    return flashId[4];
  }
};

TEST_F(CommandRoundTripTest, MpInfoBlockAndItsLightSwitchHalfReadBackAsWrittenOnEveryTransport) {
  for (uint32_t disk : {kMiniportDisk, kInboxDisk, kBridgeDisk}) {
    SCOPED_TRACE(disk);
    QV5813RN& controller = Bound(disk);
    // The disk number is the seed, so each drive gets different content and one drive's block
    // cannot pass for another's.
    std::vector<uint8_t> mpInfo = Pattern(8192, static_cast<uint8_t>(disk));
    ASSERT_EQ(WriteMpInfo(controller, mpInfo), 0);
    std::vector<uint8_t> stored(8192);
    ASSERT_EQ(controller.ReadLightSwitch(stored.data(), 8192), 0);
    EXPECT_EQ(stored, mpInfo);

    // Its flash copy: page 0 of the MP info block that the drive information names, mode 2.
    std::vector<uint8_t> info(1024);
    // Byte 42 of this reply is the block number for the page read below, so a failure here has to
    // end the test.
    ASSERT_EQ(controller.ReadDriveInfo(info.data(), 1024), 0);
    std::vector<uint8_t> page(1024);
    ASSERT_EQ(controller.ReadFlashPage(page.data(), 1024, info[42], 0, 2, 0, 0, 0, 0x81), 0);
    // The page is compared with the first 1,024 of the 8,192 bytes written.
    EXPECT_TRUE(std::equal(page.begin(), page.end(), mpInfo.begin()));

    // A new light-switch half replaces the first 4 KB only.
    std::vector<uint8_t> lightSwitch = Pattern(4096, 0x80);
    // The length of 4,096 makes this a partial write. Seed 80h differs from the seeds 0 to 2 used
    // above, so old and new content can be told apart in both halves.
    ASSERT_EQ(WriteMpInfo(controller, lightSwitch), 0);
    ASSERT_EQ(controller.ReadLightSwitch(stored.data(), 8192), 0);
    EXPECT_TRUE(std::equal(lightSwitch.begin(), lightSwitch.end(), stored.begin()));
    EXPECT_TRUE(std::equal(mpInfo.begin() + 4096, mpInfo.end(), stored.begin() + 4096));
  }
}

TEST_F(CommandRoundTripTest, PsidMsidEfuseAndProductionFlagAreKeptByTheDrive) {
  for (uint32_t disk : {kMiniportDisk, kInboxDisk, kBridgeDisk}) {
    SCOPED_TRACE(disk);
    QV5813RN& controller = Bound(disk);
    std::vector<uint8_t> block(512);
    // Exactly 32 and 16 characters are copied, without terminators. Bytes 48 to 511 stay zero, and
    // the comparison covers them too.
    std::memcpy(block.data(), "PSID0123456789ABCDEFGHIJKLMNOPQR", 32);
    std::memcpy(block.data() + 32, "MSID-TEXT-000042", 16);
    ASSERT_EQ(controller.SetPsidMsid(block.data(), 512), 0);
    EXPECT_EQ(Drive(disk).PsidMsidBlock(), block);

    // Programming the eFuse needs its data first.
    EXPECT_EQ(controller.WriteEfuse(), kCommandStatusError);
    std::vector<uint8_t> key = Pattern(1024, 0x33);
    ASSERT_EQ(controller.DownloadEfuse(key.data(), 1024), 0);
    // The download only hands the key over; nothing is programmed until WriteEfuse follows. Both
    // sides of that step are checked, so merging the two commands would fail here.
    EXPECT_TRUE(Drive(disk).ProgrammedEfuse().empty());
    ASSERT_EQ(controller.WriteEfuse(), 0);
    EXPECT_EQ(Drive(disk).ProgrammedEfuse(), key);

    // Checked before the write as well, so that a flag already set could not pass as the result of
    // the command.
    EXPECT_FALSE(Drive(disk).ProductionFlag());
    ASSERT_EQ(controller.WriteProductionFlag(), 0);
    EXPECT_TRUE(Drive(disk).ProductionFlag());
  }
}

TEST_F(CommandRoundTripTest, ChunkedDownloadAssemblesTheImageAndTheControllerRunsIt) {
  for (uint32_t disk : {kMiniportDisk, kBridgeDisk}) {
    SCOPED_TRACE(disk);
    QV5813RN& controller = Bound(disk);
    // No packet is a whole multiple: the last of 7,232 bytes goes padded to 15 sectors.
    std::vector<uint8_t> image = Pattern(40000, 0x5A);
    // The three refusals and mode changes build on each other: the download is refused while the
    // controller runs in mode 2, ForceRom(false) succeeds without changing that, and
    // ForceRom(true) brings mode 0, in which the same download is accepted.
    EXPECT_EQ(controller.DownloadMpisp(image.data(), 40000, 32, 0), kCommandStatusError);  // not in ROM
    ASSERT_EQ(controller.ForceRom(false), 0);
    EXPECT_EQ(RunMode(controller), 2);  // without the flag the controller stays
    ASSERT_EQ(controller.ForceRom(true), 0);
    EXPECT_EQ(RunMode(controller), 0);
    ASSERT_EQ(controller.DownloadMpisp(image.data(), 40000, 32, 0), 0);
    std::vector<uint8_t> expected = image;
    // Packets of 32 sectors carry 16,384 bytes. Two full ones make 32,768, and the remaining 7,232
    // bytes travel as 15 * 512 = 7,680, which gives 40,448 with 448 zero bytes at the end.
    expected.resize(40448, 0);
    EXPECT_EQ(Drive(disk).CodeImage(), expected);
    EXPECT_FALSE(Drive(disk).CodeImageFinal());
    EXPECT_EQ(RunMode(controller), 1);
    std::vector<uint8_t> info(1024);
    ASSERT_EQ(controller.ReadDriveInfo(info.data(), 1024), 0);
    // The string is read up to the first zero byte, so the reply must have a zero right after
    // these five letters.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&info[512])), "MPISP");
  }
}

TEST_F(CommandRoundTripTest, ASmallImageOverTheBridgeArrivesWhole) {
  // One command of 1,000 bytes: the bridge pads its second sector instead of dropping it.
  QV5813RN& controller = Bound(kBridgeDisk);
  std::vector<uint8_t> image = Pattern(1000, 0x11);
  ASSERT_EQ(controller.ForceRom(true), 0);
  // Cleared after ForceRom, so that the SCSI commands counted below belong to the download alone.
  Log().Clear();
  ASSERT_EQ(controller.DownloadMpisp(image.data(), 1000, 32, 0), 0);
  // The drive keeps 1,000 bytes although 1,024 cross the bridge: 1,000 is 512 + 488, and the 24
  // bytes of padding belong to the transfer, not to the image.
  EXPECT_EQ(Drive(kBridgeDisk).CodeImage(), image);
  auto writes = Log().Entries(Layer::Scsi, 0x3B);
  ASSERT_EQ(writes.size(), 2u);  // the command block, then the data
  EXPECT_EQ(writes[1].dataLength, 1024u);
}

TEST_F(CommandRoundTripTest, ADownloadStopsAtTheFirstFailingPacket) {
  QV5813RN& controller = Bound(kMiniportDisk);
  ASSERT_EQ(controller.ForceRom(true), 0);
  // The 1 lets one C1h command pass before the fault strikes. The rule is added after ForceRom, so
  // it counts from the first packet of the download.
  FailNvme(0xC1, FaultKind::NvmeStatus, 0, 0x04, 1);  // the second packet
  std::vector<uint8_t> image = Pattern(40000, 1);
  Log().Clear();
  EXPECT_EQ(controller.DownloadMpisp(image.data(), 40000, 32, 0), kCommandStatusError);
  // The image needs three packets. Two in the log mean that the failing one was sent and the third
  // was not.
  EXPECT_EQ(Log().Entries(Layer::Nvme, 0xC1).size(), 2u);
  // An incomplete image must not be started, so the controller is still in ROM mode. This read
  // uses C2h and is not touched by the C1h rule.
  EXPECT_EQ(RunMode(controller), 0);
}

TEST_F(CommandRoundTripTest, ClearSmartZeroesTheSmartCounters) {
  QV5813RN& controller = Bound(kMiniportDisk);
  std::vector<uint8_t> block(512);
  // The two reads go straight to the drive as I/O commands, past the controller class, to give the
  // counter a known value of 2. CDW12 stays 0, which in NVMe means one block, so the 512-byte
  // buffer fits.
  for (uint64_t lba : {0, 1}) {
    platform::NvmeCommand read{};
    read.cdw0 = 0x02;
    read.nsid = 1;
    read.cdw10 = static_cast<uint32_t>(lba);
    ASSERT_TRUE(Drive(kMiniportDisk).Execute(read, block, false).Succeeded());
  }
  std::vector<uint8_t> smart(512);
  ASSERT_EQ(controller.ReadLogPage(smart.data(), 0x02, 512, 0xFFFFFFFF), 0);
  EXPECT_EQ(smart[64], 2);   // host read commands
  EXPECT_EQ(smart[112], 1);  // power cycles
  ASSERT_EQ(controller.SetTimeout(30), 30u);
  ASSERT_EQ(controller.ClearSmart(), 0);
  ASSERT_EQ(controller.ReadLogPage(smart.data(), 0x02, 512, 0xFFFFFFFF), 0);
  // Bytes 32 to 191 are the ten 16-byte counters of the NVMe SMART log, from data units read to
  // the number of error log entries.
  EXPECT_TRUE(std::all_of(smart.begin() + 32, smart.begin() + 192, [](uint8_t byte) { return byte == 0; }));
  // The temperature is a little-endian word in kelvin: 34h and 01h make 0134h = 308, about 35
  // degrees Celsius. It is a measurement and not a counter, so clearing leaves it.
  EXPECT_EQ(smart[1] | smart[2] << 8, 308);  // the temperature stays
}

TEST_F(CommandRoundTripTest, EraseCountsMarkBadAndMissingBlocksAndGrowWithAFormat) {
  QV5813RN& controller = Bound(kMiniportDisk);
  // Each block has a 16-bit little-endian count at twice its number; block 2000 is at byte 4,000.
  // FFFFh is no count but the mark of a bad or missing block. Blocks 5 and 7 are the bad ones in
  // the bench text.
  auto entry = [](const std::vector<uint8_t>& table, size_t block) { return platform::LoadLe16(table, 2 * block); };
  std::vector<uint8_t> table(8192);
  ASSERT_EQ(controller.ReadGlobalEraseCount(table.data(), 8192), 0);
  EXPECT_EQ(entry(table, 0), 0);
  EXPECT_EQ(entry(table, 5), 0xFFFF);
  EXPECT_EQ(entry(table, 7), 0xFFFF);
  EXPECT_EQ(entry(table, 2000), 0xFFFF);  // the drive has 2,000 blocks
  ASSERT_EQ(controller.FormatNvm(1), 0);
  // Half the length is enough here, since it covers blocks 0 to 2047. The upper half of the table
  // still holds the first read.
  ASSERT_EQ(controller.ReadGlobalEraseCount(table.data(), 4096), 0);
  // The format erases a good block once, 0 to 1, while a bad block keeps its mark and is not
  // counted up.
  EXPECT_EQ(entry(table, 0), 1);
  EXPECT_EQ(entry(table, 5), 0xFFFF);
  std::vector<uint8_t> info(4096);
  ASSERT_EQ(controller.ReadDriveInfo(info.data(), 4096), 0);
  EXPECT_EQ(info[50] | info[51] << 8, 2000);
  EXPECT_EQ(info[76] | info[77] << 8, 1024);  // the namespace granularity
}

TEST_F(CommandRoundTripTest, PcieLinkWidthInIspModeOnly) {
  QV5813RN& controller = Bound(kMiniportDisk);
  std::vector<uint8_t> config(512);
  ASSERT_EQ(controller.ReadPcieConfig(config.data(), 512), 0);
  // Bits 4 to 6 of byte 130 hold the link width; a byte of 43h, for example, gives 4.
  EXPECT_EQ((config[130] >> 4) & 7, 4);
  ASSERT_EQ(controller.ForceRom(true), 0);
  ASSERT_EQ(controller.ReadPcieConfig(config.data(), 512), 0);
  // The buffer still held the first reply, so this text must come from the second read. The length
  // of 7 is given because no terminator is required.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(config.data()), 7), "UNKNOWN");
}

TEST_F(CommandRoundTripTest, FirmwareUpdateInPiecesThenCommit) {
  QV5813RN& controller = Bound(kMiniportDisk);
  std::vector<uint8_t> image = Pattern(3 * 32768, 0x42);
  // Three pieces go out at byte offsets 0, 32768 and 65536. Their contents differ, so a piece
  // stored at a wrong offset would show in the image comparison.
  for (uint32_t offset = 0; offset < image.size(); offset += 32768) {
    ASSERT_EQ(controller.FirmwareImageDownload(image.data() + offset, 32768, offset), 0) << offset;
  }
  // Commit action 3 of NVMe activates the image in slot 1 at once, without a reset, which is why
  // the active slot can be checked right away.
  ASSERT_EQ(controller.CommitFirmware(3, 1), 0);
  EXPECT_EQ(Drive(kMiniportDisk).Slot(1).image, image);
  EXPECT_EQ(Drive(kMiniportDisk).ActiveSlot(), 1);
}

TEST_F(CommandRoundTripTest, CapacityIsWhatTheScanMeasured) {
  QV5813RN& controller = Bound(kMiniportDisk);
  EXPECT_EQ(controller.GetCapacity(), 2000000u);
  // A controller that was never bound to a device has no capacity to report and answers 0.
  QV5813RN unbound;
  EXPECT_EQ(unbound.GetCapacity(), 0u);
}

}  // namespace
