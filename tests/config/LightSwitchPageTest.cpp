// The light-switch page: the item editor with its three dialogs, answered as an operator would,
// the page's lock and its save and save as, and the configuration list's use of the table.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "config/ConfigList.h"
#include "config/LightSwitchBlock.h"
#include "config/LightSwitchPage.h"
#include "config/LightSwitchTable.h"
#include "config/SettingsPassword.h"
#include "config/SystemIni.h"
#include "config/TFM_LightSwitchEditOption.h"
#include "device/Crc16.h"
#include "platform/Files.h"
#include "tests/config/LightSwitchTest.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::ModalAnswer;
using toolkit::ModalTarget;
using toolkit::Operator;

constexpr const char* kPassword = "Qv";

const std::vector<std::string> kTable = {
    "QVX-EDIT,,,",
    "PCIe,P,200h,",
    "1,Hex Switch,1h,hex,10h,3,1,check,2,0h/Disable,1h/Enable,",
    "1,Dec Switch,0,dec,11h,0,1,check,2,0/Off,1/On,",
    "1,Link Speed,1h,hex,14h,0,4,drop,3,1h/Gen1,2h/Gen2,3h/Gen3,",
    "1,Level,0,dec,15h,0,8,drop,3,0/Low,5/Mid,9/High,",
    "1,Hex Value,ABh,hex,20h,0,12,text,0,",
    "1,Dec Value,7,dec,22h,0,8,text,0,",
    "1,Tag,OLD,str,30h,0,64,text,0,",
    "1,Slider,3,dec,40h,0,8,slider,0,",
    "1,No Options,5h,hex,41h,0,8,drop,0,",
};

class LightSwitchPageTest : public test_support::LightSwitchTest {
 protected:
  LightSwitchPageTest() {
    WriteFile("Password.ini", "[PASSWORD]\r\nDefaultPassword=" + MakePasswordHash(kPassword, 10) + "\r\n");
    WriteTable(kTable);
    // The table as the main window's page change shows it: locked, as stored.
    ShowPage(Window().Find<toolkit::TabSheet>("TS_LightSwitch"));
    Pages().lightSwitchPage.LightSwitchPageEnableOrNot(false);
    Pages().lightSwitchPage.LoadLightSwitchCSV();
  }

  // Double-clicks the item's row; the answers are set up by the caller for the windows that open.
  void DoubleClick(const std::string& itemName) {
    ASSERT_GE(RowOf(itemName), 0) << itemName;
    EXPECT_TRUE(Operator::DoubleClickRow(Pages().lightSwitchPage.ListView_LightSwitch, RowOf(itemName)));
  }
  static void Inspect(ModalAnswer& answer, const std::function<void(toolkit::Form&)>& look) {
    answer.Inspect([look](ModalTarget& target) { look(*target.AsForm()); });
  }
  static void ClearEdit(ModalAnswer& answer) {
    Inspect(answer, [](toolkit::Form& f) { f.Find<toolkit::Edit>("Edit_LightSwitchEditTemplate").Clear(); });
  }

  bool Unlocked() const {
    return Pages().lightSwitchPage.Button_LightSwitchSave.Enabled() &&
           Pages().lightSwitchPage.Button_LightSwitchSaveConfigAs.Enabled();
  }
  bool Locked() const {
    return !Pages().lightSwitchPage.Button_LightSwitchSave.Enabled() &&
           !Pages().lightSwitchPage.Button_LightSwitchSaveConfigAs.Enabled();
  }
  void Unlock() {
    toolkit::ModalAnswers answers;
    answers.Next().Type("Edit_Password", kPassword).Press("Button_OK");
    EXPECT_TRUE(Operator::Click(Pages().lightSwitchPage.Button_LightSwitchEditConfig));
    ASSERT_TRUE(Unlocked());
  }
};

