/*
 * Fills a drive setting table from a known template, a known flash record and chosen options, then
 * compares single 32-bit words with expected values. The first group changes the shared
 * configuration, options or record and calls the build again, so a row in a table of cases has to
 * set whatever it depends on. The second group opens simulated drives, lets the automatic setting
 * work out its mode from them and checks which words that mode rewrites. Both groups point the
 * global AppDir at a folder of their own, because the code under test writes its binary files
 * below it.
 */
#include "engine/DriveSettingTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/CommonServices.h"
#include "device/LayoutBytes.h"
#include "device/QV5813RN.h"
#include "device/StorageDevice.h"
#include "engine/PortMPContext.h"
#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "sim/FaultInjector.h"
#include "tests/support/bench/BenchTest.h"

namespace {

using Table = std::array<uint8_t, kDriveSettingTableSize>;

// Holds the inputs of the build with values chosen so that a result shows its source: template
// words carry their index, record bytes carry their offset. A test changes only what it is about
// and then calls Build().
class DriveSettingTableTest : public test_support::StationFolderTest {
 protected:
  DriveSettingTableTest() : store_(std::make_unique<RunFileStore>()) {
    // AppDir is a global that outlives the test, so the destructor empties it again. The table
    // file that the first test reads back is written into this DriveSetting folder.
    AppDir = Folder();
    platform::CreateDirectory(InFolder("DriveSetting"));
    // The template: every word 0x11111100 + its index, so kept words are told apart.
    for (size_t at = 0; at < kDriveSettingTemplateSize; at += 4) {
      platform::StoreLe32(template_, at, 0x11111100 + at / 4);
    }
    // The flash record: byte n = n's low byte, then the bytes the build reads.
    const std::span<uint8_t> record = Record();
    // The value wraps at 256, so offset 0x104 holds 0x04. The lines below overwrite the few places
    // that the build interprets, and they have to come after this loop.
    for (size_t n = 0; n < kFlashRecordParameterBytes; ++n) record[n] = static_cast<uint8_t>(n);
    record[0] = 0x2C;                             // Micron
    platform::StoreLe32(record, 0xA0, 1);         // not the three-word driving
    platform::StoreLe32(record, 0x2C, 0x100000);  // Brevik ratio 0x100000 / 0x400 = 1024
    platform::StoreLe32(record, 0x38, 0x400);
    record[0x98] = 0x10;                          // bit 4: word 0x044 = 0
    // The automatic driving test finds a in the low digit of word 0x05C and b in the four words
    // from 0x0B0.
    record[0xD8] = 0x09;                          // a = 1, b = 2
    record[0x110] = 0x7A;                         // flash ODT 0xA, controller ODT 7
    // Each level gets a word of its own so that the one picked can be recognised in word 0x05C: a
    // = 1 leads to 0x301, and a manual FlashDriving of 2 leads to 0x302.
    for (uint32_t level = 0; level < 4; ++level) platform::StoreLe32(record, 0xA8 + 4 * level, 0x300 + level);
    config_.FlashClock = 1;
    platform::CopyToField(config_.FlashPartNum, "Micron_B17A_TLC");
  }
  ~DriveSettingTableTest() override { AppDir.clear(); }

  // The result is a view into store_, not a copy, so a write through it changes what the next
  // Build() reads.
  std::span<uint8_t> Record() {
    return LayoutBytes(store_->FlashRecord).subspan(kFlashRecordParameterOffset, kFlashRecordParameterBytes);
  }

  // Starts from a zeroed table with a fresh copy of the template, so nothing carries over from an
  // earlier build, while changes a test made to template_ do take part. It expects success; the
  // test of a refusal therefore calls the build directly.
  Table Build() {
    Table table{};
    std::copy(template_.begin(), template_.end(), table.begin());
    refusal_.clear();
    EXPECT_TRUE(BuildDriveSettingTable(table, *store_, config_, options_, refusal_)) << refusal_;
    return table;
  }

