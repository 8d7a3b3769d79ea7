// The simulated NVMe controller: identify, log pages, firmware download and commit, format and
// sparse reads and writes, with the layouts of the NVMe base specification.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "sim/NvmeDrive.h"
#include "sim/NvmeLayouts.h"

namespace {

using platform::NvmeCommand;
using sim::NvmeDrive;
using sim::NvmeResult;

// Sends raw commands to the simulated NVMe controller and checks the data, status and state they
// leave. Command fills the standard fields and Vendor those of the vendor opcodes; both go to
// Execute with a buffer and a flag that is true for admin and false for I/O commands. The flag
// decides the meaning of an opcode: 0x02 reads a log page with true and blocks with false. A drive
// keeps its namespaces, firmware, flash and RAM between commands, so their order matters. RunMode
// is 0 in the ROM, 1 under the MPISP and 2 under the ISP firmware.
NvmeCommand Command(uint8_t opcode, uint32_t nsid = 0, uint32_t cdw10 = 0, uint32_t cdw11 = 0, uint32_t cdw12 = 0) {
  NvmeCommand command{};
  // The opcode is the low byte of dword 0; the fields not set here stay zero from the value
  // initialisation.
  command.cdw0 = opcode;
  command.nsid = nsid;
  command.cdw10 = cdw10;
  command.cdw11 = cdw11;
  command.cdw12 = cdw12;
  return command;
}

sim::NvmeDriveSettings Settings() {
  sim::NvmeDriveSettings settings;
  settings.serial = "SN123";
  settings.model = "MODEL X";
  settings.firmware = "FW1";
  // Valid block addresses run from 0 to 999, which the range checks in the tests rely on.
  settings.capacityBlocks = 1000;
  return settings;
}

// sct is the status code type and sc the code within it. Type 0 holds generic codes and type 1
// command-specific ones, so the same sc means different errors under the two types.
void ExpectStatus(const NvmeResult& result, uint8_t sct, uint8_t sc) {
  EXPECT_EQ(result.sct, sct);
  EXPECT_EQ(result.sc, sc);
}

TEST(NvmeDriveTest, IdentifiesControllerAndNamespace) {
  NvmeDrive drive(Settings());
  sim::IdentifyController controller;
  auto bytes = std::span(reinterpret_cast<uint8_t*>(&controller), sizeof controller);
  // cdw10 chooses the structure: 1 asks for the controller and 0 for the namespace named in nsid.
  ASSERT_TRUE(drive.Execute(Command(0x06, 0, 1), bytes, true).Succeeded());
  // The field is padded with spaces to its 20 characters and has no terminator, hence the explicit
  // length.
  EXPECT_EQ(std::string(controller.sn, 20), "SN123               ");
  EXPECT_EQ(std::string(controller.fr, 8), "FW1     ");
  EXPECT_EQ(controller.nn, 2u);
  sim::IdentifyNamespace ns;
  ASSERT_TRUE(drive.Execute(Command(0x06, 1, 0), std::span(reinterpret_cast<uint8_t*>(&ns), sizeof ns), true)
                  .Succeeded());
  EXPECT_EQ(ns.nsze, 1000u);
  // lbads is an exponent: 2^9 = 512 bytes here and 2^12 = 4096 for format 1. nlbaf counts from
  // zero, so 1 means two formats.
  EXPECT_EQ(ns.lbaf[0].lbads, 9);
  EXPECT_EQ(ns.nlbaf, 1) << "a 4 KB format beside the 512-byte one in use";
  EXPECT_EQ(ns.lbaf[1].lbads, 12);
  EXPECT_EQ(controller.npss, sim::kSimPowerStateCount - 1);
  const std::span<const uint8_t> identify(reinterpret_cast<const uint8_t*>(&controller), sizeof controller);
  // The power state descriptors begin at byte 2048, and their maximum power counts hundredths of a
  // watt, so 900 is 9 W.
  EXPECT_EQ(platform::LoadLe16(identify, 2048), 900) << "power state 0 at 9 W";
  EXPECT_EQ(std::string(controller.subnqn).substr(0, 27), "nqn.2014.08.org.nvmexpress:");
  // Namespace 3 lies above the controller's limit of 2 and is an invalid namespace; the next line
  // asks for a structure the drive does not offer and gets an invalid field.
  ExpectStatus(drive.Execute(Command(0x06, 3, 0), bytes, true), 0, 0x0B);
  ExpectStatus(drive.Execute(Command(0x06, 0, 0x10), bytes, true), 0, 0x02);
}

TEST(NvmeDriveTest, ReadsAndWritesSparseBlocksAndCountsThemInSmart) {
  NvmeDrive drive(Settings());
  std::vector<uint8_t> data(1024, 0x7E);
  // cdw12 holds the block count less one, so 1 means two blocks: 998 and 999, the last ones of the
  // drive.
  ASSERT_TRUE(drive.Execute(Command(0x01, 1, 998, 0, 1), data, false).Succeeded());
  EXPECT_EQ(drive.Namespace()->StoredBlocks(), 2u);
  std::vector<uint8_t> back(512);
  ASSERT_TRUE(drive.Execute(Command(0x02, 1, 999), back, false).Succeeded());
  EXPECT_EQ(back, std::vector<uint8_t>(512, 0x7E));
  ASSERT_TRUE(drive.Execute(Command(0x02, 1, 5), back, false).Succeeded());
  EXPECT_EQ(back, std::vector<uint8_t>(512, 0));
  // Starting at 999, two blocks would reach 1000, one past the end, so the range check answers.
  // The line after it asks for four blocks, 2048 bytes, with a buffer of 1024.
  ExpectStatus(drive.Execute(Command(0x02, 1, 999, 0, 1), data, false), 0, 0x80);
  ExpectStatus(drive.Execute(Command(0x02, 1, 0, 0, 3), data, false), 0, 0x04);  // buffer too small

  sim::SmartHealthLog smart;
  // The upper half of cdw10 is the dword count less one and the low byte the log page: 0x7F gives
  // 128 dwords, or 512 bytes, of page 2.
  ASSERT_TRUE(drive.Execute(Command(0x02, 0xFFFFFFFF, 0x007F0002), std::span(reinterpret_cast<uint8_t*>(&smart), 512),
                            true)
                  .Succeeded());
  EXPECT_EQ(smart.hostWriteCommands[0], 1u);
  // Four reads were sent, but the two refused ones do not count.
  EXPECT_EQ(smart.hostReadCommands[0], 2u);
  // A data unit is a thousand 512-byte sectors, rounded up, so the two sectors written already
  // make 1.
  EXPECT_EQ(smart.dataUnitsWritten[0], 1u);
  uint16_t temperature = smart.compositeTemperature;
  // The temperature is in kelvin: 308 is 35 degrees Celsius.
  EXPECT_EQ(temperature, 308);

  ASSERT_TRUE(drive.Execute(Command(0x80, 1), {}, true).Succeeded());
  EXPECT_EQ(drive.Namespace()->StoredBlocks(), 0u);
  EXPECT_EQ(drive.FormatCount(), 1u);
  // Format 1 is listed by identify, but formatting to it is refused, so blocks stay at 512 bytes.
  ExpectStatus(drive.Execute(Command(0x80, 1, 1), {}, true), 1, 0x0A);
}

TEST(NvmeDriveTest, LogPagesAndTheirOffsets) {
  NvmeDrive drive(Settings());
  drive.VendorLogC6()[620] = 0xC6;
  std::vector<uint8_t> page(512, 0xFF);
  // cdw12 is the byte offset into the log. Reading 512 bytes from 512 puts the log's byte 620 at
  // index 108 of the buffer.
  ASSERT_TRUE(drive.Execute(Command(0x02, 0xFFFFFFFF, 0x007F00C6, 0, 512), page, true).Succeeded());
  EXPECT_EQ(page[620 - 512], 0xC6);
  ASSERT_TRUE(drive.Execute(Command(0x02, 0xFFFFFFFF, 0x007F0001), page, true).Succeeded());
  // The buffer still held the previous page and its 0xFF fill, so the zeros must come from this
  // read.
  EXPECT_EQ(page, std::vector<uint8_t>(512, 0));
  sim::FirmwareSlotLog slots;
  ASSERT_TRUE(drive.Execute(Command(0x02, 0, 0x007F0003), std::span(reinterpret_cast<uint8_t*>(&slots), 512), true)
                  .Succeeded());
  EXPECT_EQ(slots.afi, 1);
  EXPECT_EQ(std::string(slots.frs[0], 8), "FW1     ");
  ExpectStatus(drive.Execute(Command(0x02, 0, 0x007F0042), page, true), 1, 0x09);
}

TEST(NvmeDriveTest, VendorLogCountersFollowTheHostWritesAndTheEraseCounts) {
  sim::NvmeDriveSettings settings = Settings();
  settings.flashBlocks = 4;
  settings.badBlocks = {3};
  NvmeDrive drive(settings);
  std::vector<uint8_t> data(1024, 0x11);
  ASSERT_TRUE(drive.Execute(Command(0x01, 1, 0, 0, 1), data, false).Succeeded());  // two blocks
  sim::VendorLogC6 log;
  auto bytes = std::span(reinterpret_cast<uint8_t*>(&log), sizeof log);
  // 0xFF in the upper half asks for 256 dwords, which is 1024 bytes of the log.
  ASSERT_TRUE(drive.Execute(Command(0x02, 0xFFFFFFFF, 0x00FF00C6), bytes, true).Succeeded());
  EXPECT_EQ(log.hostWriteSectors, 2u);
  EXPECT_EQ(log.tlcWriteSectors, 2u);
  EXPECT_EQ(log.reallocatedSectors, 0u) << "the bench's own bad block is not a grown one";
  EXPECT_EQ(log.maxEraseCount, 0u);
  EXPECT_EQ(log.waiInteger, 1u);
}

TEST(NvmeDriveTest, FirmwareDownloadAndCommit) {
  NvmeDrive drive(Settings());
  // cdw10 joins the slot in bits 0 to 2 with the commit action from bit 3 on: this is slot 2 with
  // action 1, which needs a downloaded image.
  ExpectStatus(drive.Execute(Command(0x10, 0, 2 | 1 << 3), {}, true), 1, 0x07);  // nothing downloaded
  // Action 2 activates an image already in the slot, so the missing download is no matter here;
  // slot 3 being empty is what fails.
  ExpectStatus(drive.Execute(Command(0x10, 0, 3 | 2 << 3), {}, true), 1, 0x06);  // empty slot
  std::vector<uint8_t> piece(64, 0xAB);
  // The length is in dwords less one and the offset in dwords: 15 gives 64 bytes and 16 gives byte
  // 64. The second half is sent first, so the pieces may arrive out of order.
  ASSERT_TRUE(drive.Execute(Command(0x11, 0, 15, 16), piece, true).Succeeded());  // 64 bytes at byte 64
  ASSERT_TRUE(drive.Execute(Command(0x11, 0, 15, 0), piece, true).Succeeded());
  EXPECT_EQ(drive.DownloadedImage().size(), 128u);
  // Action 3 activates at once, so slot 2 is active without a reset, and the commit also empties
  // the download buffer.
  ASSERT_TRUE(drive.Execute(Command(0x10, 0, 2 | 3 << 3), {}, true).Succeeded());
  EXPECT_EQ(drive.ActiveSlot(), 2);
  EXPECT_EQ(drive.Slot(2).image, std::vector<uint8_t>(128, 0xAB));
  EXPECT_TRUE(drive.DownloadedImage().empty());
  ExpectStatus(drive.Execute(Command(0xC0, 0, 0, 0, 0x7F), {}, true), 0, 0x01);  // an unknown vendor command
  ExpectStatus(drive.Execute(Command(0x09), {}, true), 0, 0x01);
}

}  // namespace