TEST_F(LightSwitchPageTest, EachUITypeIsEditedThroughItsDialogAndSaved) {
  test_support::MainWindowPages& f = Pages();
  ASSERT_EQ(ShownValues(), (std::vector<std::string>{"", "Enable", "Off", "Gen1", "Low", "ABh", "7", "OLD", "3", "5h"}));
  EXPECT_EQ(f.lightSwitchPage.Edit_LightSwitchVer.Text(), "QVX-EDIT");
  {
    toolkit::ModalAnswers answers;
    // Check boxes: ticked for Enable, stored as 0h / 1 and shown as their option's label.
    ModalAnswer& hexSwitch = answers.Next();
    Inspect(hexSwitch, [](toolkit::Form& d) {
      EXPECT_EQ(d.Caption(), "Option Update");
      EXPECT_EQ(d.Find<toolkit::Label>("Label_LightSwitchCheckBoxTemplate").Caption(), "Hex Switch");
      EXPECT_TRUE(d.Find<toolkit::CheckBox>("CheckBox_LightSwitchCheckBoxTemplate").Checked());
    });
    hexSwitch.Press("CheckBox_LightSwitchCheckBoxTemplate").Press("Button_LightSwitchCheckBoxTemplateSave");
    DoubleClick("Hex Switch");
    EXPECT_EQ(LightSwitchItemRecord.ItemValue, "0h");
    EXPECT_EQ(ShownValue("Hex Switch"), "Disable");

    ModalAnswer& decSwitch = answers.Next();
    Inspect(decSwitch, [](toolkit::Form& d) {
      EXPECT_FALSE(d.Find<toolkit::CheckBox>("CheckBox_LightSwitchCheckBoxTemplate").Checked());
    });
    decSwitch.Press("CheckBox_LightSwitchCheckBoxTemplate").Press("Button_LightSwitchCheckBoxTemplateSave");
    DoubleClick("Dec Switch");
    EXPECT_EQ(ShownValue("Dec Switch"), "On");

    // Drop lists: a hexadecimal one stores the position, a decimal one the option's value; the
    // frame's close box keeps the choice too.
    ModalAnswer& speed = answers.Next();
    Inspect(speed, [](toolkit::Form& d) {
      auto& list = d.Find<toolkit::ComboBox>("ComboBox_LightSwitchComboBoxTemplate");
      ASSERT_EQ(list.ItemCount(), 3);
      EXPECT_EQ(list.Item(2), "Gen3");
      EXPECT_EQ(list.ItemIndex(), 0);
      EXPECT_TRUE(Operator::Choose(list, 2));
    });
    speed.Press("Button_LightSwitchComboBoxTemplateSave");
    DoubleClick("Link Speed");
    EXPECT_EQ(LightSwitchItemRecord.ItemValue, "2h");
    EXPECT_EQ(ShownValue("Link Speed"), "Gen3");

    ModalAnswer& level = answers.Next();
    Inspect(level, [](toolkit::Form& d) {
      EXPECT_TRUE(Operator::Choose(d.Find<toolkit::ComboBox>("ComboBox_LightSwitchComboBoxTemplate"), 1));
    });
    level.Close();
    DoubleClick("Level");
    EXPECT_EQ(LightSwitchItemRecord.ItemValue, "5");
    EXPECT_EQ(ShownValue("Level"), "Mid");

    // Edit boxes: hexadecimal digits up to the field's length, a decimal value within its range,
    // a text of whole bytes.
    ModalAnswer& hexValue = answers.Next();
    Inspect(hexValue, [](toolkit::Form& d) {
      auto& edit = d.Find<toolkit::Edit>("Edit_LightSwitchEditTemplate");
      EXPECT_EQ(edit.Text(), "AB");
      EXPECT_EQ(edit.MaxLength(), 3);
      EXPECT_TRUE(d.Find<toolkit::Label>("Label_hex").Visible());
      EXPECT_FALSE(d.Find<toolkit::Label>("Label_InputType").Visible());
      EXPECT_EQ(d.Find<toolkit::Label>("Label_TotalBits").Caption(), "(Total 12 bits)");
      EXPECT_EQ(d.Find<toolkit::Label>("Label_MaxInputLength").Caption(), "Max 3 digits");
    });
    ClearEdit(hexValue);
    hexValue.Type("Edit_LightSwitchEditTemplate", "fgF+F9").Press("Button_EditTemplateSave");
    DoubleClick("Hex Value");
    EXPECT_EQ(ShownValue("Hex Value"), "fFFh");

    ModalAnswer& decValue = answers.Next();
    Inspect(decValue, [](toolkit::Form& d) {
      EXPECT_EQ(d.Find<toolkit::Label>("Label_InputType").Caption(), "Decimal");
      EXPECT_EQ(d.Find<toolkit::Label>("Label_MaxInputLength").Caption(), "0~255");
      EXPECT_FALSE(d.Find<toolkit::Label>("Label_hex").Visible());
    });
    ClearEdit(decValue);
    decValue.Type("Edit_LightSwitchEditTemplate", "2x56").Press("Button_EditTemplateSave");
    answers.Next().Press("BTN_OK");  // the value does not fit in 8 bits; the dialog stays
    ClearEdit(decValue);
    decValue.Type("Edit_LightSwitchEditTemplate", "255").Press("Button_EditTemplateSave");
    DoubleClick("Dec Value");
    EXPECT_EQ(answers.Shown().back().text, "Input Value > Max Support, Please Modify!!");
    EXPECT_EQ(ShownValue("Dec Value"), "255");

    ModalAnswer& tag = answers.Next();
    Inspect(tag, [](toolkit::Form& d) {
      EXPECT_EQ(d.Find<toolkit::Label>("Label_InputType").Caption(), "String");
      EXPECT_EQ(d.Find<toolkit::Edit>("Edit_LightSwitchEditTemplate").Text(), "OLD");
    });
    ClearEdit(tag);
    // Any key but the comma, which the table cannot hold in a field.
    tag.Type("Edit_LightSwitchEditTemplate", "A, B-C/D12345").Press("Button_EditTemplateSave");
    DoubleClick("Tag");
    EXPECT_EQ(ShownValue("Tag"), "A B-C/D1");
  }

  // Saved behind the password, the table holds the edited values; read again it shows them.
  EXPECT_TRUE(Locked());
  EXPECT_FALSE(Operator::Click(f.lightSwitchPage.Button_LightSwitchSave));
  Unlock();
  EXPECT_TRUE(Operator::Click(f.lightSwitchPage.Button_LightSwitchSave));
  EXPECT_TRUE(Locked());
  std::vector<std::string> saved = kTable;
  saved[2] = "1,Hex Switch,0h,hex,10h,3,1,check,2,0h/Disable,1h/Enable,";
  saved[3] = "1,Dec Switch,1,dec,11h,0,1,check,2,0/Off,1/On,";
  saved[4] = "1,Link Speed,3h,hex,14h,0,4,drop,3,1h/Gen1,2h/Gen2,3h/Gen3,";
  saved[5] = "1,Level,5,dec,15h,0,8,drop,3,0/Low,5/Mid,9/High,";
  saved[6] = "1,Hex Value,fFFh,hex,20h,0,12,text,0,";
  saved[7] = "1,Dec Value,255,dec,22h,0,8,text,0,";
  saved[8] = "1,Tag,A B-C/D1,str,30h,0,64,text,0,";
  EXPECT_EQ(ReadTable(), TableText(saved));
}