  std::unique_ptr<RunFileStore> store_;
  std::array<uint8_t, kDriveSettingTemplateSize> template_{};
  _TestProcedureStruct config_;
  __SYSTEM_INI options_{};
  std::string refusal_;
};

TEST_F(DriveSettingTableTest, FlashRecordFixedWordsAndTheWrittenFile) {
  config_.FormFactor = 2;
  config_.CapacitySectors = 0x3A386030;
  config_.SpareRatioIndex = 3;
  config_.PretestOption = 0;
  const Table table = Build();
  // The flash record parameters are copied unchanged to table offset 0x200. The automatic driving
  // test relies on this when it turns table entries into record offsets.
  EXPECT_EQ(0, std::memcmp(table.data() + 0x200, Record().data(), kFlashRecordParameterBytes));
  // The fixture's FlashClock index 1 stands for 50.
  EXPECT_EQ(platform::LoadLe32(table, 0x000), 50u);
  EXPECT_EQ(platform::LoadLe32(table, 0x004), 0x11111101u) << "kept";
  EXPECT_EQ(platform::LoadLe32(table, 0x008), 5u);
  EXPECT_EQ(platform::LoadLe32(table, 0x00C), 0x80000000u);
  EXPECT_EQ(platform::LoadLe32(table, 0x010), 0x80000000u);
  EXPECT_EQ(platform::LoadLe32(table, 0x014), 0x3A386030u);
  EXPECT_EQ(platform::LoadLe32(table, 0x018), 0u);
  EXPECT_EQ(platform::LoadLe32(table, 0x01C), 3u) << "the index itself outside the Brevik mode";
  for (size_t at : {0x020, 0x024, 0x028, 0x030}) EXPECT_EQ(platform::LoadLe32(table, at), 0u) << at;
  EXPECT_EQ(platform::LoadLe32(table, 0x044), 0u);
  EXPECT_EQ(platform::LoadLe32(table, 0x074), 7u) << "flash kind of B17";
  // The table is longer than its template. The part behind it was zeroed by Build() and has to
  // stay zero.
  EXPECT_TRUE(std::all_of(table.begin() + kDriveSettingTemplateSize, table.end(), [](uint8_t b) { return b == 0; }));

  // The file holds the finished table cut to the template's size, without the zero tail.
  const auto written = platform::ReadFileBytes(InFolder("DriveSetting/DriveSettingTable_modify.bin"));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, std::vector<uint8_t>(table.begin(), table.begin() + kDriveSettingTemplateSize));
}

TEST_F(DriveSettingTableTest, FlashClock) {
  struct Case {
    uint8_t maker;
    uint32_t wordA0;
    const char* part;
    int32_t index;
    uint32_t mhz;
  };
  // Index 0 derives the clock from the maker byte, record word A0h and the part name: maker 0x2C
  // with B17 gives 333 when the word is 3 but 266 when it is 1. Index 5 and 7 name a clock
  // directly, whatever the maker. Index 8 has no clock, so word 0 keeps its template value
  // 0x11111100.
  const Case cases[] = {
      {0x2C, 3, "Micron_B17A", 0, 333}, {0x2C, 3, "Micron_B27A", 0, 325}, {0x2C, 1, "Micron_B17A", 0, 266},
      {0x89, 3, "Intel_B16A", 0, 325},  {0x98, 0, "Toshiba_bics4", 0, 333}, {0x45, 0, "Sandisk_bics3", 0, 266},
      {0xAD, 3, "Hynix_V4", 0, 266},    {0xEC, 3, "Samsung", 0, 266},     {0x01, 3, "Unknown", 0, 200},
      {0x01, 0, "Unknown", 5, 325},     {0x01, 0, "Unknown", 7, 400},      {0x01, 0, "Unknown", 8, 0x11111100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + " index " + std::to_string(c.index));
    // Record and configuration are set anew in each pass, because they keep their values from the
    // row before.
    Record()[0] = c.maker;
    platform::StoreLe32(Record(), 0xA0, c.wordA0);
    platform::CopyToField(config_.FlashPartNum, c.part);
    config_.FlashClock = c.index;
    EXPECT_EQ(platform::LoadLe32(Build(), 0x000), c.mhz);
  }
}

