/*
 * Tests that the parameter page stays disabled until the settings password is typed, and that
 * reloading the page disables it again. The tests put the page in a known state with
 * ParameterItemEnableOrNot, then either go through the password dialog with EditConfig or switch
 * the lock directly, and read the result from the Enabled state of controls found by name. The
 * cases of a table share one window and one set of options, so each case has to undo what the one
 * before it left behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/ConfigList.h"
#include "config/ParameterLists.h"
#include "config/SettingsPassword.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "platform/FixedText.h"
#include "tests/config/MainWindowPagesTest.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"
#include "config/TFM_Password.h"

namespace {

using toolkit::Operator;

constexpr const char* kDefaultPassword = "Qv";

// Controls of every step of the lock, each editable only while the page is unlocked.
const char* const kLockedControls[] = {
    "BTN_ConfigSave",    "BTN_ConfigSaveAs",      "CMB_FlashList",         "EDT_ModelName",   "EDT_SNStart",
    "CheckBox_AutoDateMask", "ComboBox_CapacityMethod", "Edit_FWRevision", "CB_InternalIntv", "Edit_IEEE",
    "CB_DoPretest",      "ComboBox_PretestOption", "CB_ChCeMap",           "CB_RDT",          "CheckBox_EnableE2E",
    "CheckBox_KeepRDTResult", "CB_ProgramEfuseKey", "CheckBox_DoCopyCompare", "CB_SlcNsPercentage",
    "Edit_PciVID",       "ComboBox_MT3",          "CheckBox_ModifyISPCID", "Edit_NVMeSSVID",  "ComboBox_SmartTemperature",
    "ComboBox_OEMSecurity", "CheckBox_SupportRPMB", "CB_EnFWAuthentication", "CB_Format",     "CB_MagTableFile",
    "EDT_FixModeEraseCntTH"};
// Controls that the lock never touches.
const char* const kUntouchedControls[] = {"BTN_EditConfig", "CheckBox_LoadConfigFrom", "Edit_ConfigPath",
                                          "CMB_ConfigList"};

class ParameterEditLockTest : public test_support::MainWindowPagesTest {
 protected:
  // The base fixture has already created the pages when these files are written. The lists are
  // filled before the page is shown, so operator input meets a complete page.
  ParameterEditLockTest() {
    WriteFile("Password.ini", "[PASSWORD]\r\nDefaultPassword=" + MakePasswordHash(kDefaultPassword, 10) + "\r\n");
    WriteFile("System.ini", "[INITIAL]\r\nIniName=Prod\r\n");
    WriteFile("Config/Prod.ini", "[TESTPROCEDURE]\r\nFlashPartNum=B16A_TLC_512Gb\r\n");
    InitParameterPage();
    ShowPage(Pages().parameterPage.TS_Parameter);
  }

  // Every lock control's enabled state, "" when all are as expected.
  std::string LockDifferences(bool unlocked) const {
    // The differing names are collected in one string instead of stopping at the first, so a
    // failure shows which step of the lock went wrong.
    std::string differences;
    for (const char* name : kLockedControls) {
      if (Window().Find<toolkit::Control>(name).Enabled() != unlocked) differences += std::string(name) + " ";
    }
    for (const char* name : kUntouchedControls) {
      // These must be enabled in both states, whatever the argument says. BTN_EditConfig above
      // all, since it is the way to unlock the page.
      if (!Window().Find<toolkit::Control>(name).Enabled()) differences += std::string(name) + " (untouched) ";
    }
    return differences;
  }

  // BTN_EditConfig with the typed password (null: the dialog closed by its frame), answering the
  // message box that a refusal shows; the captions and texts of the messages.
  std::vector<std::string> EditConfig(const char* typed, bool refused) {
    // The dialogs are modal and run inside the click, so their answers have to be queued before
    // it, in the order the dialogs appear.
    toolkit::ModalAnswers answers;
    if (typed != nullptr) {
      answers.Next().Type("Edit_Password", typed).Press("Button_OK");
    } else {
      answers.Next().Close();
    }
    if (refused) answers.Next().Press("BTN_OK");
    EXPECT_TRUE(Operator::Click(Pages().editLock.BTN_EditConfig));
    std::vector<std::string> messages;
    // Entry 0 is the password dialog itself; what follows it are messages. An accepted password
    // therefore gives an empty list.
    for (size_t i = 1; i < answers.Shown().size(); ++i) {
      messages.push_back(answers.Shown()[i].caption + ": " + answers.Shown()[i].text);
    }
    return messages;
  }

  // The ASSERT macros need a void function and return from this one only, so the calling test goes
  // on after a failure here.
  void Unlock() {
    ASSERT_TRUE(EditConfig(kDefaultPassword, false).empty());
    ASSERT_EQ(LockDifferences(true), "");
  }
};

// The lock as a table: unlocked only by the right password of each source, with the one
// message otherwise, and locked again by each caller that reloads the page.
TEST_F(ParameterEditLockTest, OnlyTheSettingsPasswordUnlocks) {
  // The new password may be configured as plain text or as a hash; the table has one case of each,
  // and the operator types the same text for both.
  const std::string hashedNew = MakePasswordHash("N3w", 10);
  struct Case {
    const char* what;
    // With 1 the password comes from newPassword, and the default one of Password.ini is then
    // refused; with 0 the default one counts.
    int32_t enableNew;
    std::string newPassword;
    const char* typed;  // null: the dialog closed without OK
    bool unlocks;
  };
  const Case cases[] = {
      {"default password", 0, "", kDefaultPassword, true},
      {"default password in another case", 0, "", "qv", false},
      {"empty entry with a default password", 0, "", "", false},
      {"dialog closed", 0, "", nullptr, false},
      {"new password", 1, "N3w", "N3w", true},
      {"default password while the new one is on", 1, "N3w", kDefaultPassword, false},
      {"hashed new password", 1, hashedNew, "N3w", true},
      {"empty new password, empty entry", 1, "", "", true},
      {"empty new password, dialog closed", 1, "", nullptr, false},
  };
  test_support::MainWindowPages& f = Pages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemIniSetting.ENABLENEWPSD = c.enableNew;
    SystemIniSetting.NEWPASSWORDSTR = c.newPassword;
    // A case that unlocks would leave the page open for the next one, so each starts by locking it
    // and checking that it is locked.
    f.parameterPage.ParameterItemEnableOrNot(f.parameterPage.TS_Parameter, false);
    ASSERT_EQ(LockDifferences(false), "");
    // A refusal shows one more dialog than an acceptance, so the second answer is queued just for
    // the cases that should fail. Closing the password dialog counts as a refusal and brings the
    // same message.
    const std::vector<std::string> messages = EditConfig(c.typed, !c.unlocks);
    EXPECT_EQ(LockDifferences(c.unlocks), "");
    EXPECT_EQ(messages, c.unlocks ? std::vector<std::string>{} : std::vector<std::string>{"Fail: Password is not correct"});
    EXPECT_EQ(FM_Password->PasswordAccepted, c.unlocks ? 1 : 0);
  }
}

TEST_F(ParameterEditLockTest, EnterInThePasswordEditIsOk) {
  test_support::MainWindowPages& f = Pages();
  f.parameterPage.ParameterItemEnableOrNot(f.parameterPage.TS_Parameter, false);
  toolkit::ModalAnswers answers;
  // The text is typed but Button_OK is not pressed: key 13, sent from inside the open dialog, has
  // to accept it alone.
  answers.Next().Type("Edit_Password", kDefaultPassword).Inspect([](toolkit::ModalTarget&) {
    EXPECT_EQ(FM_Password->Edit_Password.PasswordChar(), '*');
    EXPECT_TRUE(Operator::PressKey(FM_Password->Edit_Password, 13));
  });
  EXPECT_TRUE(Operator::Click(f.editLock.BTN_EditConfig));
  EXPECT_EQ(LockDifferences(true), "");
  EXPECT_EQ(answers.Shown().size(), 1u);  // no message

  // Each showing starts empty, whatever the last one held.
  answers.Next().Inspect([](toolkit::ModalTarget&) { EXPECT_EQ(FM_Password->Edit_Password.Text(), ""); }).Close();
  // Closing the dialog is answered by the refusal message, which CheckPasswordCorrect shows
  // itself, so this second answer is needed although no page button was clicked.
  answers.Next().Press("BTN_OK");
  EXPECT_FALSE(CheckPasswordCorrect());
}

TEST_F(ParameterEditLockTest, EachReloadOfThePageLocksIt) {
  WriteFile("Config/Other.ini", "[TESTPROCEDURE]\r\nFlashPartNum=B16A_TLC_512Gb\r\n");
  test_support::MainWindowPages& f = Pages();
  // Loaded after Other.ini is written, so that both configuration files are in the folder by then.
  Pages().configList.LoadConfigList();
  const std::vector<std::pair<const char*, std::function<void()>>> callers = {
      {"page switch", [&] { f.parameterPage.ParameterItemEnableOrNot(f.parameterPage.TS_Parameter, false); }},
      {"configuration choice", [&] { EXPECT_TRUE(Operator::Choose(f.configList.CMB_ConfigList, 0)); }},
      {"save", [&] { EXPECT_TRUE(Operator::Click(f.configList.BTN_ConfigSave)); }},
      {"save as",
       [&] {
         // Lives just for this click. The answers that Unlock used are gone by then, as EditConfig
         // holds them in a local of its own.
         toolkit::ModalAnswers answers;
         answers.Next().Type("SD_SaveBinFile", "New").Press("SD_SaveBinFile");
         EXPECT_TRUE(Operator::Click(f.configList.BTN_ConfigSaveAs));
       }},
  };
  for (const auto& [what, reload] : callers) {
    SCOPED_TRACE(what);
    // Without this a page still locked by the previous caller would pass the check below even if
    // the current caller did nothing.
    Unlock();
    reload();
    EXPECT_EQ(LockDifferences(false), "");
  }
}

// What the steps of the lock derive from the page and the options when it unlocks, and what
// locking leaves disabled.
TEST_F(ParameterEditLockTest, UnlockingDerivesDependentControls) {
  test_support::MainWindowPages& f = Pages();
  struct Case {
    const char* what;
    std::function<void()> setUp;
    bool enable;
    std::vector<std::pair<const char*, bool>> enabled;
  };
  const std::vector<Case> cases = {
      {"manual capacity",
       [&] {
         // Setting the index from code is followed by an explicit OnChange, which does the work
         // that an operator's choice would trigger.
         f.parameterPage.ComboBox_CapacityMethod.SetItemIndex(kCapacityManual);
         f.parameterPage.ComboBox_CapacityMethod.OnChange(f.parameterPage.ComboBox_CapacityMethod);
       },
       true,
       {{"Edit_ManualCapacitySectors", true}, {"Label_Sectors", true}, {"ComboBox_DiskSize", false}}},
      {"default capacity",
       [&] {
         f.parameterPage.ComboBox_CapacityMethod.SetItemIndex(kCapacityDefault);
         f.parameterPage.ComboBox_CapacityMethod.OnChange(f.parameterPage.ComboBox_CapacityMethod);
       },
       true,
       {{"Edit_ManualCapacitySectors", false}, {"ComboBox_DiskSize", true}}},
      {"production mode", [] { SystemIniSetting.EnProductionMode = 1; }, true, {{"ComboBox_PretestOption", false}}},
      {"security Non TCG",
       [&] { f.parameterPage.ComboBox_OEMSecurity.SetItemIndex(0); },
       true,
       {{"BTN_SetPSID", false}}},
      {"security Opal", [&] { f.parameterPage.ComboBox_OEMSecurity.SetItemIndex(1); }, true, {{"BTN_SetPSID", true}}},
      {"format off",
       [&] { f.parameterPage.CB_Format.SetChecked(false); },
       true,
       {{"RB_FAT32", false}, {"RB_NTFS", false}, {"RB_exFAT", false}, {"EDT_FormatLabel", false}}},
      {"format on",
       [&] { f.parameterPage.CB_Format.SetChecked(true); },
       true,
       {{"RB_exFAT", true}, {"EDT_FormatLabel", true}}},
      {"Do RDT",
       [&] { f.parameterPage.CB_RDT.SetChecked(true); },
       true,
       {{"CheckBox_EnableE2E", true}, {"CheckBox_KeepRDTResult", true}, {"Button_RDTSet", true}}},
      {"without the NPSS option", [] {}, true, {{"ComboBox_NPSS", false}}},
      {"with the NPSS option", [] { SystemIniSetting.EnModifyNPSS = 1; }, true, {{"ComboBox_NPSS", true}}},
      {"APSTA hidden keeps its state",
       [&] { f.parameterPage.CB_EnableAPSTA.SetEnabled(true); },
       false,
       {{"CB_EnableAPSTA", true}}},
      {"APSTA shown", [&] { SystemIniSetting.ShowEnableAPSTA = 1; }, false, {{"CB_EnableAPSTA", false}}},
      {"SMART temperature fixed",
       [&] { f.parameterPage.ComboBox_SmartTemperature.SetItemIndex(1); },
       false,
       {{"Edit_SmartTemperatureValue", false}, {"Button_SetManualDriving", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each option that a case switches on is cleared here, before its setUp, so that for example
    // EnProductionMode does not reach the cases after it.
    SystemIniSetting.EnProductionMode = SystemIniSetting.EnModifyNPSS = SystemIniSetting.ShowEnableAPSTA = 0;
    // The page first goes to the opposite state, so the second call has a real change to make.
    // With APSTA hidden, the page is unlocked, setUp enables the box, and locking must leave it
    // enabled; with ShowEnableAPSTA set, the same locking disables it.
    f.parameterPage.ParameterItemEnableOrNot(f.parameterPage.TS_Parameter, !c.enable);
    c.setUp();
    f.parameterPage.ParameterItemEnableOrNot(f.parameterPage.TS_Parameter, c.enable);
    for (const auto& [name, expected] : c.enabled)
      EXPECT_EQ(Window().Find<toolkit::Control>(name).Enabled(), expected) << name;
  }
  EXPECT_EQ(f.parameterPage.Label_Sectors.Caption(), "sectors");
  // After Do RDT the two boxes it clears are enabled again, but stay unticked.
  EXPECT_FALSE(f.parameterPage.CheckBox_EnableE2E.Checked());
  EXPECT_FALSE(f.parameterPage.CheckBox_KeepRDTResult.Checked());
}

}  // namespace
