#include "device/FlashType.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* partName;
  int flashType;
  const char* folder;
  int typeFromName;
};

// Part names of every family, and names where the order of the tests or their case decides.
const NameCase kCases[] = {
    {"B16A_TLC_512Gb", 0, "Firmware/B16/", 5},
    {"B16A_TLC_512Gb(1V8)", 11, "Firmware/B16/", 5},
    {"(1V8)_only", 0, "Firmware/B16/", 0},
    {"B17A_TLC_1Tb", 1, "Firmware/B17/", 7},
    {"B27A_TLC_512Gb", 13, "Firmware/B27A/", 10},
    {"B27B_B16_mix", 0, "Firmware/B16/", 5},  // B16 is tested first
    {"Sandisk_bics2_256Gb", 2, "Firmware/RX/BiCS2/", 3},
    {"Sandisk_bics3_512Gb", 3, "Firmware/RX/BiCS3/", 4},
    {"Sandisk_bics4_512Gb", 3, "Firmware/RX/BiCS3/", 10},
    {"Toshiba_bics2_256Gb", 4, "Firmware/TSB/BiCS2/", 3},
    {"Toshiba_bics3_512Gb", 5, "Firmware/TSB/BiCS3/", 4},
    {"Toshiba_bics4_512Gb", 6, "Firmware/TSB/BiCS4/", 10},
    {"Toshiba_BiCS4_512Gb", 4, "Firmware/TSB/BiCS2/", 0},  // the tests look for lower case
    {"toshiba_bics4", 0, "Firmware/B16/", 10},  // so do the maker names
    {"Hynix_V3_512Gb", 7, "Firmware/HYNIX/V3/", 6},
    {"Hynix_V4_512Gb", 8, "Firmware/HYNIX/V4/", 0},
    {"Hynix_V5_bics3", 7, "Firmware/HYNIX/V3/", 4},  // bics3 is tested before Hynix
    {"Samsung_V4_256Gb", 9, "Firmware/SamsungV4/", 8},
    {"N18A_QLC_1Tb", 10, "Firmware/N18/", 9},
    {"Unknown_Part", 0, "Firmware/B16/", 0},
    {"", 0, "Firmware/B16/", 0},
};

TEST(FlashTypeTest, CodesAndFolderOfEveryFamily) {
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(c.partName);
    EXPECT_EQ(GetFlashType(c.partName), c.flashType);
    EXPECT_EQ(FlashTypeFolder(GetFlashType(c.partName)), c.folder);
    EXPECT_EQ(GetFlashTypeFromName(c.partName), c.typeFromName);
  }
}

TEST(FlashTypeTest, OnlyTheCodesZeroToThirteenHaveFolders) {
  EXPECT_EQ(FlashTypeFolder(kSlcModeFlashType), "Firmware/SLCMode/");
  EXPECT_EQ(FlashTypeFolder(13), "Firmware/B27A/");
  EXPECT_TRUE(FlashTypeFolder(14).empty());
  EXPECT_TRUE(FlashTypeFolder(-1).empty());
}

}  // namespace