TEST_F(DriveSettingTableTest, PretestOptionWords) {
  options_.ShowScanBadCount = 1;
  // Index 3 stands for a scan count of 256. It counts only while ShowScanBadCount is set, as the
  // end of this test shows.
  config_.ScanBadCount = 3;  // 256
  struct Case {
    int32_t option;
    int32_t doNotEraseBad;
    uint32_t flag40, erase34, scan3C, word64, word68;
  };
  // Template values of the two words: 0x64 / 4 = 0x19 gives 0x11111119 and 0x68 / 4 = 0x1A gives
  // 0x1111111A. Finding them in the result means the build left the word alone.
  const uint32_t kept64 = 0x11111100 + 0x64 / 4;
  const uint32_t kept68 = 0x11111100 + 0x68 / 4;
  // Option 1 clears the flag and the scan count and leaves word 0x064 alone. DoNotEraseBad turns
  // the 64 of word 0x034 into 0, except under option 3, which keeps 64. Of these options, 2 is the
  // one that writes word 0x068.
  const Case cases[] = {
      {0, 0, 1, 64, 256, 1, kept68}, {0, 1, 1, 0, 256, 1, kept68}, {1, 0, 0, 64, 0, kept64, kept68},
      {1, 1, 0, 0, 0, kept64, kept68}, {2, 1, 1, 0, 256, 1, 1},   {3, 1, 1, 64, 256, 1, kept68},
      {4, 0, 1, 64, 256, 1, kept68},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + "/" + std::to_string(c.doNotEraseBad));
    config_.PretestOption = c.option;
    options_.DoNotEraseBad = c.doNotEraseBad;
    const Table table = Build();
    EXPECT_EQ(platform::LoadLe32(table, 0x018), static_cast<uint32_t>(c.option));
    EXPECT_EQ(platform::LoadLe32(table, 0x040), c.flag40);
    EXPECT_EQ(platform::LoadLe32(table, 0x034), c.erase34);
    EXPECT_EQ(platform::LoadLe32(table, 0x03C), c.scan3C);
    EXPECT_EQ(platform::LoadLe32(table, 0x064), c.word64);
    EXPECT_EQ(platform::LoadLe32(table, 0x068), c.word68);
  }
  options_.ShowScanBadCount = 0;
  config_.PretestOption = 0;
  // ScanBadCount is still 3 here, but with its option off the count falls back to 64 instead of
  // 256.
  EXPECT_EQ(platform::LoadLe32(Build(), 0x03C), 64u);
}

// Without manual driving: the driving entries of the table by form factor and record word A0h,
// the ODT nibbles of record byte 110h unless the form factor or the option turns them off.
TEST_F(DriveSettingTableTest, AutomaticDriving) {
  struct Case {
    int32_t formFactor;
    uint32_t wordA0;
    int32_t odtOff;
    size_t entry;
    uint32_t flashOdt, controllerOdt;
  };
  // The entry starts at 0xB7 and moves by 2 for form factors 3 and 5, by 4 for form factor 4, and
  // by another 6 when record word A0h is 3. Form factor 4 with word 3 gives 0xB7 + 4 + 6 = 0xC1.
  // Form factors 3 and 5 have no ODT even with the option at 0; the last row loses it through the
  // option.
  const Case cases[] = {
      {0, 1, 0, 0xB7, 0xA, 7}, {4, 1, 0, 0xBB, 0xA, 7}, {4, 3, 0, 0xC1, 0xA, 7},
      {3, 1, 0, 0xB9, 0, 0},   {5, 3, 0, 0xBF, 0, 0},   {0, 3, 1, 0xBD, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.formFactor) + "/" + std::to_string(c.wordA0));
    config_.FormFactor = c.formFactor;
    platform::StoreLe32(Record(), 0xA0, c.wordA0);
    options_.FlashChipODTOff = c.odtOff;
    const Table table = Build();
    EXPECT_EQ(platform::LoadLe32(table, 0x058), 0u);
    // With flash ODT 0xA the word is 0xA0 | 0x301 = 0x3A1; without ODT it stays 0x301.
    EXPECT_EQ(platform::LoadLe32(table, 0x05C), c.flashOdt << 4 | 0x301) << "a = 1";
    for (size_t i = 0; i < 4; ++i) {
      // An entry counts 32-bit words from the start of the table, and the record begins at 0x200.
      // Entry 0xB7 is table offset 0x2DC, thus record offset 0xDC, whose byte is 0xDC by the
      // fixture's pattern. The entry after it supplies the words from 0x090 in the same way: 0xE0.
      EXPECT_EQ(platform::LoadLe32(table, 0x080 + 4 * i), (4 * c.entry - 0x200) & 0xFF);
      EXPECT_EQ(platform::LoadLe32(table, 0x090 + 4 * i), (4 * (c.entry + 1) - 0x200) & 0xFF);
      EXPECT_EQ(platform::LoadLe32(table, 0x0A0 + 4 * i), c.controllerOdt);
      EXPECT_EQ(platform::LoadLe32(table, 0x0B0 + 4 * i), 2u) << "b";
    }
  }
}

