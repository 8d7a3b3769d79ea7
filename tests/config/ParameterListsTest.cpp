/*
 * Checks the functions that build the parameter page's lists, without a window. The position of an
 * item matters as much as its text, since the position is the stored value. Some lists change with
 * a flag or with the capacity method, and then the same position can mean something else.
 */
#include "config/ParameterLists.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Texts(std::span<const std::string_view> items) { return {items.begin(), items.end()}; }

TEST(ParameterListsTest, ListsThatDependOnTheOptions) {
  EXPECT_EQ(Texts(CapacityMethodList(false).items),
            (std::vector<std::string>{"Default", "IDEMA", "Manual", "Manual IDEMA"}));
  EXPECT_EQ(CapacityMethodList(true).items.size(), 5u);
  // The method constant is also the index into this list, so the two have to change together.
  EXPECT_EQ(CapacityMethodList(true).items[kCapacitySlcMode], "SLC Mode");

  ParameterList brevik = SpareRatioList(true);
  EXPECT_EQ(brevik.items[static_cast<size_t>(brevik.defaultIndex)], "1/64");
  ParameterList other = SpareRatioList(false);
  EXPECT_EQ(other.items[static_cast<size_t>(other.defaultIndex)], "1/32");

  EXPECT_EQ(Texts(PretestOptionList(true).items), (std::vector<std::string>{"Auto Judge Pretest Ref. Mode"}));
  EXPECT_EQ(PretestOptionList(false).items[3], "3. Reference RDT Bad");
}

TEST(ParameterListsTest, GeneratedListsKeepPositionAsStoredValue) {
  std::vector<std::string> lengths = SerialLengthItems();
  // Positions 0 to 16 carry the lengths 4 to 20, so a length is its position plus 4.
  ASSERT_EQ(lengths.size(), 17u);
  EXPECT_EQ(lengths[0], "4");
  EXPECT_EQ(lengths[kMaxSnIndex], "20");

  TemperatureListEnds halvard = TemperatureListUpperEnds(true);
  EXPECT_EQ(TemperatureItems(halvard.mt2).back(), "135 C");
  // One item per degree from the lowest temperature up, so subtracting the lowest gives the
  // position.
  EXPECT_EQ(TemperatureItems(halvard.mt1)[83 - kLowestListTemperature], "83 C");
  TemperatureListEnds other = TemperatureListUpperEnds(false);
  EXPECT_EQ(TemperatureItems(other.mt1).size(), 61u);
  EXPECT_EQ(TemperatureItems(other.mt3).back(), "130 C");
  EXPECT_TRUE(TemperatureItems(other.asicLevelSd).empty());
}

TEST(ParameterListsTest, DiskSizeListFollowsTheMethod) {
  EXPECT_EQ(DiskSizeList(kCapacityIdema, true).size(), 25u);
  EXPECT_EQ(DiskSizeList(kCapacityIdema, true)[2].text, "32GB");
  // Position 2 is 32GB with the flag and 480GB without it.
  EXPECT_EQ(DiskSizeList(kCapacityIdema, false)[2].text, "480GB");
  EXPECT_EQ(DiskSizeList(kCapacitySlcMode, false)[0].text, "81.25GB");
  // 7 is no position of the method list, and gets the same single "Auto" entry as 0, 2 and 3.
  for (int32_t method : {0, 2, 3, 7}) {
    ASSERT_EQ(DiskSizeList(method, true).size(), 1u);
    EXPECT_EQ(DiskSizeList(method, true)[0].text, "Auto");
  }
}

}  // namespace
