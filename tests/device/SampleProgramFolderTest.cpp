// The flash database and the firmware images that the build lays out in the program folder
// fit together and fit what the station reads from them.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "device/FirmwareFiles.h"
#include "device/FlashDatabase.h"
#include "device/FlashType.h"
#include "device/TextHelpers.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tools/SampleImageLayout.h"

namespace {

namespace layout = sample_images;

class SampleProgramFolderTest : public ::testing::Test {
 protected:
  SampleProgramFolderTest() { platform::SetProgramFolder(STATION_BUILT_PROGRAM_FOLDER); }
  ~SampleProgramFolderTest() override { platform::SetProgramFolder(""); }

  static std::vector<uint8_t> Image(std::string_view folder, std::string_view name) {
    auto bytes = platform::ReadFileBytes(std::string(STATION_BUILT_PROGRAM_FOLDER) + std::string(folder) + std::string(name));
    return bytes ? *bytes : std::vector<uint8_t>();
  }

  static std::string SectionName() {
    char name[32] = {};
    ReadFlashDbSectionName(name);
    return std::string(platform::FieldText(name));
  }
};

TEST_F(SampleProgramFolderTest, EveryListedPartLoadsWithItsFlashIdAtTheFixedPositions) {
  const std::string section = SectionName();
  EXPECT_EQ(section.rfind("QV5813RN-DataBase-", 0), 0u);
  std::vector<std::string> parts = ReadFlashDbPartNames(section, false);
  const std::vector<std::string> beta = ReadFlashDbPartNames(section, true);
  EXPECT_GE(parts.size(), 12u);
  EXPECT_FALSE(beta.empty());
  parts.insert(parts.end(), beta.begin(), beta.end());
  std::set<int> families;
  const platform::IniFile database(FlashDbPath());
  for (const std::string& part : parts) {
    SCOPED_TRACE(part);
    FlashRecord record{};
    platform::CopyToField(record.PartName, part);
    ASSERT_TRUE(LoadFlashDbEntry(record));
    const std::string line = database.ReadString(section, part, "");
    for (int i = 0; i < kFlashIdLength; ++i)
      EXPECT_EQ(ParseHexString(line.substr(3 * i), 2), static_cast<uint32_t>(record.Fields[i]));
    families.insert(GetFlashType(part));
  }
  // Every family of the folder table but the SLC mode has a part.
  EXPECT_EQ(families, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}));
}

TEST_F(SampleProgramFolderTest, EveryFamilyFolderHoldsItsImages) {
  for (int code = 0; code <= 13; ++code) {
    SCOPED_TRACE(code);
    const std::string_view folder = FlashTypeFolder(code);
    for (std::string_view name : kIspImageNames) EXPECT_FALSE(Image(folder, name).empty()) << name;
    if (code == kSlcModeFlashType) continue;
    for (std::string_view name : kRdtIspImageNames) EXPECT_FALSE(Image(folder, name).empty()) << name;
    EXPECT_EQ(Image(folder, kLightSwitchImageName).size(), layout::kLightSwitchSize);
    EXPECT_EQ(Image(folder, kRxBistImageName).empty(), !HasRxImages(code));
    EXPECT_EQ(Image(folder, kRxMpIspImageName).empty(), !HasRxImages(code));
  }
}

TEST_F(SampleProgramFolderTest, ImagesFitWhatTheStationReadsAndPatches) {
  for (int code = 0; code <= 13; ++code) {
    SCOPED_TRACE(code);
    const std::string_view folder = FlashTypeFolder(code);
    const std::vector<uint8_t> core0 = Image(folder, kIspImageNames[0]);
    const std::vector<uint8_t> core1 = Image(folder, kIspImageNames[1]);
    ASSERT_GE(core0.size(), layout::kBistOffset + layout::kBistSlotSize + layout::kLightSwitchFromEnd);
    EXPECT_LE(core0.size(), 2098176u);
    EXPECT_LE(core1.size(), 0x40000u);
    EXPECT_EQ(core0.size() % 512, 0u);
    EXPECT_EQ(Image(folder, kIspImageNames[2]).size(), core0.size());
    // The revision mark, at a multiple of 1024.
    EXPECT_EQ(layout::kRevisionMarkOffset % 1024, 0u);
    EXPECT_EQ(std::memcmp(core0.data() + layout::kRevisionMarkOffset, "ISP Rev:", 8), 0);
    // The firmware revision: eight characters, then NULs to the end of its field, so that it
    // prints as itself.
    const std::string revision(core0.begin() + layout::kFirmwareRevisionOffset,
                               core0.begin() + layout::kFirmwareRevisionOffset + layout::kFirmwareRevisionFieldSize);
    EXPECT_EQ(revision.substr(0, 5), "Q0100");
    EXPECT_EQ(revision.substr(8), std::string(8, '\0'));
    // The flash vendor command records are free for the station.
    for (size_t base : {layout::kBistOffset, core0.size() - 0x20000})
      for (size_t i = 0; i < layout::kVendorCommandRecordSize; ++i)
        EXPECT_EQ(core0[base + layout::kVendorCommandRecordOffset + i], 0);
    if (code == kSlcModeFlashType) continue;
    // The block 64 KB before the end of core 0 is the family's light-switch image.
    const std::vector<uint8_t> lightSwitch = Image(folder, kLightSwitchImageName);
    EXPECT_TRUE(std::equal(lightSwitch.begin(), lightSwitch.end(), core0.end() - layout::kLightSwitchFromEnd));
    EXPECT_LE(lightSwitch[layout::kSlcRdtLoopOffset], 127);
    EXPECT_LE(lightSwitch[layout::kTlcRdtLoopOffset], 127);
    const std::vector<uint8_t> rdtCore0 = Image(folder, kRdtIspImageNames[0]);
    EXPECT_LE(rdtCore0.size(), core0.size());
    EXPECT_EQ(std::memcmp(rdtCore0.data() + layout::kRevisionMarkOffset + 8 + 6, "RDT", 3), 0);
    if (HasRxImages(code)) {
      EXPECT_LE(Image(folder, kRxBistImageName).size(), layout::kBistSlotSize);
      EXPECT_LE(Image(folder, kRxMpIspImageName).size(), 262144u);
    }
  }
  // The B17 family carries the two-channel firmware with the large core 1.
  EXPECT_GT(Image(FlashTypeFolder(1), kIspImageNames[0]).size(), 0xA0000u);
  EXPECT_GT(Image(FlashTypeFolder(1), kIspImageNames[1]).size(), 0x20000u);
}

}  // namespace