TEST_F(DriveSettingTableTest, ManualDriving) {
  config_.ManualDriving = 1;
  config_.FlashDriving = 2;
  // Wider than one hex digit on purpose: only the low digit 0xF reaches word 0x05C.
  config_.FlashODT = 0x1F;
  // Both ends of the range of levels, 0 and 12, and the first value beyond it.
  const int32_t io[4] = {0, 1, 12, 13};
  for (size_t i = 0; i < 4; ++i) {
    config_.ControlIODrivingCH[i] = io[i];
    config_.DataDrivingCH[i] = 12 - static_cast<int32_t>(i);
    config_.ControllerODTCH[i] = static_cast<int32_t>(i) + 1;
    config_.SchmittWindowCH[i] = static_cast<int32_t>(i) + 5;
  }
  for (int32_t fw2 : {0, 1}) {
    SCOPED_TRACE(fw2);
    options_.Fw2Firmware = fw2;
    const Table table = Build();
    EXPECT_EQ(platform::LoadLe32(table, 0x058), 1u);
    // The ODT digit is added only with Fw2Firmware, which gives 0x3F2; without it the word is
    // 0x302.
    EXPECT_EQ(platform::LoadLe32(table, 0x05C), 0x302u + (fw2 ? 0xF0 : 0));
    // A level n becomes 0x33 + 0x11 * n, so 0 gives 0x33, 1 gives 0x44 and 12 gives 0xFF.
    const uint32_t ioDriving[4] = {0x33, 0x44, 0xFF, 0x11111100 + 0x8C / 4};  // 13 is no level: kept
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(platform::LoadLe32(table, 0x080 + 4 * i), ioDriving[i]) << i;
      // The data levels run down from 12, so the four channels expect 0xFF, 0xEE, 0xDD and 0xCC.
      // Different values per channel would reveal swapped channels.
      EXPECT_EQ(platform::LoadLe32(table, 0x090 + 4 * i), 0x33 + 0x11 * (12 - i)) << i;
      EXPECT_EQ(platform::LoadLe32(table, 0x0A0 + 4 * i), i + 1) << i;
      EXPECT_EQ(platform::LoadLe32(table, 0x0B0 + 4 * i), i + 5) << i;
    }
  }
}

TEST_F(DriveSettingTableTest, FeatureFlags) {
  struct Case {
    int32_t fw2, halvard, brevik, chunk, endToEnd, showSecurity, security, showRpmb, rpmb, large, fw2Large;
    uint32_t flags;
  };
  // Bits 1 and 2 (0x06) are set in all rows. The chunk setting adds 0x08 and end-to-end adds 0x01.
  // Halvard together with Brevik adds 0x10, but not under Fw2Firmware. Security 2 adds 0x20 if its
  // option shows it, while 7 adds nothing. The row with 0xE006 turns on RPMB and both large-core
  // options at once, and RPMB without its show option has no effect.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x06},   {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x0E},
      {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0x1E},   {0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0x0F},
      {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0x0E},   {0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0x26},
      {0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0x06},   {0, 0, 0, 0, 0, 1, 7, 0, 0, 0, 0, 0x06},
      {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0xE006}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x06},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flags " << std::hex << c.flags);
    options_.Fw2Firmware = c.fw2;
    options_.Halvard = c.halvard;
    options_.Brevik = c.brevik;
    config_.Enable4KChunk = static_cast<uint32_t>(c.chunk);
    config_.EnableEndToEnd = static_cast<uint32_t>(c.endToEnd);
    options_.ShowSecurity = c.showSecurity;
    config_.Security = c.security;
    options_.ShowSupportRPMB = c.showRpmb;
    config_.SupportRPMB = static_cast<uint32_t>(c.rpmb);
    options_.LargeCore1Isp = c.large;
    options_.Fw2LargeCore1 = c.fw2Large;
    EXPECT_EQ(platform::LoadLe32(Build(), 0x06C), c.flags);
  }
}

