/*
 * Drives the manual-driving dialog and compares three views of the same settings: the combo boxes,
 * the [TESTPROCEDURE] keys of a configuration file and the global MPParameter record. An item's
 * position, not its text, is what the file and the record hold. List and Field take the same row
 * name and channel, one to find the combo box and the other to read the record. Fw2Firmware is set
 * before OptionInit, the call that shows or hides the Flash ODT row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/SystemIni.h"
#include "config/TFM_ManualDriving.h"
#include "config/TestProcedure.h"
#include "platform/Format.h"
#include "tests/config/SettingsDialogTest.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

class ManualDrivingDialogTest : public test_support::SettingsDialogTest {
 protected:
  TFM_ManualDriving& Dialog() const { return *FM_ManualDriving; }
  // DataDriving and 3 give ComboBox_DataDrivingCH3, so a row name must match the middle of the
  // control's name exactly.
  toolkit::ComboBox& List(const char* row, int channel) const {
    return Dialog().Find<toolkit::ComboBox>(platform::Format("ComboBox_%sCH%d", row, channel));
  }
};

constexpr const char* kRows[] = {"ControlIODriving", "DataDriving", "ControllerODT", "SchmittWindow"};

// The record's value of a per-channel field.
int32_t Field(const char* row, int channel) {
  const _TestProcedureStruct& r = MPParameter;
  const std::string name = row;
  if (name == "ControlIODriving") return r.ControlIODrivingCH[channel];
  if (name == "DataDriving") return r.DataDrivingCH[channel];
  if (name == "ControllerODT") return r.ControllerODTCH[channel];
  // Every name not matched above ends here, so a row added to kRows needs its own branch, or it
  // would be compared with the Schmitt window values.
  return r.SchmittWindowCH[channel];
}

TEST_F(ManualDrivingDialogTest, ListsHoldTheRegisterValuesOfTheirPositions) {
  EXPECT_EQ(Dialog().ComboBox_FlashDriving.Item(3), "Super Driving");
  EXPECT_EQ(Dialog().CB_FlashODT.Item(3), "3: 75  Ohms");
  for (int channel = 0; channel < 4; ++channel) {
    for (const char* row : {"ControlIODriving", "DataDriving"}) {
      // Thirteen items make 0 to 12 the valid positions; the save test uses 13 as the first value
      // without an item.
      ASSERT_EQ(List(row, channel).ItemCount(), 13);
      EXPECT_EQ(List(row, channel).Item(4), "0x77");
      EXPECT_EQ(List(row, channel).Item(12), "0xFF");
    }
    ASSERT_EQ(List("ControllerODT", channel).ItemCount(), 16);
    EXPECT_EQ(List("ControllerODT", channel).Item(15), "0xF");
    ASSERT_EQ(List("SchmittWindow", channel).ItemCount(), 4);
    EXPECT_EQ(List("SchmittWindow", channel).Item(1), "0x1");
  }
}

// The dialog reads a missing key as the configuration loader does, so what it shows is what a
// run of that configuration uses.
TEST_F(ManualDrivingDialogTest, MissingKeysShowWhatTheLoaderReads) {
  WriteConfig("[TESTPROCEDURE]\nFlashDriving=2\nDataDrivingCH3=5\n");
  MPParameter.Clear();
  ASSERT_TRUE(LoadConfigIni(ConfigPath()));
  // A copy, so that the three single settings are compared with what the loader read even if the
  // record changes while the dialog is open. Field reads the live record.
  const _TestProcedureStruct loaded = MPParameter;
  ShowAndAnswer<TFM_ManualDriving>(Dialog(), [&](TFM_ManualDriving& d) {
    EXPECT_EQ(d.CB_ManualDrivingAllCH.Checked(), +loaded.AllCH != 0);
    EXPECT_EQ(d.ComboBox_FlashDriving.ItemIndex(), +loaded.FlashDriving);
    EXPECT_EQ(d.CB_FlashODT.ItemIndex(), +loaded.FlashODT);
    for (const char* row : kRows) {
      for (int channel = 0; channel < 4; ++channel) {
        EXPECT_EQ(List(row, channel).ItemIndex(), Field(row, channel)) << row << channel;
      }
    }
    EXPECT_EQ(d.ComboBox_FlashDriving.Text(), "Over Driving");
    // Position 5 from the file, one after the 0x77 at position 4.
    EXPECT_EQ(d.Find<toolkit::ComboBox>("ComboBox_DataDrivingCH3").Text(), "0x88");
  });
}

TEST_F(ManualDrivingDialogTest, SaveWritesTheNineteenKeysInOrderAndTheRecord) {
  // With the Flash ODT row hidden its key still goes round; the hidden all-channels box too.
  SystemIniSetting.Fw2Firmware = 0;
  Dialog().OptionInit();
  EXPECT_FALSE(Dialog().CB_FlashODT.Visible());
  EXPECT_FALSE(Dialog().LB_FlashODT.Visible());
  // 12 is the last position and selects 0xFF, while 13 is one past the end and selects nothing.
  WriteConfig("[TESTPROCEDURE]\nAllCH=1\nFlashODT=3\nControlIODrivingCH2=12\nControlIODrivingCH3=13\n");
  ShowAndAnswer<TFM_ManualDriving>(
      Dialog(),
      [this](TFM_ManualDriving& d) {
        EXPECT_EQ(List("ControlIODriving", 2).Text(), "0xFF");
        EXPECT_EQ(List("ControlIODriving", 3).ItemIndex(), -1);
        EXPECT_TRUE(d.CB_ManualDrivingAllCH.Checked());
        Operator::Choose(d.ComboBox_FlashDriving, 1);
        Operator::Choose(List("SchmittWindow", 0), 3);
        Operator::Choose(List("ControllerODT", 1), 15);
      },
      "Button_SaveManualDriving");
  // The four keys already in the file keep their places, and the missing ones follow in the order
  // they are written: 4 + 3 here and 12 from the loop make nineteen.
  std::vector<std::string> order = {"AllCH", "FlashODT", "ControlIODrivingCH2", "ControlIODrivingCH3", "FlashDriving",
                                    "ControlIODrivingCH0", "ControlIODrivingCH1"};
  for (const char* row : {"DataDriving", "ControllerODT", "SchmittWindow"}) {
    for (int channel = 0; channel < 4; ++channel) order.push_back(platform::Format("%sCH%d", row, channel));
  }
  EXPECT_EQ(KeysOf("TESTPROCEDURE"), order);
  const platform::IniFile ini(ConfigPath());
  EXPECT_EQ(ini.ReadString("TESTPROCEDURE", "AllCH", ""), "1");
  EXPECT_EQ(ini.ReadString("TESTPROCEDURE", "FlashODT", ""), "3");
  // The 13 does not survive a save: the list had no selection, and its index -1 goes to both the
  // file and the record.
  EXPECT_EQ(ini.ReadString("TESTPROCEDURE", "ControlIODrivingCH3", ""), "-1");
  EXPECT_EQ(ini.ReadString("TESTPROCEDURE", "SchmittWindowCH0", ""), "3");
  EXPECT_EQ(+MPParameter.AllCH, 1u);
  EXPECT_EQ(+MPParameter.FlashDriving, 1);
  EXPECT_EQ(+MPParameter.FlashODT, 3);
  EXPECT_EQ(+MPParameter.ControlIODrivingCH[2], 12);
  EXPECT_EQ(+MPParameter.ControlIODrivingCH[3], -1);
  EXPECT_EQ(+MPParameter.ControllerODTCH[1], 15);
  EXPECT_EQ(+MPParameter.SchmittWindowCH[0], 3);
  // This channel had no key in the file and was not touched by the operator, so its default
  // position is saved.
  EXPECT_EQ(+MPParameter.DataDrivingCH[0], 0);
}

TEST_F(ManualDrivingDialogTest, TheFlashOdtRowShowsWithTheFw2Firmware) {
  SystemIniSetting.Fw2Firmware = 1;
  Dialog().OptionInit();
  EXPECT_TRUE(Dialog().CB_FlashODT.Visible());
  EXPECT_TRUE(Dialog().LB_FlashODT.Visible());
}

}  // namespace
