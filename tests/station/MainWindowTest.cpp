// The main window's own behaviour: the options that change it when System.ini is read at its
// creation, and the page change of PC_Main, with its pages composed as the program creates them.

#include <gtest/gtest.h>

#include <string>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "station/StationForms.h"
#include "station/TMainForm.h"
#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/Application.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

class MainWindowTest : public test_support::ToolkitTest {
 protected:
  MainWindowTest() {
    AppDir = Folder();
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
  }
  ~MainWindowTest() override {
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
    AppDir.clear();
  }

  // Creates the station's windows with this System.ini; an empty text writes none.
  TMainForm& Create(const std::string& systemIni) {
    if (!systemIni.empty()) WriteFile("System.ini", systemIni);
    CreateStationForms();
    return *MainForm;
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
  TMainForm& form = Create("[INITIAL]\r\nIniName=Prod\r\n");
  LightSwitchPage& page = form.lightSwitchPage;
  form.configList.LoadConfigList();
  form.PC_Main.SetActivePage(form.TS_MultiDevice);
  form.Show();
  toolkit::Application::Instance().ProcessMessages();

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

}  // namespace
