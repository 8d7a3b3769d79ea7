// The main window's own behaviour: the options that change it when System.ini is read at its
// creation, the page change of PC_Main and the hidden shortcuts, with its pages composed as the
// program creates them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "device/PortMap.h"
#include "engine/RunState.h"
#include "station/TMainForm.h"
#include "device/TesterBoards.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/Application.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

class MainWindowTest : public test_support::MainFormTest {
 protected:
  // Creates the station's windows with this System.ini; an empty text writes none.
  TMainForm& Create(const std::string& systemIni) {
    if (!systemIni.empty()) WriteFile("System.ini", systemIni);
    return CreateForms();
  }
};

TEST_F(MainWindowTest, SystemIniShowsTheUnlockLabelAndTitlesTheCidGroup) {
  struct Case {
    const char* systemIni;
    bool unlockShown;
    const char* cidCaption;
  } cases[] = {
      {"", false, "    "},
      {"[FUNCTION]\r\nUnLockReadOnly=0\r\n[OPTION]\r\nShowModifyISPCID=1\r\n", false, "    "},
      {"[FUNCTION]\r\nUnLockReadOnly=1\r\n[OPTION]\r\nShowModifyISPCID=1\r\n", true, "    "},
      {"[FUNCTION]\r\nUnLockReadOnly=0\r\n[OPTION]\r\nShowModifyISPCID=0\r\n", false, " CID(Lightswitch) Setting "},
      {"[FUNCTION]\r\nUnLockReadOnly=1\r\n", true, " CID(Lightswitch) Setting "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.systemIni);
    TMainForm& form = Create(c.systemIni);
    EXPECT_EQ(SystemIniSetting.UnLockReadOnly != 0, c.unlockShown);
    EXPECT_EQ(form.LB_UnlockReadOnly.Visible(), c.unlockShown);
    EXPECT_EQ(form.parameterPage.GroupBox_CID.Caption(), c.cidCaption);
    toolkit::Application::Instance().DestroyForms();
  }
}

// Each time the light-switch page becomes active it is locked and shows its table as stored:
// rows edited since are gone.
TEST_F(MainWindowTest, TheLightSwitchPageShowsItsStoredTableLockedWhenItBecomesActive) {
  WriteFile("Config/Prod.ini", "[TESTPROCEDURE]\r\nModelName=model Prod\r\n");
  WriteFile("Config/Prod_LightSwitch.csv", "QVX-PAGE,,,\r\n1,Tag,OLD,str,30h,0,64,text,0,\r\n");
  TMainForm& form = Create("[INITIAL]\r\nIniName=Prod\r\n[OPTION]\r\nUseLightSwitchPage=1\r\n");
  LightSwitchPage& page = form.lightSwitchPage;
  form.configList.LoadConfigList();
  form.PC_Main.SetActivePage(form.TS_MultiDevice);
  ShowMainForm();

  ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.TS_LightSwitch));
  EXPECT_EQ(page.Edit_LightSwitchVer.Text(), "QVX-PAGE");
  ASSERT_EQ(page.ListView_LightSwitch.ItemCount(), 1);
  EXPECT_EQ(page.ListView_LightSwitch.SubItem(0, 1), "OLD");
  EXPECT_FALSE(page.Button_LightSwitchSave.Enabled());

  page.LightSwitchPageEnableOrNot(true);
  page.ListView_LightSwitch.SetSubItem(0, 1, "EDITED");
  ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.parameterPage.TS_Parameter));
  ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.TS_LightSwitch));
  EXPECT_EQ(page.ListView_LightSwitch.SubItem(0, 1), "OLD");
  EXPECT_FALSE(page.Button_LightSwitchSave.Enabled());
  EXPECT_FALSE(page.Button_LightSwitchSaveConfigAs.Enabled());
}

constexpr const char* kHeaderControls[] = {
    "CB_EnableLog",          "CB_DoNotPowerOff",        "Button_ShowBarcodeInput",
    "CheckBox_RepeatMP",     "CheckBox_ClearSmart",     "CheckBox_SupportInboxDiver",
    "CheckBox_EraseSysBlock", "CheckBox_OnlyCheckIfSameGrade", "Edit_InitialCardTime"};

constexpr const char* kEveryHeaderOption =
    "[OPTION]\r\nShowDoNotPowerOff=1\r\nShowRepeatMP=1\r\nShowUseInboxDriver=1\r\nShowEraseSystemBlock=1\r\n"
    "ShowOnlyCheckB1xMix=1\r\n[FUNCTION]\r\nENABLEBARCODE=1\r\nENABLECLEARSMARTFEATURE=1\r\n";