namespace {

TEST(NvmeDriveTest, FlashIdBlockCarriesRunModeFlashIdsAndSignatureOfEachControllerModel) {
  for (const char* controller : {"QV5813", "QV5810"}) {
    sim::NvmeDriveSettings settings = Settings();
    settings.controller = controller;
    settings.runMode = 1;
    NvmeDrive drive(settings);
    std::vector<uint8_t> block(2048, 0xAA);
    // Vendor commands give the length as a plain dword count, not less one: 512 dwords fill the
    // 2048-byte block.
    ASSERT_TRUE(drive.Execute(Command(0xC2, 0, 512, 0, 0x40), block, true).Succeeded()) << controller;
    EXPECT_EQ(block[4], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&block[496]), 6), controller);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 48, block.begin() + 56),
              (std::vector<uint8_t>{0x2C, 0xC4, 0x08, 0x32, 0xA6, 0x00, 0, 0}));
    // Entries are 8 bytes wide from byte 48, so entry 4 starts at 80 and this is its second byte.
    EXPECT_EQ(block[48 + 4 * 8 + 1], 0xFF);  // entry 4 (CE 1) is empty
    // Changing the mode between two reads shows that byte 4 is filled from the current state, not
    // from the starting settings.
    drive.SetRunMode(2);
    ASSERT_TRUE(drive.Execute(Command(0xC2, 0, 512, 0, 0x40), block, true).Succeeded());
    EXPECT_EQ(block[4], 2);
  }
  // A controller of another maker knows no vendor command.
  sim::NvmeDriveSettings other = Settings();
  other.controller.clear();
  NvmeDrive drive(other);
  std::vector<uint8_t> block(2048);
  ExpectStatus(drive.Execute(Command(0xC2, 0, 512, 0, 0x40), block, true), 0, 0x01);
}