TEST_F(DriveSettingTableTest, OptionWordsAndTheTwoChannelSectorCounts) {
  // Bit 0 is set here although the options are off, to prove that the build clears it and keeps
  // the other 31 bits.
  platform::StoreLe32(template_, 0x070, 0xFFFFFFF1);
  platform::StoreLe32(template_, 0x078, 0x100);
  const Table plain = Build();
  EXPECT_EQ(platform::LoadLe32(plain, 0x070), 0xFFFFFFF0u);
  EXPECT_EQ(platform::LoadLe32(plain, 0x078), 0x101u);
  EXPECT_EQ(platform::LoadLe32(plain, 0x07C), 0x11111100u + 0x7C / 4) << "kept";
  EXPECT_EQ(platform::LoadLe32(plain, 0x0C0), 0x11111100u + 0xC0 / 4) << "kept";
  EXPECT_EQ(platform::LoadLe32(plain, 0x0C8), 0x11111100u + 0xC8 / 4) << "kept";
  EXPECT_EQ(platform::LoadLe32(plain, 0x054), 0u);

  config_.EnableWholeCardSLC = 1;
  config_.DisableODT = 1;
  config_.DisableTranAdj = 1;
  options_.ShowDisableTranAdj = 1;
  options_.ShowRWODTAlwaysOn = 1;
  options_.BypassB16SpecialID = 1;
  options_.Fw2Firmware = 1;
  options_.Brevik = 1;
  config_.SpareRatioIndex = 5;
  // 0xA0000 + 511 bytes are 0x500 whole sectors of 512 bytes, and the incomplete one is dropped.
  // The second length, 0x30000, gives 0x180.
  store_->IspCore0Length = 0xA0000 + 511;  // sectors counted down
  store_->IspCore1Length = 0x30000;
  const Table table = Build();
  EXPECT_EQ(platform::LoadLe32(table, 0x070), 0xFFFFFFF1u);
  EXPECT_EQ(platform::LoadLe32(table, 0x054), 1u);
  // In the Brevik mode the index is translated: 5 becomes 96, where the first test finds its index
  // 3 unchanged.
  EXPECT_EQ(platform::LoadLe32(table, 0x01C), 96u);
  EXPECT_EQ(platform::LoadLe32(table, 0x078), 60u) << "a ratio of exactly 1024";
  EXPECT_EQ(platform::LoadLe32(table, 0x07C), (0x11111100u + 0x7C / 4) | 1);
  EXPECT_EQ(platform::LoadLe32(table, 0x0C0), (0x11111100u + 0xC0 / 4) | 1);
  EXPECT_EQ(platform::LoadLe32(table, 0x0C4), 0u);
  EXPECT_EQ(platform::LoadLe32(table, 0x0C8), 0x500u);
  EXPECT_EQ(platform::LoadLe32(table, 0x0CC), 0x180u);

  // 0x100000 / 0x3FF is 1025 in whole numbers, just over the limit of 1024, so the word changes
  // from 60 to 120.
  platform::StoreLe32(Record(), 0x38, 0x3FF);
  EXPECT_EQ(platform::LoadLe32(Build(), 0x078), 120u);
}

TEST_F(DriveSettingTableTest, ChannelAndChipEnableMasksNeedTheOptionAndTheConfiguration) {
  // Any value other than zero selects a channel, as the 5 shows. Entry i sets bit i: channels 0
  // and 2 give 0x5, chips 1 to 3 give 0xE.
  const int32_t channels[4] = {1, 0, 5, 0};
  const int32_t chips[4] = {0, 1, 1, 1};
  for (size_t i = 0; i < 4; ++i) {
    config_.CHSelect[i] = channels[i];
    config_.CESelect[i] = chips[i];
  }
  config_.EnableChCeMap = 1;
  // The configuration asks for the map, but while the option ShowCHCEMap is off the mask stays 0.
  EXPECT_EQ(platform::LoadLe32(Build(), 0x024), 0u);
  options_.ShowCHCEMap = 1;
  const Table table = Build();
  EXPECT_EQ(platform::LoadLe32(table, 0x024), 0x5u);
  EXPECT_EQ(platform::LoadLe32(table, 0x028), 0xEu);
}

