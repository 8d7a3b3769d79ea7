// The station options applied to the main window at its creation: the controls each option
// shows or hides (the table of station/ShownByOptions.h against the window's layout, and the
// options with rules of their own), the run-mode boxes and the keys their handlers write, the
// cut-off defaults, the pages of the operator and clear-SMART layouts, and the outside
// configuration copied in.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "station/ShownByOptions.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/Application.h"
#include "toolkit/Layout.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

class StationOptionsTest : public test_support::MainFormTest {
 protected:
  StationOptionsTest() { UseBench(test_support::DiskSection(0, "Kind=SystemDisk\n")); }
  ~StationOptionsTest() override { toolkit::Application::Instance().DestroyForms(); }

  // The window created with this System.ini (its libraries bound, the options applied).
  TMainForm& Create(const std::string& systemIni) {
    toolkit::Application::Instance().DestroyForms();
    WriteFile("System.ini", systemIni);
    return CreateForms();
  }
  int32_t Stored(const char* section, const char* key) const {
    return platform::IniFile(InFolder("System.ini")).ReadInteger(section, key, -1);
  }
  bool Shown(TMainForm& form, const char* name) { return form.Find<toolkit::Control>(name).Visible(); }
};

// The names of a window's components in its layout file.
std::set<std::string> LayoutNames(const std::string& form) {
  std::ifstream file(toolkit::LayoutFolder() + form + ".json");
  const nlohmann::json layout = nlohmann::json::parse(file);
  std::set<std::string> names;
  for (const auto& component : layout.at("components")) names.insert(component.at("name").get<std::string>());
  return names;
}

void SetOptions(const ShownByOption& row, bool set) {
  for (auto option : row.Options) SystemIniSetting.*option = set ? 1 : 0;
}

// Each row's controls are the window's, shown by any one of its options and hidden without them.
TEST_F(StationOptionsTest, EachShowOptionShowsItsControlsAndTheirAbsenceHidesThem) {
  const std::set<std::string> layout = LayoutNames("TMainForm");
  TMainForm& form = Create("[OPTION]\r\nSaveLogFile=0\r\nShowMostUsedCID=0\r\n");
  const auto expectShown = [&](bool shown) {
    for (const ShownByOption& row : ControlsShownByOptions()) {
      for (const std::string_view control : row.Controls) {
        EXPECT_TRUE(layout.contains(std::string(control))) << control;
        EXPECT_EQ(Shown(form, std::string(control).c_str()), shown) << control;
      }
    }
  };
  for (bool set : {true, false}) {
    SCOPED_TRACE(set ? "set" : "not set");
    for (const ShownByOption& row : ControlsShownByOptions()) SetOptions(row, set);
    form.DependSystemIniToUpdateUIorOption();
    expectShown(set);
  }
  // Each option of a row alone.
  for (const ShownByOption& row : ControlsShownByOptions()) {
    for (auto option : row.Options) {
      SystemIniSetting.*option = 1;
      form.DependSystemIniToUpdateUIorOption();
      for (const std::string_view control : row.Controls) {
        EXPECT_TRUE(Shown(form, std::string(control).c_str())) << control;
      }
      SystemIniSetting.*option = 0;
    }
  }
}

// The options that do more than show controls, as System.ini sets them.
struct ShowOption {
  const char* section;
  const char* key;
  std::vector<const char*> controls;
};

const ShowOption kShowOptions[] = {
    {"OPTION", "ShowGUID", {"PL_Guid"}},
    {"FUNCTION", "ENABLEBARCODE", {"Button_ShowBarcodeInput"}},
    {"FUNCTION", "ENABLECLEARSMARTFEATURE", {"CheckBox_ClearSmart"}},
    {"OPTION", "ShowOneButtonShowRDTResult", {"Button_OneButtonRDTResult"}},
    {"OPTION", "EnCheckProgTime",
     {"CheckBox_TestWritePerformance", "Label_MinSpeed", "Edit_WritePerformanceRequire", "Label_MBPerSecond"}},
    {"OPTION", "ShowUseInboxDriver", {"CheckBox_SupportInboxDiver"}},
    {"OPTION", "Show4KChunk", {"CheckBox_Enable4KChunk"}},
    {"FUNCTION", "ENABLENETCONNECT", {"GroupBox_TCPIP"}},
    {"OPTION", "ShowEraseSystemBlock", {"CheckBox_EraseSysBlock"}},
    {"OPTION", "ShowOnlyCheckB1xMix", {"CheckBox_OnlyCheckIfSameGrade", "Label_DoNotCheckB1xMix"}},
};