// The same on an assembly-line station, which alone has the operator page.
constexpr const char* kEveryHeaderOptionInOperatorMode =
    "[OPTION]\r\nKMBMPMode=1\r\nShowDoNotPowerOff=1\r\nShowRepeatMP=1\r\nShowUseInboxDriver=1\r\n"
    "ShowEraseSystemBlock=1\r\nShowOnlyCheckB1xMix=1\r\n[FUNCTION]\r\nENABLEBARCODE=1\r\nENABLECLEARSMARTFEATURE=1\r\n";

std::string VisibleHeaderControls(const TMainForm& form) {
  std::string shown;
  for (const char* name : kHeaderControls) {
    if (form.Find<toolkit::Control>(name).Visible()) shown += std::string(shown.empty() ? "" : " ") + name;
  }
  return shown;
}

// Every page change hides the header's optional controls; the main and operator pages show
// those their option of System.ini asks for, the main page also the initial-card time.
TEST_F(MainWindowTest, ThePageChangeShowsTheHeaderControlsOfThePageAndItsOptions) {
  const std::string all =
      "CB_EnableLog CB_DoNotPowerOff Button_ShowBarcodeInput CheckBox_RepeatMP CheckBox_ClearSmart "
      "CheckBox_SupportInboxDiver CheckBox_EraseSysBlock CheckBox_OnlyCheckIfSameGrade";
  struct Case {
    const char* systemIni;
    const char* page;
    std::string shown;
  } cases[] = {
      {"", "TS_MultiDevice", "CB_EnableLog Edit_InitialCardTime"},
      {"[OPTION]\r\nKMBMPMode=1\r\n", "TS_OrvelKMB", "CB_EnableLog"},
      {kEveryHeaderOption, "TS_MultiDevice", all + " Edit_InitialCardTime"},
      {kEveryHeaderOptionInOperatorMode, "TS_OrvelKMB", all},
      {kEveryHeaderOption, "TS_Parameter", ""},
      {kEveryHeaderOption, "TS_RDT", ""},
      {"[OPTION]\r\nKMBMPMode=1\r\nAutoBarCode=1\r\n", "TS_OrvelKMB", "CB_EnableLog Button_ShowBarcodeInput"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " with " + c.systemIni);
    TMainForm& form = Create(c.systemIni);
    ShowMainForm();
    ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.TS_IDTable));
    EXPECT_EQ(VisibleHeaderControls(form), "");
    ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.Find<toolkit::TabSheet>(c.page)));
    EXPECT_EQ(VisibleHeaderControls(form), c.shown);
    toolkit::Application::Instance().DestroyForms();
  }
}

// Coming back to the main page enables Start for selected ports, and Power Off with a ready
// fixture or the forced power buttons; an RDT read that left the drives off disables both.
TEST_F(MainWindowTest, TheMainPageEnablesStartAndPowerOffByTheSelectionAndTheRdtPowerState) {
  struct Case {
    const char* systemIni;
    uint32_t selected;
    uint8_t rdtPowerOffPending;
    bool enabledBefore;  // both buttons
    bool startEnabled;
    bool powerOffEnabled;
  } cases[] = {
      {"[OPTION]\r\nReadRDTThenPowerOff=0\r\n", 0, 0, false, false, false},
      {"[OPTION]\r\nReadRDTThenPowerOff=0\r\n", 0, 0, true, true, true},
      {"[OPTION]\r\nReadRDTThenPowerOff=0\r\n", 1, 0, false, true, false},
      {"[OPTION]\r\nReadRDTThenPowerOff=0\r\nForceShowPowerOnOff=1\r\n", 0x800, 0, false, true, true},
      {"[OPTION]\r\nReadRDTThenPowerOff=0\r\nForceShowPowerOnOff=1\r\n", 1, 1, false, true, true},
      {"[OPTION]\r\nReadRDTThenPowerOff=1\r\nForceShowPowerOnOff=1\r\n", 1, 1, true, false, false},
      {"[OPTION]\r\nReadRDTThenPowerOff=1\r\nForceShowPowerOnOff=1\r\n", 1, 0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.systemIni << " selected " << c.selected << " pending "
                                      << int(c.rdtPowerOffPending));
    TMainForm& form = Create(c.systemIni);
    ShowMainForm();
    ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.TS_IDTable));
    SelectedPortMask = c.selected;
    RdtPowerOffPending = c.rdtPowerOffPending;
    form.BTN_MultiDeviceStart.SetEnabled(c.enabledBefore);
    form.BTN_PowerOff.SetEnabled(c.enabledBefore);
    ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.TS_MultiDevice));
    EXPECT_EQ(form.BTN_MultiDeviceStart.Enabled(), c.startEnabled);
    EXPECT_EQ(form.BTN_PowerOff.Enabled(), c.powerOffEnabled);
    toolkit::Application::Instance().DestroyForms();
  }
}

