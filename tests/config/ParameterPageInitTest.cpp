/*
 * Checks how the parameter page fills its drop-down lists and which controls it enables. Options
 * are set in the shared SystemIniSetting first, then InitParameterPage builds the lists and
 * captions from them, so an option set later would not be seen by these checks. Three tests
 * compare list contents through one table-driven helper. The other two put a capacity method and a
 * size position in MPParameter and look at the disk-size list, once after an operator's choice and
 * once after the page is refreshed from the record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ParameterPage.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "platform/FixedText.h"
#include "tests/config/MainWindowPagesTest.h"
#include "toolkit/Operator.h"

namespace {

// Adds nothing to the base fixture; the derived name gives these tests a suite of their own.
class ParameterPageInitTest : public test_support::MainWindowPagesTest {};

// What one list should look like, found by its control name. With a count of 0 only the emptiness
// is compared, and the other members are placeholders.
struct ListShape {
  const char* list;
  int count;
  const char* first;
  const char* last;
  int selected;
};

// Compares just the count, both ends and the selection, so a wrong item in the middle goes
// unnoticed. A wrong count ends this helper at once, because the last item is looked up at count -
// 1; the later shapes are then skipped, while the calling test carries on.
void ExpectLists(const toolkit::Form& form, const std::vector<ListShape>& shapes) {
  for (const ListShape& shape : shapes) {
    SCOPED_TRACE(shape.list);
    const auto& list = form.Find<toolkit::ComboBox>(shape.list);
    ASSERT_EQ(list.ItemCount(), shape.count);
    if (shape.count == 0) continue;
    EXPECT_EQ(list.Item(0), shape.first);
    EXPECT_EQ(list.Item(shape.count - 1), shape.last);
    EXPECT_EQ(list.ItemIndex(), shape.selected);
  }
}

TEST_F(ParameterPageInitTest, EveryListIsFilledInItsOrderWithItsDefaultSelected) {
  // Has to exist before the page is initialised: the bracketed section name is the text expected
  // in Edit_DataBaseVer below.
  WriteFile("FlashDB/Flash.SET", "[QV5813RN-DataBase-V1.00]\r\nA0=[END]\r\n");
  InitParameterPage();
  // The temperature lists hold one item per degree, ends included: 50 C to 110 C gives 110 - 50 +
  // 1 = 61 items. The selected value is a zero-based position, so 2 in the three-item PCIe lists
  // means the last item.
  ExpectLists(Window(), {
                            {"CMB_UpdateSN", 4, "20 Bytes", "Random SN", 0},
                            {"ComboBox_SNLength", 17, "4", "20", 0},
                            {"ComboBox_CapacityMethod", 4, "Default", "Manual IDEMA", 0},
                            {"ComboBox_DiskSize", 1, "Auto", "Auto", 0},
                            {"ComboBox_InternalIntv", 4, "Auto", "4", 0},
                            {"ComboBox_ExternalIntv", 4, "Auto", "4", 0},
                            {"ComboBox_SpareRatio", 4, "1/32", "1/4", 0},
                            {"ComboBox_PCIeSpeed", 3, "Gen 1", "Gen 3", 2},
                            {"ComboBox_PCIeLane", 3, "X1", "X4", 2},
                            {"ComboBox_PretestOption", 4, "0. Reference Original Bad", "3. Reference RDT Bad", 0},
                            {"ComboBox_FormFactor", 6, "2.5 Inch", "CFexpress", 4},
                            {"ComboBox_FlashClock", 8, "Default", "400 Mhz(DDR-800)", 0},
                            {"ComboBox_ScanBadCount", 6, "Disable", "0x400", 0},
                            {"ComboBox_ASPMSupport", 4, "No", "L0s & L1", 0},
                            {"ComboBox_PS0SysClock", 13, "575 Mhz", "25 Mhz", 0},
                            {"ComboBox_PS0LDPCClock", 11, "400 Mhz", "33 Mhz", 0},
                            {"ComboBox_PS0FlashClock", 11, "400 Mhz", "33 Mhz", 0},
                            {"ComboBox_MT1", 61, "50 C", "110 C", 0},
                            {"ComboBox_MT2", 66, "50 C", "115 C", 0},
                            {"ComboBox_MT3", 81, "50 C", "130 C", 0},
                            {"ComboBox_ASIC_Level_SD", 0, "", "", -1},
                            {"ComboBox_NPSS", 5, "0", "4", 0},
                            {"ComboBox_SmartTemperature", 3, "Default", "Clamp", 0},
                            {"ComboBox_OEMSecurity", 4, "Non TCG", "Pyrite", 0},
                            {"ComboBox_CCPattern", 8, "0~255", "Random", 0},
                            {"CMB_SlcNsPercentage", 7, "0%", "100%", 0},
                        });
  EXPECT_EQ(Pages().parameterPage.Label_MT1.Caption(), "MT1");
  EXPECT_EQ(Pages().parameterPage.Edit_DataBaseVer.Text(), "QV5813RN-DataBase-V1.00");
}

// The options are combined in one run, as they affect different lists. Compared with the defaults,
// the capacity methods gain a fifth item, the pretest list shrinks to one, and the ASIC level
// list, otherwise empty, gets 135 - 50 + 1 = 86 items.
TEST_F(ParameterPageInitTest, ModesChangeTheirLists) {
  SystemIniSetting.Halvard = 1;
  SystemIniSetting.EnProductionMode = 1;
  SystemIniSetting.ShowSLCModeSize = 1;
  InitParameterPage();
  ExpectLists(Window(),
              {
                  {"ComboBox_CapacityMethod", 5, "Default", "SLC Mode", 0},
                  {"ComboBox_PretestOption", 1, "Auto Judge Pretest Ref. Mode", "Auto Judge Pretest Ref. Mode", 0},
                  {"ComboBox_MT1", 76, "50 C", "125 C", 0},
                  {"ComboBox_MT2", 86, "50 C", "135 C", 0},
                  {"ComboBox_MT3", 76, "50 C", "125 C", 0},
                  {"ComboBox_ASIC_Level_SD", 86, "50 C", "135 C", 0},
              });
  // The same three labels are reused with other captions in this mode, so the control names no
  // longer match what the operator reads.
  EXPECT_EQ(Pages().parameterPage.Label_MT1.Caption(), "Nand Lvl 3");
  EXPECT_EQ(Pages().parameterPage.Label_MT2.Caption(), "Nand Lvl SD");
  EXPECT_EQ(Pages().parameterPage.Label_MT3.Caption(), "ASIC Lvl 3");
}

// Halvard is set as well, yet MT1 keeps its default 61 items instead of 76 and the label stays
// "MT2": Brevik takes precedence there. The default spare ratio is position 4, not the first.
TEST_F(ParameterPageInitTest, BrevikModeHasItsSpareRatiosAndKeepsTheTemperatureLabels) {
  SystemIniSetting.Halvard = 1;
  SystemIniSetting.Brevik = 1;
  InitParameterPage();
  ExpectLists(Window(), {{"ComboBox_SpareRatio", 6, "1/4", "1/96", 4}, {"ComboBox_MT1", 61, "50 C", "110 C", 0}});
  EXPECT_EQ(Pages().parameterPage.Label_MT2.Caption(), "MT2");
}

// The disk-size list and the capacity controls after the operator picks a capacity method (the
// page unlocked), with the record's stored size position.
TEST_F(ParameterPageInitTest, CapacityMethodChoosesTheSizeListAndTheEnabledControls) {
  // Makes method 4 available, which the last two cases and the reset to position 4 in the loop
  // depend on.
  SystemIniSetting.ShowSLCModeSize = 1;
  InitParameterPage();
  test_support::MainWindowPages& f = Pages();
  ShowPage(f.parameterPage.TS_Parameter);
  // A stored position past the end is treated differently by method. Method 1 has three sizes, so
  // position 3 selects nothing; the single "Auto" item is shown even for position 2; method 4 has
  // four sizes, yet a stored 7 still shows one. A null unit leaves the caption unchecked.
  struct Case {
    int method;
    int storedIndex;
    int count;
    const char* shown;  // "" for no selection
    bool listEnabled;
    bool manualEnabled;
    const char* unit;
  } cases[] = {
      {0, 2, 1, "Auto", true, false, nullptr},
      {1, 2, 3, "480GB", true, false, nullptr},
      {1, 3, 3, "", true, false, nullptr},
      {2, 2, 1, "Auto", false, true, "sectors"},
      {3, 0, 1, "Auto", false, true, "GB"},
      {4, 3, 4, "650GB", true, false, nullptr},
      {4, 7, 4, "81.25GB", true, false, nullptr},
  };
  for (const Case& c : cases) {
    // Method and stored position in one number: method 4 with position 7 is traced as 47.
    SCOPED_TRACE(c.method * 10 + c.storedIndex);
    MPParameter.DiskSizeIndex = c.storedIndex;
    // Moves the list off the method under test, so that the choice below is a real change of
    // selection: method 0 starts from 4, the others from 0.
    f.parameterPage.ComboBox_CapacityMethod.SetItemIndex(c.method == 0 ? 4 : 0);
    ASSERT_TRUE(toolkit::Operator::Choose(f.parameterPage.ComboBox_CapacityMethod, c.method));
    EXPECT_EQ(f.parameterPage.ComboBox_DiskSize.ItemCount(), c.count);
    EXPECT_EQ(f.parameterPage.ComboBox_DiskSize.Text(), c.shown);
    EXPECT_EQ(f.parameterPage.ComboBox_DiskSize.Enabled(), c.listEnabled);
    EXPECT_EQ(f.parameterPage.Label_DiskSize.Enabled(), c.listEnabled);
    EXPECT_EQ(f.parameterPage.Edit_ManualCapacitySectors.Enabled(), c.manualEnabled);
    EXPECT_EQ(f.parameterPage.Label_SetCapacityManual.Enabled(), c.manualEnabled);
    EXPECT_EQ(f.parameterPage.Label_Sectors.Enabled(), c.manualEnabled);
    if (c.unit != nullptr) {
      EXPECT_EQ(f.parameterPage.Label_Sectors.Caption(), c.unit);
    }
  }
}

// Here the method comes from the record, not from an operator's choice. Without the option the
// list has positions 0 to 3, so 4 selects nothing, and the size list must still fall back to its
// single "Auto" item.
TEST_F(ParameterPageInitTest, StoredMethodOutsideTheListShowsTheAutoSizes) {
  InitParameterPage();
  MPParameter.CapacityMethod = 4;  // "SLC Mode" is not listed without its option
  MPParameter.DiskSizeIndex = 0;
  Pages().parameterPage.UpdateParameterPageUI(Window());
  EXPECT_EQ(Pages().parameterPage.ComboBox_CapacityMethod.ItemIndex(), -1);
  EXPECT_EQ(Pages().parameterPage.ComboBox_DiskSize.ItemCount(), 1);
  EXPECT_EQ(Pages().parameterPage.ComboBox_DiskSize.Text(), "Auto");
}

}  // namespace