TEST_F(LightSwitchPageTest, RowsWithoutAnEditorAndDialogsLeftWithoutSaveKeepTheirValue) {
  const std::vector<std::string> before = ShownValues();
  // A group row, or no selected row, opens nothing (a window nobody answers would fail the test).
  EXPECT_TRUE(Operator::DoubleClickRow(Pages().lightSwitchPage.ListView_LightSwitch, 0));
  Pages().lightSwitchPage.ListView_LightSwitch.SetSelectedIndex(-1);
  Pages().lightSwitchPage.EditLightSwitchItem();

  toolkit::ModalAnswers answers;
  answers.Next().Press("BTN_OK");
  DoubleClick("Slider");
  ModalAnswer& empty = answers.Next();
  ClearEdit(empty);
  empty.Press("Button_EditTemplateSave");
  answers.Next().Press("BTN_OK");
  empty.Close();
  DoubleClick("Hex Value");
  answers.Next().Press("CheckBox_LightSwitchCheckBoxTemplate").Close();
  DoubleClick("Hex Switch");
  answers.Next().Press("Button_LightSwitchComboBoxTemplateSave");
  DoubleClick("No Options");

  std::vector<std::string> messages;
  for (const toolkit::ShownWindow& shown : answers.Shown()) {
    if (shown.name == "TFM_MsgBox") messages.push_back(shown.text);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"Unknown UI type", "Please Input Value, It Cannot be Empty!!"}));
  EXPECT_EQ(ShownValues(), before);
}