TEST_F(DriveSettingTableTest, BrevikModeWithoutTheDivisorIsRefused) {
  options_.Brevik = 1;
  // The Brevik ratio divides by this record word, so a zero has to be refused before the division.
  platform::StoreLe32(Record(), 0x38, 0);
  Table table{};
  std::copy(template_.begin(), template_.end(), table.begin());
  const Table before = table;
  EXPECT_FALSE(BuildDriveSettingTable(table, *store_, config_, options_, refusal_));
  EXPECT_THAT(refusal_, ::testing::HasSubstr("38h"));
  // A refusal leaves no trace: the table is as it was before the call, and no file is written.
  EXPECT_EQ(table, before);
  EXPECT_FALSE(platform::FileExists(InFolder("DriveSetting/DriveSettingTable_modify.bin")));
}

// The automatic drive setting against drives of the bench in their run modes.
class AutoDriveSettingTest : public test_support::BenchTest {
 protected:
  void SetUp() override {
    AppDir = Folder();
    platform::CreateDirectory(InFolder("DriveSetting"));
    // Disk 0 runs in mode 2 with RDT firmware, disk 1 in mode 2 without that version, and disk 2
    // in mode 1. Disk 3 equals disk 0, except that its 0xC2 commands fail once two of them have
    // passed.
    UseBench(R"([Disk0]
Kind=NvmeMiniport
RunMode=2
IspVersion=Q1000-RDT
[Disk1]
Kind=NvmeMiniport
RunMode=2
[Disk2]
Kind=NvmeMiniport
RunMode=1
[Disk3]
Kind=NvmeMiniport
RunMode=2
IspVersion=Q1000-RDT
[Fault0]
Device=PHYSICALDRIVE3
On=nvme:0xC2
Fail=status:0,2
After=2
Times=0
)");
  }
  void TearDown() override { AppDir.clear(); }

  // Opens a disk of the bench and detects its controller. The fixture owns both objects, so the
  // returned pointer stays valid until the test ends, even when later calls make the vectors grow.
  // Calls are stored in order, and a repeated disk gets a new pair.
  QV5813RN* Drive(uint32_t disk) {
    devices_.push_back(std::make_unique<StorageDevice>());
    EXPECT_TRUE(devices_.back()->OpenPhysicalDrive(disk, SCAN_MINIPORT_NVME));
    controllers_.push_back(std::make_unique<QV5813RN>());
    EXPECT_TRUE(controllers_.back()->Detect(devices_.back().get())) << disk;
    return controllers_.back().get();
  }

  // Declared before the controllers so that it is destroyed after them, since each controller was
  // detected on one of these devices.
  std::vector<std::unique_ptr<StorageDevice>> devices_;
  std::vector<std::unique_ptr<QV5813RN>> controllers_;
};

TEST_F(AutoDriveSettingTest, ModeByRunModeAndFirmware) {
  EXPECT_EQ(DetectAutoDriveSetting(Drive(0)), kAutoDriveRdt);
  EXPECT_EQ(DetectAutoDriveSetting(Drive(1)), kAutoDriveIsp);
  EXPECT_EQ(DetectAutoDriveSetting(Drive(2)), kAutoDriveNormal);
  EXPECT_EQ(DetectAutoDriveSetting(nullptr), kAutoDriveNormal);
  // Its detection's and the flash-ID read pass, the drive-information read fails.
  QV5813RN* rdtWithoutDriveInfo = Drive(3);
  EXPECT_EQ(DetectAutoDriveSetting(rdtWithoutDriveInfo), kAutoDriveIsp);
  // Added only now, so the detection of disk 1 and its mode check above ran undisturbed. Index 1
  // below is disk 1 because it was the second one opened.
  Bench().Faults().Add(sim::FaultRule{.device = "PHYSICALDRIVE1", .layer = sim::Layer::Nvme, .code = 0xC2,
                                      .kind = sim::FaultKind::NvmeStatus, .sc = 2});
  EXPECT_EQ(DetectAutoDriveSetting(controllers_[1].get()), kAutoDriveNormal) << "a failed flash-ID read";
}