TEST(NvmeDriveTest, FlashIdStandsInTheDriveInformationWhenTheBlockSaysSo) {
  for (bool inDriveInfo : {false, true}) {
    sim::NvmeDriveSettings settings = Settings();
    settings.flashId = {0x98, 0x3E, 0x99, 0xB3, 0x7A, 0xF2};
    settings.flashIdInDriveInfo = inDriveInfo;
    NvmeDrive drive(settings);
    std::vector<uint8_t> block(2048);
    ASSERT_TRUE(drive.Execute(Command(0xC2, 0, 512, 0, 0x40), block, true).Succeeded());
    // Byte 48 has two uses: with the setting on it begins a text in place of the first flash id,
    // and with it off it holds the id itself.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&block[48]), 7) == "QV5813P", inDriveInfo);
    EXPECT_EQ(block[48] == 0x98, !inDriveInfo);
    std::vector<uint8_t> info(1024, 0xAA);
    ASSERT_TRUE(drive.Execute(Command(0xC2, 0, 256, 0, 0x87), info, true).Succeeded());
    // The drive information carries the flash id at byte 240 under both settings. The six bytes
    // given are filled up with zeros to the eight of an entry.
    EXPECT_EQ(std::vector<uint8_t>(info.begin() + 240, info.begin() + 248),
              (std::vector<uint8_t>{0x98, 0x3E, 0x99, 0xB3, 0x7A, 0xF2, 0, 0}));
    EXPECT_EQ(info[0], 0);
  }
}

}  // namespace