// A row's value is the option it shows or, when no option stands for it, the value as read; an
// option whose label equals that value, or an earlier option of the same label, never takes its
// place: neither in the table saved (with the option block's CRC, as a run's start writes it) nor
// in the option block, nor when the drop list's dialog is opened and closed on the row.
TEST_F(LightSwitchPageTest, RowsKeepTheirValueWhicheverOptionLabelItEquals) {
  const std::vector<std::string> table = {
      "QVX-KEEP,,,",
      "1,Ratio,4,dec,40h,0,8,drop,2,1/2,3/4,",    // 4 is no option's value, but option 3's label
      "1,Pair,2,dec,41h,0,2,check,2,0/1,1/2,",    // likewise 2 for option 1
      "1,Mode,2h,hex,42h,0,8,drop,2,1h/On,2h/On,",  // the second of two options labelled On
  };
  WriteTable(table);
  ASSERT_TRUE(Pages().lightSwitchPage.LoadLightSwitchCSV());
  EXPECT_EQ(ShownValues(), (std::vector<std::string>{"4", "2", "On"}));
  {
    toolkit::ModalAnswers answers;
    ModalAnswer& mode = answers.Next();
    Inspect(mode, [](toolkit::Form& d) {
      EXPECT_EQ(d.Find<toolkit::ComboBox>("ComboBox_LightSwitchComboBoxTemplate").ItemIndex(), 1);
    });
    mode.Close();
    DoubleClick("Mode");
  }
  platform::CreateDirectories(InFolder("Firmware"));
  ASSERT_TRUE(platform::WriteFileBytes(InFolder("Firmware/LightSwitch5813.bin"), std::vector<uint8_t>(kLightSwitchBlockSize)));
  ASSERT_TRUE(Pages().lightSwitchPage.BuildLightSwitchBin());
  const std::vector<uint8_t> block = platform::ReadFileBytes(InFolder("Firmware/LightSwitch5813.bin")).value();
  EXPECT_EQ(+block[0x40], 4);
  EXPECT_EQ(+block[0x41], 2);
  EXPECT_EQ(+block[0x42], 2);
  EXPECT_EQ(ReadTable(), TableText(table, Crc16(std::span<const uint8_t>(block))));
}