TEST_F(AutoDriveSettingTest, TableWordsByMode) {
  struct Case {
    uint32_t disk;
    int32_t doNotEraseBad;
    uint32_t pretestOption, word18, flag40, erase34, scan3C, word68;
  };
  // Word 0x018 gains the top bit and the mode's number, and keeps the 0x10 it had. The RDT mode
  // changes the pretest option from 1 to 3 and leaves the scan count alone; the ISP mode is the
  // one that writes word 0x068. Unlike option 3 in the build above, the RDT mode does obey
  // DoNotEraseBad.
  const Case cases[] = {
      {0, 1, 3, 0x80000003 | 0x10, 1, 0, 0x5555, 0x6666},
      {1, 0, 1, 0x80000002 | 0x10, 1, 64, 64, 1},
      {1, 1, 1, 0x80000002 | 0x10, 1, 0, 64, 1},
      {2, 0, 1, 0x80000000 | 0x10, 1, 64, 64, 0x6666},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disk);
    Table table{};
    // Markers that no mode writes itself, so a word that was left alone can be told from one that
    // was set.
    platform::StoreLe32(table, 0x018, 0x10);
    platform::StoreLe32(table, 0x03C, 0x5555);
    platform::StoreLe32(table, 0x068, 0x6666);
    __SYSTEM_INI options{};
    options.DoNotEraseBad = c.doNotEraseBad;
    uint32_t pretestOption = 1;
    ApplyAutoDriveSetting(Drive(c.disk), 5, pretestOption, table, options);
    EXPECT_EQ(pretestOption, c.pretestOption);
    EXPECT_EQ(platform::LoadLe32(table, 0x018), c.word18);
    EXPECT_EQ(platform::LoadLe32(table, 0x040), c.flag40);
    EXPECT_EQ(platform::LoadLe32(table, 0x034), c.erase34);
    EXPECT_EQ(platform::LoadLe32(table, 0x03C), c.scan3C);
    EXPECT_EQ(platform::LoadLe32(table, 0x064), 1u);
    EXPECT_EQ(platform::LoadLe32(table, 0x068), c.word68);
  }
  // SaveProductionModeBin is 0 in these options, so no file appears for port 5.
  EXPECT_FALSE(platform::FileExists(InFolder("DriveSetting/DriveSettingTable_Auto_Port5.bin")));
}

TEST_F(AutoDriveSettingTest, SavedTableOfThePort) {
  Table table{};
  // The factor 7 is odd, so the bytes repeat only after 256 and shifted contents would not match.
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7);
  __SYSTEM_INI options{};
  options.SaveProductionModeBin = 1;
  uint32_t pretestOption = 0;
  ApplyAutoDriveSetting(Drive(1), 11, pretestOption, table, options);
  const auto written = platform::ReadFileBytes(InFolder("DriveSetting/DriveSettingTable_Auto_Port11.bin"));
  ASSERT_TRUE(written);
  // Compared with the table after the call, because the call changes words in it before saving.
  EXPECT_EQ(*written, std::vector<uint8_t>(table.begin(), table.begin() + kDriveSettingTemplateSize));
}

// A port's context gives its drive, its port index and its pretest option.
TEST_F(AutoDriveSettingTest, ByThePortsContext) {
  auto context = std::make_unique<PortMPContext>();
  PortMapEntry entry{};
  entry.Controller = Drive(0);
  // The context refers to this local entry, so clearing its Controller further down takes the
  // drive away from the port.
  context->PortMapEntry = &entry;
  context->UiPortIndex = 7;
  context->PretestOption = 1;
  Table table{};
  __SYSTEM_INI options{};
  options.SaveProductionModeBin = 1;
  ApplyAutoDriveSetting(*context, table, options);
  EXPECT_EQ(context->PretestOption, 3u) << "the RDT firmware";
  EXPECT_TRUE(platform::FileExists(InFolder("DriveSetting/DriveSettingTable_Auto_Port7.bin")));
  entry.Controller = nullptr;
  context->PretestOption = 1;
  ApplyAutoDriveSetting(*context, table, options);
  EXPECT_EQ(context->PretestOption, 1u) << "no drive: the normal setting";
}

}  // namespace