namespace {

// Takes the length in bytes and stores it in cdw10 as dwords; a length that is not a multiple of 4
// is rounded down by the division.
NvmeCommand Vendor(uint8_t opcode, uint32_t length, uint32_t cdw12, uint32_t cdw13 = 0, uint32_t cdw14 = 0) {
  NvmeCommand command = Command(opcode, 0, length / 4, 0, cdw12);
  command.cdw13 = cdw13;
  command.cdw14 = cdw14;
  return command;
}

TEST(NvmeDriveTest, NamespacesKeepTheCapacityBudgetAndTheirAttachment) {
  NvmeDrive drive(Settings());  // 1,000 blocks in namespace 1
  std::vector<uint8_t> none(4096);
  // cdw10 = 1 means delete, and the namespace id of all ones addresses every namespace, so the
  // whole capacity returns to the budget.
  ASSERT_TRUE(drive.Execute(Command(0x0D, 0xFFFFFFFF, 1), none, true).Succeeded());
  EXPECT_TRUE(drive.Namespaces().empty());
  EXPECT_EQ(drive.UnallocatedBlocks(), 1000u);

  // Creates a namespace with its sizes passed in an identify structure. The new identifier comes
  // back in dw0 of the result; nsid asks for a certain one and 0 leaves the choice to the drive.
  auto create = [&drive](uint32_t nsid, uint64_t nsze, uint64_t ncap, bool slc) {
    sim::IdentifyNamespace data{};
    data.nsze = nsze;
    data.ncap = ncap;
    data.slcNamespace = slc ? 1 : 0;
    return drive.Execute(Command(0x0D, nsid, 0), std::span(reinterpret_cast<uint8_t*>(&data), sizeof data), true);
  };
  ExpectStatus(create(1, 0, 0, false), 0, 0x02);
  ExpectStatus(create(1, 100, 50, false), 0, 0x02);  // no thin provisioning
  // An SLC block costs three of the budget: 334 need 1002 of 1000 and fail, while the 300 created
  // next take 900 and leave 100.
  ExpectStatus(create(1, 334, 334, true), 1, 0x15);  // three blocks of the budget each
  NvmeResult slc = create(1, 300, 300, true);
  ASSERT_TRUE(slc.Succeeded());
  EXPECT_EQ(slc.dw0, 1u);
  // 101 blocks exceed the 100 left by one; the next request takes exactly 100 and brings the
  // budget to zero.
  ExpectStatus(create(2, 101, 101, false), 1, 0x15);
  NvmeResult tlc = create(0, 100, 100, false);  // the lowest free identifier
  ASSERT_TRUE(tlc.Succeeded());
  EXPECT_EQ(tlc.dw0, 2u);
  // The budget is empty as well, but the answer is that the identifier is taken, so that check
  // comes before the one for capacity.
  ExpectStatus(create(1, 1, 1, false), 1, 0x16);
  EXPECT_EQ(drive.UnallocatedBlocks(), 0u);

  // Attachment to the controller list that names this controller (id 0).
  std::vector<uint8_t> list(4096);
  // The list starts with a 16-bit count of entries, followed by 16-bit controller ids, low byte
  // first.
  list[0] = 1;
  list[2] = 1;  // controller 1: not this one
  ExpectStatus(drive.Execute(Command(0x15, 1, 0), list, true), 1, 0x1C);
  list[2] = 0;
  ExpectStatus(drive.Execute(Command(0x15, 3, 0), list, true), 0, 0x0B);
  ASSERT_TRUE(drive.Execute(Command(0x15, 1, 0), list, true).Succeeded());
  // Attaching twice and detaching what is not attached are errors with their own codes. Namespace
  // 2 was created but not attached, so a new namespace starts detached.
  ExpectStatus(drive.Execute(Command(0x15, 1, 0), list, true), 1, 0x18);
  ExpectStatus(drive.Execute(Command(0x15, 2, 1), list, true), 1, 0x1A);
  EXPECT_TRUE(drive.Namespaces().at(1).attached);
  EXPECT_FALSE(drive.Namespaces().at(2).attached);

  // Identify shows the attached SLC namespace, zeros for the detached one; reads and writes and
  // formats need an attached namespace.
  sim::IdentifyNamespace ns;
  auto bytes = std::span(reinterpret_cast<uint8_t*>(&ns), sizeof ns);
  ASSERT_TRUE(drive.Execute(Command(0x06, 1, 0), bytes, true).Succeeded());
  EXPECT_EQ(ns.nsze, 300u);
  EXPECT_EQ(ns.slcNamespace, 1);
  // Identify succeeds for a detached namespace and gives zeros, whereas the read and the format
  // below refuse it as invalid.
  ASSERT_TRUE(drive.Execute(Command(0x06, 2, 0), bytes, true).Succeeded());
  EXPECT_EQ(ns.nsze, 0u);
  std::vector<uint8_t> block(512);
  ExpectStatus(drive.Execute(Command(0x02, 2, 0), block, false), 0, 0x0B);
  ExpectStatus(drive.Execute(Command(0x80, 2), {}, true), 0, 0x0B);
  ASSERT_TRUE(drive.Execute(Command(0x0D, 1, 1), none, true).Succeeded());
  EXPECT_EQ(drive.Namespace(1), nullptr);
  ExpectStatus(drive.Execute(Command(0x0D, 1, 1), none, true), 0, 0x0B);
}

TEST(NvmeDriveTest, CodeGoesIntoRamInOrderOnlyWhileTheRomRuns) {
  NvmeDrive drive(Settings());  // runs its ISP firmware
  std::vector<uint8_t> packet(1024, 0x77);
  ExpectStatus(drive.Execute(Vendor(0xC1, 1024, 0x88), packet, true), 0, 0x0C);
  // This command drops the drive from its ISP firmware to the ROM, the state in which the code
  // pieces below are accepted.
  ASSERT_TRUE(drive.Execute(Vendor(0xC0, 0, 0x01, 1), {}, true).Succeeded());
  EXPECT_EQ(drive.RunMode(), 0);
  // The top bit of cdw12 marks a load in pieces. A piece must be whole 512-byte sectors, which
  // 1000 bytes are not.
  ExpectStatus(drive.Execute(Vendor(0xC1, 1000, 0x80000088), packet, true), 0, 0x02);  // no whole sectors
  ExpectStatus(drive.Execute(Vendor(0xC1, 2048, 0x80000088), packet, true), 0, 0x04);  // less data than said
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 1024, 0x80000088, 0), packet, true).Succeeded());
  // The first piece held sectors 0 and 1, so a piece that starts at 3 leaves a gap and is refused
  // without disturbing the load.
  ExpectStatus(drive.Execute(Vendor(0xC1, 1024, 0x80000088, 3), packet, true), 0, 0x0C);  // sector 2 comes next
  EXPECT_EQ(drive.RunMode(), 0);
  // The top bit of cdw13 marks the last piece and the rest is its first sector, 2. Only with this
  // piece does the loaded code start and the mode become 1.
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 1024, 0x80000088, 0x80000002, 1), packet, true).Succeeded());
  EXPECT_EQ(drive.CodeImage(), std::vector<uint8_t>(2048, 0x77));
  EXPECT_TRUE(drive.CodeImageFinal());
  EXPECT_EQ(drive.RunMode(), 1);
}

