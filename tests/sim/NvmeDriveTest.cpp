// The simulated NVMe controller: identify, log pages, firmware download and commit, format and
// sparse reads and writes, with the layouts of the NVMe base specification.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/NvmeDrive.h"
#include "sim/NvmeLayouts.h"

namespace {

using platform::NvmeCommand;
using sim::NvmeDrive;
using sim::NvmeResult;

NvmeCommand Command(uint8_t opcode, uint32_t nsid = 0, uint32_t cdw10 = 0, uint32_t cdw11 = 0, uint32_t cdw12 = 0) {
  NvmeCommand command{};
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
  settings.capacityBlocks = 1000;
  return settings;
}

void ExpectStatus(const NvmeResult& result, uint8_t sct, uint8_t sc) {
  EXPECT_EQ(result.sct, sct);
  EXPECT_EQ(result.sc, sc);
}

TEST(NvmeDriveTest, IdentifiesControllerAndNamespace) {
  NvmeDrive drive(Settings());
  sim::IdentifyController controller;
  auto bytes = std::span(reinterpret_cast<uint8_t*>(&controller), sizeof controller);
  ASSERT_TRUE(drive.Execute(Command(0x06, 0, 1), bytes, true).Succeeded());
  EXPECT_EQ(std::string(controller.sn, 20), "SN123               ");
  EXPECT_EQ(std::string(controller.fr, 8), "FW1     ");
  EXPECT_EQ(controller.nn, 1u);
  sim::IdentifyNamespace ns;
  ASSERT_TRUE(drive.Execute(Command(0x06, 1, 0), std::span(reinterpret_cast<uint8_t*>(&ns), sizeof ns), true)
                  .Succeeded());
  EXPECT_EQ(ns.nsze, 1000u);
  EXPECT_EQ(ns.lbaf[0].lbads, 9);
  ExpectStatus(drive.Execute(Command(0x06, 2, 0), bytes, true), 0, 0x0B);
  ExpectStatus(drive.Execute(Command(0x06, 0, 0x10), bytes, true), 0, 0x02);
}

TEST(NvmeDriveTest, ReadsAndWritesSparseBlocksAndCountsThemInSmart) {
  NvmeDrive drive(Settings());
  std::vector<uint8_t> data(1024, 0x7E);
  ASSERT_TRUE(drive.Execute(Command(0x01, 1, 998, 0, 1), data, false).Succeeded());
  EXPECT_EQ(drive.Namespace().StoredBlocks(), 2u);
  std::vector<uint8_t> back(512);
  ASSERT_TRUE(drive.Execute(Command(0x02, 1, 999), back, false).Succeeded());
  EXPECT_EQ(back, std::vector<uint8_t>(512, 0x7E));
  ASSERT_TRUE(drive.Execute(Command(0x02, 1, 5), back, false).Succeeded());
  EXPECT_EQ(back, std::vector<uint8_t>(512, 0));
  ExpectStatus(drive.Execute(Command(0x02, 1, 999, 0, 1), data, false), 0, 0x80);
  ExpectStatus(drive.Execute(Command(0x02, 1, 0, 0, 3), data, false), 0, 0x04);  // buffer too small

  sim::SmartHealthLog smart;
  ASSERT_TRUE(drive.Execute(Command(0x02, 0xFFFFFFFF, 0x007F0002), std::span(reinterpret_cast<uint8_t*>(&smart), 512),
                            true)
                  .Succeeded());
  EXPECT_EQ(smart.hostWriteCommands[0], 1u);
  EXPECT_EQ(smart.hostReadCommands[0], 2u);
  EXPECT_EQ(smart.dataUnitsWritten[0], 1u);
  uint16_t temperature = smart.compositeTemperature;
  EXPECT_EQ(temperature, 308);

  ASSERT_TRUE(drive.Execute(Command(0x80, 1), {}, true).Succeeded());
  EXPECT_EQ(drive.Namespace().StoredBlocks(), 0u);
  EXPECT_EQ(drive.FormatCount(), 1u);
  ExpectStatus(drive.Execute(Command(0x80, 1, 1), {}, true), 1, 0x0A);
}

TEST(NvmeDriveTest, LogPagesAndTheirOffsets) {
  NvmeDrive drive(Settings());
  drive.VendorLogC6()[600] = 0xC6;
  std::vector<uint8_t> page(512, 0xFF);
  ASSERT_TRUE(drive.Execute(Command(0x02, 0xFFFFFFFF, 0x007F00C6, 0, 512), page, true).Succeeded());
  EXPECT_EQ(page[600 - 512], 0xC6);
  ASSERT_TRUE(drive.Execute(Command(0x02, 0xFFFFFFFF, 0x007F0001), page, true).Succeeded());
  EXPECT_EQ(page, std::vector<uint8_t>(512, 0));
  sim::FirmwareSlotLog slots;
  ASSERT_TRUE(drive.Execute(Command(0x02, 0, 0x007F0003), std::span(reinterpret_cast<uint8_t*>(&slots), 512), true)
                  .Succeeded());
  EXPECT_EQ(slots.afi, 1);
  EXPECT_EQ(std::string(slots.frs[0], 8), "FW1     ");
  ExpectStatus(drive.Execute(Command(0x02, 0, 0x007F0042), page, true), 1, 0x09);
}

TEST(NvmeDriveTest, FirmwareDownloadAndCommit) {
  NvmeDrive drive(Settings());
  ExpectStatus(drive.Execute(Command(0x10, 0, 2 | 1 << 3), {}, true), 1, 0x07);  // nothing downloaded
  ExpectStatus(drive.Execute(Command(0x10, 0, 3 | 2 << 3), {}, true), 1, 0x06);  // empty slot
  std::vector<uint8_t> piece(64, 0xAB);
  ASSERT_TRUE(drive.Execute(Command(0x11, 0, 15, 16), piece, true).Succeeded());  // 64 bytes at byte 64
  ASSERT_TRUE(drive.Execute(Command(0x11, 0, 15, 0), piece, true).Succeeded());
  EXPECT_EQ(drive.DownloadedImage().size(), 128u);
  ASSERT_TRUE(drive.Execute(Command(0x10, 0, 2 | 3 << 3), {}, true).Succeeded());
  EXPECT_EQ(drive.ActiveSlot(), 2);
  EXPECT_EQ(drive.Slot(2).image, std::vector<uint8_t>(128, 0xAB));
  EXPECT_TRUE(drive.DownloadedImage().empty());
  ExpectStatus(drive.Execute(Command(0xC0, 0, 0, 0, 0x07), {}, true), 0, 0x01);  // no vendor command yet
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
    ASSERT_TRUE(drive.Execute(Command(0xC2, 0, 512, 0, 0x40), block, true).Succeeded()) << controller;
    EXPECT_EQ(block[4], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&block[496]), 6), controller);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 48, block.begin() + 56),
              (std::vector<uint8_t>{0x2C, 0xC4, 0x08, 0x32, 0xA6, 0x00, 0, 0}));
    EXPECT_EQ(block[48 + 4 * 8 + 1], 0xFF);  // entry 4 (CE 1) is empty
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

}  // namespace
