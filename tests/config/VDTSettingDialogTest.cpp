/*
 * Drives the VDT settings dialog as an operator would and compares the controls, the [CID] section
 * of the configuration file and the MPParameter record. The tests that show the dialog first
 * prepare a configuration or leave the file missing, then check or change the controls in a
 * callback. Those that name the save button afterwards compare the written file as exact text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/TFM_VDTSetting.h"
#include "config/TestProcedure.h"
#include "tests/config/SettingsDialogTest.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

class VDTSettingDialogTest : public test_support::SettingsDialogTest {
 protected:
  TFM_VDTSetting& Dialog() const { return *FM_VDTSetting; }
};

TEST_F(VDTSettingDialogTest, EachLevelListHoldsSixteenLevelsWithTheirVoltages) {
  struct List {
    const toolkit::ComboBox& list;
    const char* first;
    const char* fifth;
    const char* last;
  };
  const TFM_VDTSetting& d = Dialog();
  // The sampled entries fix the scale of each list: 0.10 per level from 1.50 for VDT27 and VDT23
  // (1.50 + 4 x 0.10 = 1.90), and 0.05 per level from 1.00 for VDT12 (1.00 + 15 x 0.05 = 1.75).
  for (const List& l : std::vector<List>{
           {d.ComboBox_VDT27, "0.  VRR=1.50/VFR=1.40", "4.  VRR=1.90/VFR=1.80", "15. VRR=3.00/VFR=2.90"},
           {d.ComboBox_VDT23, "0.  VRR=1.50/VFR=1.40", "4.  VRR=1.90/VFR=1.80", "15. VRR=3.00/VFR=2.90"},
           {d.ComboBox_VDT12, "0.  VRR=1.00/VFR=0.95", "4.  VRR=1.20/VFR=1.15", "15. VRR=1.75/VFR=1.70"},
       }) {
    ASSERT_EQ(l.list.ItemCount(), 16);
    EXPECT_EQ(l.list.Item(0), l.first);
    EXPECT_EQ(l.list.Item(4), l.fifth);
    EXPECT_EQ(l.list.Item(15), l.last);
  }
  EXPECT_EQ(d.CheckBox_EnableVDT27.Caption(), "Enable VDT27 (Fsh2) && 23 (Fsh1))");
}

TEST_F(VDTSettingDialogTest, AnEmptySectionShowsTheDefaultsThatARunUses) {
  WriteConfig("[CID]\n");
  ShowAndAnswer<TFM_VDTSetting>(Dialog(), [](TFM_VDTSetting& d) {
    EXPECT_TRUE(d.CheckBox_EnableVDT27.Checked());
    EXPECT_EQ(d.ComboBox_VDT27.Text(), "14. VRR=2.90/VFR=2.80");
    EXPECT_EQ(d.ComboBox_VDT23.Text(), "13. VRR=2.80/VFR=2.70");
    EXPECT_TRUE(d.CheckBox_EnableVDT12.Checked());
    EXPECT_EQ(d.ComboBox_VDT12.Text(), "4.  VRR=1.20/VFR=1.15");
    EXPECT_TRUE(d.ComboBox_VDT27.Enabled());
    EXPECT_TRUE(d.ComboBox_VDT12.Enabled());
  });
}

TEST_F(VDTSettingDialogTest, SaveWritesTheFiveKeysInOrderAndFillsTheRecord) {
  // VDT12Enable is left out on purpose of the order check below, and level 16 is one past the last
  // list index, 15.
  WriteConfig("[CID]\nVDT27_23Enable=0\nVDT27Level=3\nVDT23Level=5\nVDT12Level=16\n");
  ShowAndAnswer<TFM_VDTSetting>(
      Dialog(),
      [](TFM_VDTSetting& d) {
        // Disabled lists keep their stored positions; a position beyond the list shows none.
        EXPECT_FALSE(d.ComboBox_VDT27.Enabled());
        EXPECT_FALSE(d.ComboBox_VDT23.Enabled());
        EXPECT_EQ(d.ComboBox_VDT27.ItemIndex(), 3);
        EXPECT_EQ(d.ComboBox_VDT23.ItemIndex(), 5);
        EXPECT_EQ(d.ComboBox_VDT12.ItemIndex(), -1);
        // A disabled list refuses the choice, so VDT27Level must still be 3 after the save.
        EXPECT_FALSE(Operator::Choose(d.ComboBox_VDT27, 7));
        // Two clicks bring the box back to checked, the default for the missing key, which is then
        // saved as 1.
        Operator::Click(d.CheckBox_EnableVDT12);
        EXPECT_FALSE(d.ComboBox_VDT12.Enabled());
        Operator::Click(d.CheckBox_EnableVDT12);
        EXPECT_TRUE(d.ComboBox_VDT12.Enabled());
      },
      "Button_VDTSave");
  // Keys already in the file keep their places and the missing one is appended, so VDT12Enable
  // follows VDT12Level here but precedes it in a new file.
  EXPECT_EQ(KeysOf("CID"), (std::vector<std::string>{"VDT27_23Enable", "VDT27Level", "VDT23Level", "VDT12Level",
                                                     "VDT12Enable"}));
  EXPECT_EQ(Config(), "[CID]\r\nVDT27_23Enable=0\r\nVDT27Level=3\r\nVDT23Level=5\r\nVDT12Level=-1\r\nVDT12Enable=1\r\n");
  EXPECT_EQ(+MPParameter.VDT27_23Enable, 0u);
  EXPECT_EQ(+MPParameter.VDT27Level, 3);
  EXPECT_EQ(+MPParameter.VDT23Level, 5);
  EXPECT_EQ(+MPParameter.VDT12Enable, 1u);
  // A list without a selection is stored as -1; the 16 that was read is not kept.
  EXPECT_EQ(+MPParameter.VDT12Level, -1);
}

TEST_F(VDTSettingDialogTest, AMissingFileIsCreatedWithTheKeysInTheDialogsOrder) {
  // Only VDT23 is changed, so the other four values written are the defaults.
  ShowAndAnswer<TFM_VDTSetting>(
      Dialog(), [](TFM_VDTSetting& d) { Operator::Choose(d.ComboBox_VDT23, 0); }, "Button_VDTSave");
  EXPECT_EQ(Config(), "[CID]\r\nVDT27_23Enable=1\r\nVDT27Level=14\r\nVDT23Level=0\r\nVDT12Enable=1\r\nVDT12Level=4\r\n");
}

}  // namespace