TEST(NvmeDriveTest, FlashPagesReadErasedUntilWrittenAndOnlyWithTheStoredPageSelector) {
  NvmeDrive drive(Settings());
  std::vector<uint8_t> page(1024);
  // cdw13 joins block 3 in the low half with page 5 in the high half; cdw14 matches the first
  // argument of WriteFlashPage.
  ASSERT_TRUE(drive.Execute(Vendor(0xC2, 1024, 0x814E, 3 | 5 << 16, 1), page, true).Succeeded());
  EXPECT_EQ(page, std::vector<uint8_t>(1024, 0xFF));
  drive.WriteFlashPage(1, 3, 5, std::vector<uint8_t>(100, 0x12));
  ASSERT_TRUE(drive.Execute(Vendor(0xC2, 1024, 0x814E, 3 | 5 << 16, 1), page, true).Succeeded());
  EXPECT_EQ(page[99], 0x12);
  EXPECT_EQ(page[100], 0xFF);
  ExpectStatus(drive.Execute(Vendor(0xC2, 1024, 0x824E, 3 | 5 << 16, 1), page, true), 0, 0x02);
  ExpectStatus(drive.Execute(Vendor(0xC2, 1024, 0x814E, 5000, 1), page, true), 0, 0x02);  // no such block
}