// The edit box's range check: a value must fit in the item's bits; 64-bit fields take every
// 64-bit value, wider ones any hexadecimal digits; texts are not checked.
TEST_F(LightSwitchPageTest, EditBoxValuesMustFitTheirBits) {
  struct Case {
    const char* format;
    const char* bits;
    const char* text;
    bool fits;
  };
  const Case cases[] = {
      {"hex", "12", "FFF", true},
      {"hex", "12", "1000", false},
      {"dec", "8", "255", true},
      {"dec", "8", "256", false},
      {"dec", "1", "1", true},
      {"dec", "64", "18446744073709551615", true},
      {"dec", "64", "18446744073709551616", false},
      {"dec", "72", "99999999999999999999", false},
      {"hex", "64", "FFFFFFFFFFFFFFFF", true},
      {"hex", "128", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", true},
      {"str", "8", "anything, longer", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.bits + " " + c.text);
    LightSwitchItemRecord.Format = c.format;
    LightSwitchItemRecord.BitCount = c.bits;
    EXPECT_EQ(FM_LightSwitchEditOption->CheckValueOver(c.text), c.fits);
  }
}

// The page is locked after each save; "Edit Config" unlocks it with the settings password only;
// rows edited while locked are not saved.
TEST_F(LightSwitchPageTest, SavingIsLockedBehindTheSettingsPassword) {
  test_support::MainWindowPages& f = Pages();
  EXPECT_TRUE(Locked());
  {
    toolkit::ModalAnswers answers;
    answers.Next().Type("Edit_Password", "qv").Press("Button_OK");
    answers.Next().Press("BTN_OK");
    EXPECT_TRUE(Operator::Click(f.lightSwitchPage.Button_LightSwitchEditConfig));
    EXPECT_EQ(answers.Shown()[1].caption + ": " + answers.Shown()[1].text, "Fail: Password is not correct");
  }
  EXPECT_TRUE(Locked());
  f.lightSwitchPage.ListView_LightSwitch.SetSubItem(RowOf("Tag"), kLsItemValue, "EDITED");
  EXPECT_EQ(ReadTable(), TableText(kTable));
  Unlock();
}

// "Save Config As" saves the configuration under the new name and the table with it; cancelled,
// it writes the table back under the current name.
TEST_F(LightSwitchPageTest, SaveConfigAsWritesTheTableUnderTheNewName) {
  test_support::MainWindowPages& f = Pages();
  InitParameterPage();
  f.lightSwitchPage.ListView_LightSwitch.SetSubItem(RowOf("Tag"), kLsItemValue, "NEW");
  Unlock();
  {
    toolkit::ModalAnswers answers;
    answers.Next().Type("SD_SaveBinFile", "New.ini").Press("SD_SaveBinFile");
    EXPECT_TRUE(Operator::Click(f.lightSwitchPage.Button_LightSwitchSaveConfigAs));
  }
  EXPECT_TRUE(Locked());
  EXPECT_EQ(f.configList.CMB_ConfigList.Text(), "New");
  EXPECT_TRUE(platform::FileExists(InFolder("Config/New.ini")));
  std::vector<std::string> edited = kTable;
  edited[8] = "1,Tag,NEW,str,30h,0,64,text,0,";
  EXPECT_EQ(ReadTable("New"), TableText(edited));
  EXPECT_EQ(ReadTable("Prod"), TableText(kTable));

  f.lightSwitchPage.ListView_LightSwitch.SetSubItem(RowOf("Tag"), kLsItemValue, "AGAIN");
  Unlock();
  {
    toolkit::ModalAnswers answers;
    answers.Next().Close();
    EXPECT_TRUE(Operator::Click(f.lightSwitchPage.Button_LightSwitchSaveConfigAs));
  }
  EXPECT_EQ(f.configList.CMB_ConfigList.Text(), "New");
  edited[8] = "1,Tag,AGAIN,str,30h,0,64,text,0,";
  EXPECT_EQ(ReadTable("New"), TableText(edited));
}

// With the light-switch page in use, choosing a configuration shows its table, and the parameter
// page's "Save Config As" gives the new configuration a copy of the current table as stored.
TEST_F(LightSwitchPageTest, TheConfigurationListCarriesTheTable) {
  test_support::MainWindowPages& f = Pages();
  SystemIniSetting.UseLightSwitchPage = 1;
  InitParameterPage();
  WriteFile("Config/Other.ini", "[TESTPROCEDURE]\r\nModelName=model Other\r\nSNINDEX=16\r\n");
  WriteTable({"QVX-OTHER,,,", "1,Other Item,1,dec,0h,0,8,text,0,"}, "Other");
  WriteFile("Config/Bare.ini", "[TESTPROCEDURE]\r\nModelName=model Bare\r\nSNINDEX=16\r\n");
  Pages().configList.LoadConfigList();
  ASSERT_EQ(f.configList.CMB_ConfigList.Text(), "Prod");
  ShowPage(f.parameterPage.TS_Parameter);

  EXPECT_EQ(OkEachMessage(0,
                          [&] {
                            EXPECT_TRUE(Operator::Choose(f.configList.CMB_ConfigList,
                                                         f.configList.CMB_ConfigList.IndexOf("Other")));
                          }),
            std::vector<std::string>{});
  EXPECT_EQ(f.lightSwitchPage.Edit_LightSwitchVer.Text(), "QVX-OTHER");
  EXPECT_EQ(Rows(), std::vector<std::string>{"|Other Item|1|dec|0h|0|8|text|0|"});
  // A configuration without a table is told; the page keeps the table it had.
  EXPECT_EQ(OkEachMessage(1,
                          [&] {
                            EXPECT_TRUE(Operator::Choose(f.configList.CMB_ConfigList,
                                                         f.configList.CMB_ConfigList.IndexOf("Bare")));
                          }),
            std::vector<std::string>{"Light switch file not found"});
  EXPECT_EQ(Rows(), std::vector<std::string>{"|Other Item|1|dec|0h|0|8|text|0|"});

  ASSERT_TRUE(Operator::Choose(f.configList.CMB_ConfigList, f.configList.CMB_ConfigList.IndexOf("Prod")));
  f.lightSwitchPage.ListView_LightSwitch.SetSubItem(RowOf("Tag"), kLsItemValue, "UNSAVED");
  f.parameterPage.ParameterItemEnableOrNot(f.parameterPage.TS_Parameter, true);
  {
    toolkit::ModalAnswers answers;
    answers.Next().Type("SD_SaveBinFile", "Copy.ini").Press("SD_SaveBinFile");
    EXPECT_TRUE(Operator::Click(f.configList.BTN_ConfigSaveAs));
  }
  EXPECT_EQ(f.configList.CMB_ConfigList.Text(), "Copy");
  EXPECT_EQ(ReadTable("Copy"), TableText(kTable));

  // A current table that cannot be read is told and copied nowhere, not even as an empty table.
  WriteFile("Config/Copy_LightSwitch.csv", "qvx-broken,,,\r\n1,Kept,1,dec,0h,0,8,text,0,\r\n");
  f.parameterPage.ParameterItemEnableOrNot(f.parameterPage.TS_Parameter, true);
  {
    toolkit::ModalAnswers answers;
    answers.Next().Press("BTN_OK");
    answers.Next().Type("SD_SaveBinFile", "Third.ini").Press("SD_SaveBinFile");
    EXPECT_TRUE(Operator::Click(f.configList.BTN_ConfigSaveAs));
    EXPECT_EQ(answers.Shown()[0].text, "LightSwitch File version is not correct");
  }
  EXPECT_EQ(f.configList.CMB_ConfigList.Text(), "Third");
  EXPECT_FALSE(platform::FileExists(TablePath("Third")));
  EXPECT_EQ(ReadTable("Copy"), "qvx-broken,,,\r\n1,Kept,1,dec,0h,0,8,text,0,\r\n");
}

}  // namespace