TEST_F(StationOptionsTest, TheOtherOptionsShowTheirControlsFromSystemIni) {
  std::string all;
  for (const char* section : {"OPTION", "FUNCTION"}) {
    all += std::string("[") + section + "]\r\n";
    for (const ShowOption& option : kShowOptions) {
      if (std::string(option.section) == section) all += std::string(option.key) + "=1\r\n";
    }
  }
  for (bool set : {true, false}) {
    SCOPED_TRACE(set ? "set" : "not set");
    TMainForm& form = Create(set ? all : "[OPTION]\r\nSaveLogFile=0\r\n");
    for (const ShowOption& option : kShowOptions) {
      for (const char* control : option.controls) EXPECT_EQ(Shown(form, control), set) << option.key << ": " << control;
    }
    // The RDT check is there unless the station is in production mode.
    EXPECT_TRUE(Shown(form, "CB_ChkRDTMode"));
    EXPECT_EQ(form.ClientWidth(), TMainForm::kDesignedClientWidth);
  }
  Create("[OPTION]\r\nEnProductionMode=1\r\n[FUNCTION]\r\nShowOneSlotTesterDebug=1\r\n");
  EXPECT_FALSE(Shown(*MainForm, "CB_ChkRDTMode"));
  EXPECT_EQ(MainForm->ClientWidth(), TMainForm::kDebugClientWidth);
  EXPECT_TRUE(MainForm->GroupBox_OneSlot447Tester.Visible());
  // The customer modes: the spare ratio by its own option, the Halvard boxes, the raid caption.
  TMainForm& form = Create("[OPTION]\r\nBrevik=1\r\nShowMostUsedCID=1\r\nShow4KChunk=1\r\n");
  EXPECT_FALSE(Shown(form, "Label_SpareRatio"));
  EXPECT_FALSE(Shown(form, "ComboBox_SpareRatio"));
  EXPECT_TRUE(Shown(form, "Label_PCIeSpeed"));
  EXPECT_TRUE(Shown(form, "CheckBox_DownloadRXMPISP"));
  EXPECT_TRUE(Shown(form, "CheckBox_ReadScrub"));
  EXPECT_EQ(form.Find<toolkit::CheckBox>("CheckBox_Enable4KChunk").Caption(), "Enable Raid");
  EXPECT_FALSE(Shown(form, "ComboBox_ASIC_Level_SD"));
}

TEST_F(StationOptionsTest, TheCutOffGetsItsDefaultsByLayout) {
  struct Case {
    const char* layout;
    int32_t before;
    int32_t after;
  } cases[] = {
      {"ShowOneButtonShowRDTResult=1", 0, 60},  {"ShowOneButtonShowRDTResult=1", 25, 40},
      {"ShowOneButtonShowRDTResult=1", 30, 30}, {"WendmarkMPMode=1", -5, 40},
      {"ShowGUID=0", 0, 160},                   {"ShowGUID=0", 39, 40},
      {"ShowGUID=0", 40, 40},                   {"ShowGUID=0", 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.before));
    Create(std::string("[OPTION]\r\n") + c.layout + "\r\nForceCutOffTimeOut=" + std::to_string(c.before) + "\r\n");
    EXPECT_EQ(SystemIniSetting.ForceCutOffTimeOut, c.after);
    // Only the record changes.
    EXPECT_EQ(Stored("OPTION", "ForceCutOffTimeOut"), c.before);
  }
}

