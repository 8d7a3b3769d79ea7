// The station options applied to the main window at its creation: the controls each option
// shows or hides, the run-mode boxes and the keys their handlers write, the cut-off defaults,
// the pages of the operator and clear-SMART layouts, and the outside configuration copied in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/Application.h"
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

struct ShowOption {
  const char* section;
  const char* key;
  std::vector<const char*> controls;
};

const ShowOption kShowOptions[] = {
    {"OPTION", "ShowGUID", {"PL_Guid"}},
    {"OPTION", "ShowDoNotPowerOff", {"CB_DoNotPowerOff"}},
    {"FUNCTION", "ENABLEBARCODE", {"Button_ShowBarcodeInput"}},
    {"OPTION", "ShowRepeatMP", {"CheckBox_RepeatMP"}},
    {"OPTION", "ShowDisableTranAdj", {"CB_DisableTranAdj"}},
    {"OPTION", "ShowCHCEMap", {"GroupBoxCHCEMap"}},
    {"OPTION", "ShowMostUsedCID",
     {"Label_SpareRatio", "ComboBox_SpareRatio", "Label_PCIeSpeed", "ComboBox_PCIeSpeed", "ComboBox_PCIeLane",
      "Label_IEEE", "Edit_IEEE", "GroupBox_CID"}},
    {"OPTION", "FWAuthentication", {"Button_FWAuthentication", "CB_EnFWAuthentication"}},
    {"OPTION", "ShowTestTester", {"CheckBox_StopTestTester", "Button_TestTester", "Button_TestRDTPowerOnOff"}},
    {"FUNCTION", "ENABLECLEARSMARTFEATURE", {"CheckBox_ClearSmart"}},
    {"OPTION", "ShowOneButtonShowRDTResult", {"Button_OneButtonRDTResult"}},
    {"OPTION", "EnCheckProgTime",
     {"CheckBox_TestWritePerformance", "Label_MinSpeed", "Edit_WritePerformanceRequire", "Label_MBPerSecond"}},
    {"OPTION", "ShowScanBadCount", {"Label_ScanBadCount", "ComboBox_ScanBadCount"}},
    {"OPTION", "ShowUseInboxDriver", {"CheckBox_SupportInboxDiver"}},
    {"OPTION", "ShowFFU", {"Button_FFU"}},
    {"OPTION", "ShowCheckTProg", {"CB_CheckTProg"}},
    {"OPTION", "ShowSlcTProgSorting", {"CB_SlcTProgSorting", "EDT_SlcTprog", "LB_SlcTprog2"}},
    {"OPTION", "ShowTlcTProgSorting", {"CB_TlcTProgSorting", "EDT_TlcTprog", "LB_TlcTprog2"}},
    {"OPTION", "ShowCheckPCIeLane", {"CheckBox_CheckPCIeLane"}},
    {"OPTION", "ShowDownloadSPI", {"CB_DownloadSPI"}},
    {"OPTION", "ShowEfuseSecurity", {"CB_DownloadEfuseKey", "CB_ProgramEfuseKey", "CB_ProgramProductionKey"}},
    {"OPTION", "ShowMultiNameSpace", {"CheckBox_EnableNameSpace"}},
    {"OPTION", "Show4KChunk", {"CheckBox_Enable4KChunk"}},
    {"OPTION", "ShowModifyISPCID", {"CheckBox_ModifyISPCID"}},
    {"OPTION", "ShowDisableHMB", {"CheckBox_DisableHMB"}},
    {"OPTION", "ShowSmartTemperature",
     {"Label_SmartTemperature", "ComboBox_SmartTemperature", "Edit_SmartTemperatureValue",
      "Label_SmartTemperatureRange"}},
    {"FUNCTION", "ENABLENETCONNECT", {"GroupBox_TCPIP"}},
    {"OPTION", "ShowEraseSystemBlock", {"CheckBox_EraseSysBlock"}},
    {"OPTION", "ShowOnlyCheckB1xMix", {"CheckBox_OnlyCheckIfSameGrade", "Label_DoNotCheckB1xMix"}},
    {"OPTION", "ShowWholeCardSLC", {"CheckBox_WholeCardSLC"}},
    {"FUNCTION", "UseBetaDataBase", {"Label_Beta"}},
    {"OPTION", "ShowModifyVDT", {"CheckBox_ModifyVDT", "Button_SetVDT"}},
    {"OPTION", "ShowPreCR", {"CheckBox_PreCR"}},
    {"OPTION", "ShowDisableODT", {"CheckBox_DisableODT"}},
    {"OPTION", "ShowSecurity", {"Label_OEMSecurity", "ComboBox_OEMSecurity"}},
    {"OPTION", "ShowSupportPSID", {"BTN_SetPSID"}},
    {"OPTION", "EnableLoadPSID", {"CB_PsidFromFile"}},
    {"OPTION", "ShowSupportRPMB", {"CheckBox_SupportRPMB"}},
    {"OPTION", "ShowEnableAPSTA", {"CB_EnableAPSTA"}},
    {"OPTION", "ShowATAPassThrough", {"CB_SupportATAPassThrough"}},
    {"OPTION", "ShowIrstPassthrough", {"CB_IrstCmdEnable"}},
    {"OPTION", "ShowEnableWriteProtect", {"CB_WriteProtect"}},
    {"OPTION", "ShowEnableBdgScan", {"CB_BdbScan"}},
    {"OPTION", "ShowFixModeEraseCntTH", {"LB_FixModeEraseCntTH", "EDT_FixModeEraseCntTH"}},
    {"OPTION", "ShowBypassExtPwrDn", {"CB_BypassExtPwrDn"}},
    {"OPTION", "FixPortEnable", {"BTN_FixPort"}},
    {"OPTION", "FormatEnable", {"GB_FormatDisk", "CB_Format", "LB_FormatLabel", "EDT_FormatLabel"}},
    {"OPTION", "ManualMagTable", {"CB_MagTableFile", "EDT_MagTableFile", "BTN_LoadMagTable"}},
};

TEST_F(StationOptionsTest, EachShowOptionShowsItsControlsAndTheirAbsenceHidesThem) {
  std::string all;
  for (const char* section : {"OPTION", "FUNCTION"}) {
    all += std::string("[") + section + "]\r\n";
    for (const ShowOption& option : kShowOptions) {
      if (std::string(option.section) == section) all += std::string(option.key) + "=1\r\n";
    }
  }
  for (bool set : {true, false}) {
    SCOPED_TRACE(set ? "set" : "not set");
    // ShowMostUsedCID is the one show option whose key defaults to 1.
    TMainForm& form = Create(set ? all : "[OPTION]\r\nSaveLogFile=0\r\nShowMostUsedCID=0\r\n");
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

}  // namespace