TEST(NvmeDriveTest, TheInfoBlockIsStoredInBothCopiesFromItsFirstPage) {
  NvmeDrive drive(Settings());
  std::vector<uint8_t> block(20000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 20000, 0x8A), block, true).Succeeded());
  for (uint8_t copy : {0, 1}) {
    std::vector<uint8_t> first = drive.FlashPage(copy, sim::kSimInfoBlockFlashBlock, sim::kSimFirstInfoBlockPage);
    std::vector<uint8_t> second = drive.FlashPage(copy, sim::kSimInfoBlockFlashBlock, sim::kSimFirstInfoBlockPage + 1);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 16384, first.begin())) << int(copy);
    EXPECT_TRUE(std::equal(block.begin() + 16384, block.end(), second.begin())) << int(copy);
    // A flash page holds 16384 bytes, so 20000 bytes leave 3616 on the second page and index 3616
    // is the first one not written.
    EXPECT_EQ(second[20000 - 16384], 0xFF);  // the rest of the last page stays erased
  }
  // The copies stand under 0 and 1; under 2 the same place is still erased.
  EXPECT_EQ(drive.FlashPage(2, sim::kSimInfoBlockFlashBlock, sim::kSimFirstInfoBlockPage)[0], 0xFF);
}

// The ISP firmware's start after a run keeps the info block's core 0 (its last part, of the
// size the MP info block gives) from the copies' first page, so the option block inside core 0
// stands 64 KB before its end there.
TEST(NvmeDriveTest, TheStartedIspFirmwareKeepsCore0FromTheInfoBlockCopiesFirstPage) {
  NvmeDrive drive(Settings());
  // Core 0 must be the last part of the info block, since the firmware finds it by its size from
  // the end.
  constexpr size_t kCore0 = 128 * 1024, kBefore = 20000 + 16384;  // tables and core 1 before it
  std::vector<uint8_t> info(kBefore + kCore0, 0x33), mpInfo(8192, 0), code(1024, 1), isp(2048, 2);
  // Fills the eight 16 KB pages of core 0 with 0x40 to 0x47, so a page's first byte tells which
  // part of core 0 it holds.
  for (size_t i = 0; i < kCore0; ++i) info[kBefore + i] = static_cast<uint8_t>(i / 16384 + 0x40);
  const std::string option = "OPTBLOCK";
  std::copy(option.begin(), option.end(), mpInfo.begin());
  std::copy(option.begin(), option.end(), info.end() - 0x10000);
  // The size of core 0 is stored as text in kilobytes; it has to agree with kCore0, or the part
  // kept would begin elsewhere.
  std::memcpy(mpInfo.data() + 0x1348, "128", 3);
  ASSERT_TRUE(drive.Execute(Vendor(0xC0, 0, 0x01, 1), {}, true).Succeeded());
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 1024, 0x88), code, true).Succeeded());
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 2048, 0x89), isp, true).Succeeded());
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, static_cast<uint32_t>(info.size()), 0x8A), info, true).Succeeded());
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 8192, 0x58), mpInfo, true).Succeeded());
  // The reset starts the ISP firmware and with it the move of core 0, so the info block and MP
  // info block must be written before it.
  ASSERT_TRUE(drive.Execute(Vendor(0xC0, 0, 0x02), {}, true).Succeeded());
  ASSERT_EQ(drive.RunMode(), 2);
  const uint32_t first = sim::kSimFirstInfoBlockPage, block = sim::kSimInfoBlockFlashBlock;
  for (uint8_t copy : {0, 1}) {
    EXPECT_EQ(drive.FlashPage(copy, block, first)[0], 0x40) << int(copy);
    EXPECT_EQ(drive.FlashPage(copy, block, first + 7)[0], 0x47) << int(copy);
    // 128 KB less 64 KB is 65536 bytes into core 0, and divided by 16384 that is its page 4.
    const std::vector<uint8_t> optionPage = drive.FlashPage(copy, block, first + (kCore0 - 0x10000) / 16384);
    EXPECT_EQ(std::string(optionPage.begin(), optionPage.begin() + 8), option) << int(copy);
    EXPECT_EQ(drive.FlashPage(copy, block, first + 8)[0], 0xFF) << "nothing after core 0";
  }
  EXPECT_EQ(drive.InfoBlock(), info) << "the saved info block stays as written";
}