TEST_F(StationOptionsTest, OfTheThreeRunModesTheBoxTickedLastStays) {
  TMainForm& form = Create(
      "[OPTION]\r\nENABLECLEARSMARTTOOL=0\r\nShowEraseSystemBlock=1\r\nShowOnlyCheckB1xMix=1\r\nDoClearSmart=1\r\n"
      "CheckB1xMix=1\r\n[FUNCTION]\r\nENABLECLEARSMARTFEATURE=1\r\nDoEraseSysBlock=1\r\nOnlyCheckB1xSameGrade=1\r\n");
  EXPECT_EQ(SystemIniSetting.DoClearSmart, 0);
  EXPECT_EQ(SystemIniSetting.DoEraseSysBlock, 0);
  EXPECT_EQ(SystemIniSetting.OnlyCheckB1xSameGrade, 1);
  EXPECT_EQ(Stored("OPTION", "DoClearSmart"), 0);
  EXPECT_EQ(Stored("FUNCTION", "DoEraseSysBlock"), 0);
  EXPECT_EQ(Stored("FUNCTION", "OnlyCheckB1xSameGrade"), 1);
  EXPECT_FALSE(form.Find<toolkit::Control>("Label_DoNotCheckB1xMix").Visible());
  EXPECT_EQ(form.CheckBox_ClearSmart.Caption(), "Clear Smart &&\r\nUnformat");

  form.CheckBox_ClearSmart.SetChecked(true);
  EXPECT_FALSE(form.CheckBox_OnlyCheckIfSameGrade.Checked());
  EXPECT_EQ(Stored("OPTION", "DoClearSmart"), 1);
  EXPECT_EQ(Stored("FUNCTION", "OnlyCheckB1xSameGrade"), 0);
  form.CB_DoNotPowerOff.SetChecked(true);
  EXPECT_EQ(DoNotPowerOff, 1);
  EXPECT_EQ(Stored("FUNCTION", "DoNotPowerOff"), 1);
  form.CB_EnableLog.SetChecked(false);
  EXPECT_EQ(SystemIniSetting.SaveLogFile, 0);
  EXPECT_EQ(Stored("OPTION", "SaveLogFile"), 0);

  // Hidden boxes force their modes off in the record only; the file keeps what it holds.
  Create("[OPTION]\r\nDoClearSmart=1\r\nSaveLogFile=1\r\n[FUNCTION]\r\nDoEraseSysBlock=1\r\nUseInboxDriver=1\r\n");
  EXPECT_EQ(SystemIniSetting.DoClearSmart, 0);
  EXPECT_EQ(SystemIniSetting.DoEraseSysBlock, 0);
  EXPECT_EQ(SystemIniSetting.UseInboxDriver, 0);
  EXPECT_EQ(Stored("OPTION", "DoClearSmart"), 1);
  EXPECT_EQ(Stored("FUNCTION", "UseInboxDriver"), 1);
  // The log box was ticked at creation, and its handler wrote the key again.
  EXPECT_TRUE(MainForm->CB_EnableLog.Checked());
}

// The tick runs the box's handler and the apply runs it once more: the key is written either way.
TEST_F(StationOptionsTest, TheInboxDriverBoxWritesItsKeyAtStart) {
  for (int useInbox : {1, 0}) {
    SCOPED_TRACE(useInbox);
    Create("[OPTION]\r\nShowUseInboxDriver=1\r\n[FUNCTION]\r\nENABLEBARCODE=0\r\n" +
           std::string(useInbox ? "UseInboxDriver=1\r\n" : ""));
    EXPECT_EQ(MainForm->CheckBox_SupportInboxDiver.Checked(), useInbox == 1);
    EXPECT_EQ(SystemIniSetting.UseInboxDriver, useInbox);
    EXPECT_EQ(Stored("FUNCTION", "UseInboxDriver"), useInbox);
  }
}