// After each page change the port strip shows the selection the new page works with: on the
// main page each button toggles alone and the runs' selection is pressed, on the other pages
// the buttons are one radio group with the shown port pressed. A strip locked by a run's end
// stays as it is.
TEST_F(MainWindowTest, ThePortStripShowsTheSelectionOfThePageItChangesTo) {
  UseBench(test_support::kNoFixture + test_support::DiskSection(3, "Kind=NvmeMiniport\nSerial=FIX3\n"));
  TMainForm& form = Create("");
  ShowMainForm();
  ASSERT_EQ(SelectedPortMask, 0x7u);
  ASSERT_EQ(CurrentPortMask, 0x1u);
  // Per port of the first four: its button's group and whether it is pressed.
  const auto strip = [&form] {
    std::string shown;
    for (int port = 0; port < 4; ++port) {
      const toolkit::SpeedButton& button = form.portPanels.Rows[port].SBT_Device;
      shown += std::to_string(button.GroupIndex()) + (button.Down() ? "+ " : "- ");
    }
    return shown;
  };
  ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.TS_IDTable));
  EXPECT_EQ(strip(), "2+ 2- 2- 2- ");
  ASSERT_TRUE(Operator::Click(form.portPanels.Rows[2].SBT_Device));
  EXPECT_EQ(CurrentPortMask, 0x4u);
  EXPECT_EQ(strip(), "2- 2- 2+ 2- ");

  const struct {
    toolkit::TabSheet& page;
    const char* strip;
  } changes[] = {
      {form.TS_MultiDevice, "1+ 2+ 3+ 4- "},
      {form.parameterPage.TS_Parameter, "2- 2- 2+ 2- "},
      {form.TS_MultiDevice, "1+ 2+ 3+ 4- "},
      {form.TS_IDTable, "2- 2- 2+ 2- "},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.page.Name());
    ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, change.page));
    EXPECT_EQ(strip(), change.strip);
    for (int port = 0; port < 3; ++port) {
      EXPECT_EQ(form.portPanels.Rows[port].CB_Device.Checked(), form.portPanels.Rows[port].SBT_Device.Down()) << port;
    }
  }
  EXPECT_EQ(SelectedPortMask, 0x7u);
  EXPECT_TRUE(form.portPanels.PL_Tester.Visible() == IsPlxTesterReady());

  form.portPanels.ResetDeviceButtons();
  ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.TS_MultiDevice));
  EXPECT_EQ(strip(), "2- 2- 2- 2- ");
}

// The parameter page shows the configuration record locked each time it becomes active.
TEST_F(MainWindowTest, TheParameterPageShowsTheRecordLocked) {
  WriteFile("Config/Prod.ini", "[TESTPROCEDURE]\r\nModelName=model Prod\r\n");
  TMainForm& form = Create("[INITIAL]\r\nIniName=Prod\r\n");
  ShowMainForm();
  EXPECT_EQ(form.parameterPage.EDT_ModelName.Text(), "model Prod");
  form.parameterPage.ParameterItemEnableOrNot(form, true);
  form.parameterPage.EDT_ModelName.SetText("typed");
  ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.parameterPage.TS_Parameter));
  EXPECT_EQ(form.parameterPage.EDT_ModelName.Text(), "model Prod");
  EXPECT_FALSE(form.parameterPage.EDT_ModelName.Enabled());
}

// Ctrl and Shift together: D widens the window to show the debug section and narrows it again,
// M shows the MP info button; either modifier alone does nothing.
TEST_F(MainWindowTest, TheHiddenShortcutsNeedCtrlAndShift) {
  using toolkit::kCtrl;
  using toolkit::kShift;
  struct Key {
    uint16_t code;
    toolkit::ShiftState shift;
  };
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int width;
    bool debugSection;
    bool mpInfoButton;
  } cases[] = {
      {"Ctrl+D", {{'D', kCtrl}}, 1192, false, false},
      {"Shift+D", {{'D', kShift}}, 1192, false, false},
      {"Ctrl+Shift+D", {{'D', kCtrl | kShift}}, 1330, true, false},
      {"Ctrl+Shift+D twice", {{'D', kCtrl | kShift}, {'D', kCtrl | kShift}}, 1192, false, false},
      {"Ctrl+M", {{'M', kCtrl}}, 1192, false, false},
      {"Ctrl+Shift+M twice", {{'M', kCtrl | kShift}, {'M', kCtrl | kShift}}, 1192, false, true},
      {"Ctrl+Shift+D then M", {{'D', kCtrl | kShift}, {'M', kCtrl | kShift}}, 1330, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& form = Create("");
    ShowMainForm();
    EXPECT_EQ(form.ClientWidth(), 1192);
    for (const Key& key : c.keys) ASSERT_TRUE(Operator::PressKey(form, key.code, key.shift));
    EXPECT_EQ(form.ClientWidth(), c.width);
    EXPECT_EQ(form.GroupBox_TesterDebugSection.Visible(), c.debugSection);
    EXPECT_EQ(form.Button_GetMPInfo.Visible(), c.mpInfoButton);
    toolkit::Application::Instance().DestroyForms();
  }
}

}  // namespace