TEST(NvmeDriveTest, RamReadsWhatTheWritesLeftAtAnyAddress) {
  NvmeDrive drive(Settings());
  std::vector<uint8_t> pattern(65536, 0x5A), patch(16, 0x11), back(32768);
  // The pattern covers 0x40040000 to 0x4004FFFF. The patch lies inside it at 0x40048008, so a read
  // from 0x40048000 shows it at bytes 8 to 23 with the pattern on both sides.
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 65536, 0x8B, 0x40040000), pattern, true).Succeeded());
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 16, 0x8B, 0x40048008), patch, true).Succeeded());
  ASSERT_TRUE(drive.Execute(Vendor(0xC2, 32768, 0x62, 0x40048000), back, true).Succeeded());
  EXPECT_EQ(back[0], 0x5A);
  EXPECT_EQ(back[8], 0x11);
  EXPECT_EQ(back[24], 0x5A);
  // This read begins 16 KB before the pattern's end and runs 16 KB past it, so one buffer shows
  // the edge between written and unwritten RAM.
  ASSERT_TRUE(drive.Execute(Vendor(0xC2, 32768, 0x62, 0x4004C000), back, true).Succeeded());
  EXPECT_EQ(back[0x3FFF], 0x5A);  // the write's last byte
  EXPECT_EQ(back[0x4000], 0);     // past it: never written
}

TEST(NvmeDriveTest, RxMpispDataReadsShowTheRunningImageOnlyUnderTheMpisp) {
  NvmeDrive drive(Settings());  // runs its ISP firmware
  std::vector<uint8_t> data(2048);
  ExpectStatus(drive.Execute(Vendor(0xC2, 2048, 0xFE, 0), data, true), 0, 0x0C);
  ASSERT_TRUE(drive.Execute(Vendor(0xC0, 0, 0x01, 1), {}, true).Succeeded());
  std::vector<uint8_t> image(5120);
  // Marks the image's 2048-byte windows 1, 2 and 3; the third is half full, since 5120 is two and
  // a half windows.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i / 2048 + 1);
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 5120, 0x88), image, true).Succeeded());
  for (uint32_t k = 0; k < 7; ++k) {
    // The fill differs from image bytes and from zero, so a window past the image must have been
    // zeroed by the drive.
    std::fill(data.begin(), data.end(), 0xEE);
    ASSERT_TRUE(drive.Execute(Vendor(0xC2, 2048, 0xFE, k), data, true).Succeeded()) << k;
    // Window 2 starts at byte 4096, inside the image, but ends at 6143, beyond it: its first byte
    // is 3 and its last 0. Windows 3 to 6 are zeros and 7 is refused.
    EXPECT_EQ(data[0], k < 3 ? k + 1 : 0) << k;
    EXPECT_EQ(data[2047], k < 2 ? k + 1 : 0) << k;  // the image ends at 5 KB
  }
  ExpectStatus(drive.Execute(Vendor(0xC2, 2048, 0xFE, 7), data, true), 0, 0x02);
}

TEST(NvmeDriveTest, AResetStartsTheIspInFlashOrTheRom) {
  NvmeDrive drive(Settings());
  ASSERT_TRUE(drive.Execute(Vendor(0xC0, 0, 0x01, 1), {}, true).Succeeded());
  ASSERT_TRUE(drive.Execute(Vendor(0xC0, 0, 0x02), {}, true).Succeeded());
  EXPECT_EQ(drive.RunMode(), 2);  // it began in ISP mode: its flash holds the ISP
  sim::NvmeDriveSettings blank = Settings();
  // A drive that begins in ROM mode has no ISP in its flash, unlike the one above.
  blank.runMode = 0;
  NvmeDrive rom(blank);
  std::vector<uint8_t> code(1024, 1), isp(2048, 2);
  ASSERT_TRUE(rom.Execute(Vendor(0xC1, 1024, 0x88), code, true).Succeeded());
  ASSERT_TRUE(rom.Execute(Vendor(0xC0, 0, 0x02), {}, true).Succeeded());
  EXPECT_EQ(rom.RunMode(), 0);  // nothing in flash: back to the ROM
  // The code load is sent again because the reset put the drive back in the ROM; the ISP load that
  // follows is what makes the next reset end in mode 2.
  ASSERT_TRUE(rom.Execute(Vendor(0xC1, 1024, 0x88), code, true).Succeeded());
  ASSERT_TRUE(rom.Execute(Vendor(0xC1, 2048, 0x89), isp, true).Succeeded());
  ASSERT_TRUE(rom.Execute(Vendor(0xC0, 0, 0x02), {}, true).Succeeded());
  EXPECT_EQ(rom.RunMode(), 2);
}