TEST_F(StationOptionsTest, TheOperatorAndClearSmartLayoutsChangeThePages) {
  TMainForm& form = Create("[OPTION]\r\nKMBMPMode=1\r\nUseLightSwitchPage=1\r\n");
  EXPECT_EQ(form.PC_Main.ActivePage(), &form.TS_OrvelKMB);
  EXPECT_EQ(form.TS_OrvelKMB.PageIndex(), 0);
  EXPECT_EQ(form.TS_OrvelKMB.Caption(), "Main");
  EXPECT_FALSE(form.TS_MultiDevice.TabVisible());
  EXPECT_TRUE(form.TS_LightSwitch.TabVisible());
  EXPECT_TRUE(form.serialLink.GroupBox_RS232Option.Visible());
  EXPECT_EQ(form.serialLink.ComboBox_COMPort.ItemCount(), 25);
  EXPECT_FALSE(form.Find<toolkit::Control>("SBT_Device1").Visible());
  EXPECT_FALSE(form.Find<toolkit::Control>("CB_Device12").Visible());
  EXPECT_EQ(form.PL_Device.Height(), 80);

  TMainForm& tool = Create("[OPTION]\r\nENABLECLEARSMARTTOOL=1\r\nShowEraseSystemBlock=1\r\n[FUNCTION]\r\nDoEraseSysBlock=1\r\n");
  EXPECT_FALSE(tool.TS_OrvelKMB.TabVisible());
  EXPECT_FALSE(tool.TS_LightSwitch.TabVisible());
  EXPECT_FALSE(tool.parameterPage.TS_Parameter.TabVisible());
  EXPECT_FALSE(tool.TS_RDT.TabVisible());
  EXPECT_FALSE(tool.TS_IDTable.TabVisible());
  EXPECT_FALSE(tool.CB_EnableLog.Visible());
  EXPECT_FALSE(tool.configList.CMB_ConfigList.Visible());
  EXPECT_TRUE(tool.CheckBox_ClearSmart.Visible());
  EXPECT_FALSE(tool.CheckBox_ClearSmart.Enabled());
  EXPECT_TRUE(tool.CheckBox_ClearSmart.Checked());
  EXPECT_EQ(Stored("OPTION", "DoClearSmart"), 1);
  EXPECT_EQ(Stored("FUNCTION", "DoEraseSysBlock"), 0);
}

// A copy of a read-only outside file is read-only itself; the next start replaces it all the same.
TEST_F(StationOptionsTest, TheOutsideConfigurationIsCopiedInAtEveryStart) {
  const std::string sample = platform::ReadTextFile(test_support::BuiltProgramFolder() + "Config/Default.ini").value();
  WriteFile("Config/Default.ini", sample);
  const std::string systemIni = "[INITIAL]\r\nIniName=Default\r\nIsLoadConfigFrom=1\r\nLoadConfigName=Line\r\nConfigFromPath=" +
                                InFolder("Outside/Line.ini") + "\r\n";
  for (const std::string& content : {sample, sample + "; the line's second issue\n"}) {
    if (platform::FileExists(InFolder("Outside/Line.ini"))) platform::SetReadOnly(InFolder("Outside/Line.ini"), false);
    WriteFile("Outside/Line.ini", content);
    platform::SetReadOnly(InFolder("Outside/Line.ini"), true);
    TMainForm& form = Create(systemIni);
    EXPECT_EQ(form.configList.CMB_ConfigList.Text(), "Line");
    EXPECT_EQ(platform::ReadTextFile(InFolder("Config/Line.ini")), content);
  }
}

// "Load Config From" ticked and no file ever chosen leaves the flag alone in System.ini: every
// start then tells that the copy failed, in its two boxes before the main window, and the
// station comes up with its configuration as it was.
TEST_F(StationOptionsTest, TheOutsideConfigurationNeverChosenFailsItsCopyBeforeTheWindow) {
  WriteFile("Config/Default.ini", "[TESTPROCEDURE]\r\nModelName=model Default\r\n");
  toolkit::ModalAnswers answers;
  std::vector<bool> windowShown;
  for (int i = 0; i < 2; ++i) {
    answers.Next().Inspect([&](toolkit::ModalTarget&) { windowShown.push_back(MainForm->Visible()); }).Press("BTN_OK");
  }
  TMainForm& form = Create("[INITIAL]\r\nIniName=Default\r\nIsLoadConfigFrom=1\r\n");
  ShowMainForm();
  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_EQ(answers.Shown()[0].caption, "Error");
  EXPECT_EQ(answers.Shown()[0].text, "Load Config From Fail");
  EXPECT_EQ(answers.Shown()[1].caption, "Error");
  EXPECT_EQ(answers.Shown()[1].text, "Can't copy file from  to " + Folder() + "Config/.ini, s32ErrorCode = 3\r\n");
  EXPECT_EQ(windowShown, (std::vector<bool>{false, false}));
  EXPECT_TRUE(form.Visible());
  EXPECT_FALSE(toolkit::Application::Instance().Terminated());
  EXPECT_EQ(form.configList.CMB_ConfigList.Text(), "Default");
  EXPECT_TRUE(form.configList.CheckBox_LoadConfigFrom.Checked());
  EXPECT_EQ(platform::ListFolder(InFolder("Config")), std::vector<std::string>{"Default.ini"});
  EXPECT_EQ(platform::IniFile(InFolder("System.ini")).ReadString("INITIAL", "IniName", ""), "Default");
}

}  // namespace