TEST(NvmeDriveTest, TheSpiRomIsProgrammedOnlyUnderTheMpisp) {
  NvmeDrive drive(Settings());  // runs its ISP firmware
  std::vector<uint8_t> spi(65536, 0x66);
  ExpectStatus(drive.Execute(Vendor(0xC1, 65536, 0x8C), spi, true), 0, 0x0C);
  // The refused command left nothing behind, so the mode is checked before the image is stored.
  EXPECT_TRUE(drive.SpiImage().empty());
  ASSERT_TRUE(drive.Execute(Vendor(0xC0, 0, 0x01, 1), {}, true).Succeeded());
  std::vector<uint8_t> code(1024, 1);
  // Loading the code starts the MPISP, and the same 0x8C command that failed above now succeeds.
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 1024, 0x88), code, true).Succeeded());
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 65536, 0x8C), spi, true).Succeeded());
  EXPECT_EQ(drive.SpiImage(), spi);
}

TEST(NvmeDriveTest, AnErasedSystemBlockLeavesTheRomToStartAtTheNextReset) {
  // The rows take both ends of the system block range, 0 and kSimSystemBlocks - 1, the first block
  // beyond it, and the two blocks whose loss also empties stored data.
  struct Case {
    uint32_t block;
    uint8_t modeAfterReset;
    bool infoBlockKept, mpInfoKept;
  } cases[] = {
      {sim::kSimSystemBlocks, 2, true, true},  // the first block past the system blocks
      {0, 0, true, true},
      {sim::kSimInfoBlockFlashBlock, 0, false, true},
      {sim::kSimMpInfoFlashBlock, 0, true, false},
      {sim::kSimSystemBlocks - 1, 0, true, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.block);
    NvmeDrive drive(Settings());  // its flash holds the ISP firmware
    std::vector<uint8_t> info(1024, 0x11), mpInfo(8192, 0x22), read(8192);
    ASSERT_TRUE(drive.Execute(Vendor(0xC1, 1024, 0x8A), info, true).Succeeded());
    ASSERT_TRUE(drive.Execute(Vendor(0xC1, 8192, 0x58), mpInfo, true).Succeeded());
    // Both info blocks are written before this erase, so a lost one can be put down to the erase
    // and not to a missing write.
    ASSERT_TRUE(drive.Execute(Vendor(0xC0, 0, 0x04, test.block), {}, true).Succeeded());
    EXPECT_EQ(drive.RunMode(), 2) << "the running firmware goes on until the reset";
    ASSERT_TRUE(drive.Execute(Vendor(0xC0, 0, 0x02), {}, true).Succeeded());
    EXPECT_EQ(drive.RunMode(), test.modeAfterReset);
    EXPECT_EQ(drive.InfoBlock().empty(), !test.infoBlockKept);
    // The MP info block is read back through a command, which works in mode 0 as well as mode 2;
    // an erased one reads as zeros, not 0xFF.
    ASSERT_TRUE(drive.Execute(Vendor(0xC2, 8192, 0x58), read, true).Succeeded());
    EXPECT_EQ(read[0], test.mpInfoKept ? 0x22 : 0x00);
    EXPECT_EQ(drive.EraseCounts()[test.block], 1);
  }
}

TEST(NvmeDriveTest, AnErasedMpInfoBlockIsNotTakenByTheNextIspStart) {
  NvmeDrive drive(Settings());
  std::vector<uint8_t> mpInfo(8192, 0x22), code(1024, 1), isp(2048, 2);
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 8192, 0x58), mpInfo, true).Succeeded());
  ASSERT_TRUE(drive.Execute(Vendor(0xC0, 0, 0x04, sim::kSimMpInfoFlashBlock), {}, true).Succeeded());
  // New code and a new ISP go in after the erase, so the reset can reach mode 2 again while the MP
  // info block stays erased.
  ASSERT_TRUE(drive.Execute(Vendor(0xC0, 0, 0x01, 1), {}, true).Succeeded());
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 1024, 0x88), code, true).Succeeded());
  ASSERT_TRUE(drive.Execute(Vendor(0xC1, 2048, 0x89), isp, true).Succeeded());
  ASSERT_TRUE(drive.Execute(Vendor(0xC0, 0, 0x02), {}, true).Succeeded());
  EXPECT_EQ(drive.RunMode(), 2);
  // The firmware does start, but with the MP info block erased there is no identity to take from
  // it.
  EXPECT_FALSE(drive.Programmed()) << "the identity stays the bench's";
}

}  // namespace
