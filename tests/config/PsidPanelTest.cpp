/*
 * Drives the PSID panel as an operator would and compares the configuration file byte for byte
 * with what a save, a refusal or a close should leave. The first fixture builds the whole main
 * window around Config/Prod.ini, and its tests open the panel with Open, fill it with Enter and
 * then press OK or close. The file, the panel's controls and the global MPParameter are checked
 * against each other. A second fixture makes the panel over the bare window layout, to show that
 * it works without the other pages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ConfigList.h"
#include "config/PsidPanel.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "tests/config/MainWindowPagesTest.h"
#include "toolkit/Application.h"
#include "toolkit/Containers.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

// These have exactly the lengths that OK accepts, 32 and 16. The refused rows further down use one
// character less, 31 and 15.
const std::string kPsid(32, 'P');
const std::string kMsid(16, 'M');

// A configuration with keys of every kind around its PSID section, and a comment.
const std::string kConfigText =
    "; product of line 3\r\n"
    "[TESTPROCEDURE]\r\nModelName=Panel model\r\nSNINDEX=16\r\nUnknownKey=kept\r\n"
    "[PSID]\r\nPSIDCheck=0\r\nPSIDInfo=old\r\nExtra=kept too\r\nMSIDInfo=old\r\nPSIDFromFile=1\r\n"
    "[CID]\r\nVDT27Level=9\r\n";

class PsidPanelTest : public test_support::MainWindowPagesTest {
 protected:
  // The order matters: both INI files must exist before the page is initialised and the
  // configuration list is loaded from the folder. The page is then shown and given a security
  // mode, so that the button pressed by Open can be clicked.
  PsidPanelTest() {
    WriteFile("System.ini", "[INITIAL]\r\nIniName=Prod\r\n");
    WriteFile("Config/Prod.ini", kConfigText);
    InitParameterPage();
    Pages().configList.LoadConfigList();
    test_support::MainWindowPages& f = Pages();
    f.parameterPage.UpdateParameterPageUI(f.parameterPage.TS_Parameter);
    ShowPage(f.parameterPage.TS_Parameter);
    f.parameterPage.ComboBox_OEMSecurity.SetItemIndex(1);  // "Opal": a security mode with a PSID
    f.parameterPage.ParameterItemEnableOrNot(f.parameterPage.TS_Parameter, true);
  }

  // A failed ASSERT leaves only this helper, not the test that called it, so the calling test goes
  // on to its next line.
  void Open() {
    ASSERT_TRUE(Operator::Click(Pages().psidPanel.BTN_SetPSID));
    ASSERT_TRUE(Pages().psidPanel.PL_PsidSet.Visible());
  }
  // Fills the panel as the operator does.
  void Enter(bool check, const std::string& psid, const std::string& msid) {
    test_support::MainWindowPages& f = Pages();
    // A click toggles the box, so it is clicked only when its state differs from the wanted one.
    // This has to come before the edits are filled, because the box decides whether they are
    // enabled.
    if (f.psidPanel.CB_PsidSet.Checked() != check) {
      ASSERT_TRUE(Operator::Click(f.psidPanel.CB_PsidSet));
    }
    for (toolkit::Edit* edit : {&f.psidPanel.EDT_PsidSet, &f.psidPanel.EDT_MsidSet}) {
      // With PSID unchecked the edits are disabled and would not take the typing. They are passed
      // over, and the caller has to set their texts itself if it needs them changed.
      if (!edit->Enabled()) continue;
      // Selecting the whole text first makes the typing replace the stored value instead of adding
      // to it.
      edit->SelectAll();
      ASSERT_TRUE(Operator::Type(*edit, edit == &f.psidPanel.EDT_PsidSet ? psid : msid));
    }
  }
  // The file as it was with the four PSID values replaced.
  static std::string WithPsid(const std::string& check, const std::string& psid, const std::string& msid,
                              const std::string& fromFile) {
    // This repeats kConfigText around the replaced values, including the comment, the unknown keys
    // and the key order. A change to kConfigText has to be made here too, or the comparisons after
    // a save fail.
    return "; product of line 3\r\n"
           "[TESTPROCEDURE]\r\nModelName=Panel model\r\nSNINDEX=16\r\nUnknownKey=kept\r\n"
           "[PSID]\r\nPSIDCheck=" + check + "\r\nPSIDInfo=" + psid + "\r\nExtra=kept too\r\nMSIDInfo=" + msid +
           "\r\nPSIDFromFile=" + fromFile + "\r\n[CID]\r\nVDT27Level=9\r\n";
  }
};

TEST_F(PsidPanelTest, OpeningShowsTheValuesOverADisabledWindow) {
  test_support::MainWindowPages& f = Pages();
  Open();
  EXPECT_EQ(f.psidPanel.PL_PsidSet.Top(), 304);
  EXPECT_EQ(f.psidPanel.PL_PsidSet.Left(), 404);
  EXPECT_FALSE(f.psidPanel.PL_FormBase.Enabled());
  EXPECT_FALSE(Operator::Click(f.configList.BTN_ConfigSave));  // the window's body takes no input
  EXPECT_FALSE(f.psidPanel.CB_PsidSet.Checked());              // the file's PSIDInfo is not 32 characters
  EXPECT_EQ(f.psidPanel.EDT_PsidSet.Text(), "old");
  // The label counts the characters in the edit: "old" gives 3, and typing "12345" over it below
  // gives 5.
  EXPECT_EQ(f.psidPanel.LB_PsidSet2.Caption(), "(3)");
  for (const char* name : {"CB_PsidFromFile", "LB_PsidSet", "EDT_PsidSet", "LB_PsidSet2", "LB_MsidSet", "EDT_MsidSet",
                           "LB_MsidSet2"}) {
    EXPECT_FALSE(Window().Find<toolkit::Control>(name).Enabled()) << name;
  }
  // Checking the box enables the edits at once, without a save or a new opening of the panel.
  ASSERT_TRUE(Operator::Click(f.psidPanel.CB_PsidSet));
  EXPECT_TRUE(f.psidPanel.EDT_PsidSet.Enabled());
  EXPECT_TRUE(f.psidPanel.EDT_MsidSet.Enabled());
  f.psidPanel.EDT_PsidSet.SelectAll();
  ASSERT_TRUE(Operator::Type(f.psidPanel.EDT_PsidSet, "12345"));
  EXPECT_EQ(f.psidPanel.LB_PsidSet2.Caption(), "(5)");
  // There is no SelectAll here, and none is needed: 20 typed characters overfill the edit whether
  // or not they replace its text, so the count stops at 16.
  ASSERT_TRUE(Operator::Type(f.psidPanel.EDT_MsidSet, std::string(20, 'x')));  // the edit holds 16
  EXPECT_EQ(f.psidPanel.LB_MsidSet2.Caption(), "(16)");
}

// OK checks the lengths while PSID is enabled; the message keeps the panel open and writes
// nothing. Otherwise the panel closes and the four keys are written, and nothing else.
TEST_F(PsidPanelTest, OkChecksTheLengthsAndWritesOnlyThePsidKeys) {
  struct Case {
    bool check;
    std::string psid;
    std::string msid;
    const char* message;  // null: saved
  };
  // The third row has both lengths wrong and expects one message that joins the two texts, not two
  // messages in a row.
  const Case cases[] = {
      {true, std::string(31, 'P'), kMsid, "PSID have to be 32 characters"},
      {true, kPsid, std::string(15, 'M'), "MSID have to be 16 characters"},
      {true, "", "", "PSID have to be 32 characters and \n\rMSID have to be 16 characters"},
      {true, kPsid, kMsid, nullptr},
      {false, "", "", nullptr},  // unchecked: saved whatever the edits hold
  };
  test_support::MainWindowPages& f = Pages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message == nullptr ? (c.check ? "valid" : "unchecked") : c.message);
    // A row that saves changes the file, so it is written anew for each row. Otherwise the
    // whole-file comparisons would depend on the order of the rows.
    WriteFile("Config/Prod.ini", kConfigText);
    Open();
    Enter(c.check, c.psid, c.msid);
    if (!c.check) {
      // The edits are disabled while PSID is off; what they hold is saved as it stands.
      f.psidPanel.EDT_PsidSet.SetText("");
      f.psidPanel.EDT_MsidSet.SetText("");
    }
    // The click itself must succeed in the refused rows too; the refusal shows only in the message
    // and in the panel staying open.
    const std::vector<std::string> messages =
        OkEachMessage(c.message != nullptr ? 1 : 0, [&] { EXPECT_TRUE(Operator::Click(f.psidPanel.BTN_PsidSet)); });
    if (c.message != nullptr) {
      EXPECT_EQ(messages, std::vector<std::string>{c.message});
      EXPECT_TRUE(f.psidPanel.PL_PsidSet.Visible());
      EXPECT_FALSE(f.psidPanel.PL_FormBase.Enabled());
      EXPECT_EQ(ReadFile("Config/Prod.ini"), kConfigText);
      // After a refusal the panel is still open over a disabled window, so it is closed before the
      // next row opens it again.
      ASSERT_TRUE(Operator::Click(f.psidPanel.BTN_PsidSetClose));
      continue;
    }
    EXPECT_FALSE(f.psidPanel.PL_PsidSet.Visible());
    EXPECT_TRUE(f.psidPanel.PL_FormBase.Enabled());
    // PSIDFromFile is expected as "1" because that is what the file held and no row touches its
    // check box.
    EXPECT_EQ(ReadFile("Config/Prod.ini"), WithPsid(c.check ? "1" : "0", c.psid, c.msid, "1"));
    // The unary plus hands EXPECT_EQ a promoted copy of the value instead of a reference to the
    // field.
    EXPECT_EQ(+MPParameter.PSIDCheck, c.check ? 1u : 0u);
    EXPECT_EQ(MPParameter.PSIDInfo, c.psid);
    EXPECT_EQ(MPParameter.MSIDInfo, c.msid);
  }
}

TEST_F(PsidPanelTest, CloseRestoresTheOpeningValuesAndWritesNothing) {
  test_support::MainWindowPages& f = Pages();
  Open();
  Enter(true, kPsid, kMsid);
  // This box is changed as well, so that the check below can tell the values that closing restores
  // from the one it leaves alone.
  f.psidPanel.CB_PsidFromFile.SetChecked(false);
  ASSERT_TRUE(Operator::Click(f.psidPanel.BTN_PsidSetClose));
  EXPECT_FALSE(f.psidPanel.PL_PsidSet.Visible());
  EXPECT_TRUE(f.psidPanel.PL_FormBase.Enabled());
  EXPECT_FALSE(f.psidPanel.CB_PsidSet.Checked());
  EXPECT_EQ(f.psidPanel.EDT_PsidSet.Text(), "old");
  EXPECT_EQ(f.psidPanel.EDT_MsidSet.Text(), "old");
  EXPECT_EQ(f.psidPanel.LB_PsidSet2.Caption(), "(3)");
  EXPECT_FALSE(f.psidPanel.CB_PsidFromFile.Checked());  // not part of what X restores
  EXPECT_EQ(ReadFile("Config/Prod.ini"), kConfigText);
}

// The panel clears a read-only file's attribute only with UnLockReadOnly; without it the write
// fails with the INI class's error and the file stays as it was.
TEST_F(PsidPanelTest, ReadOnlyConfigurationIsWrittenOnlyWithUnLockReadOnly) {
  test_support::MainWindowPages& f = Pages();
  const std::string path = InFolder("Config/Prod.ini");
  // The attribute is set before the panel opens, so opening and filling the panel must work on a
  // read-only file; only the save fails.
  platform::SetReadOnly(path, true);
  Open();
  Enter(true, kPsid, kMsid);
  {
    // The answer is queued before the click, because the click does not return until the error box
    // has been closed.
    toolkit::ModalAnswers answers;
    answers.Next().Press("BTN_OK");
    EXPECT_TRUE(Operator::Click(f.psidPanel.BTN_PsidSet));
    // The assertion guards the index on the next line if no box was shown.
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].text, "Unable to write to " + path);
  }
  EXPECT_EQ(ReadFile("Config/Prod.ini"), kConfigText);
  EXPECT_TRUE(platform::IsReadOnly(path));

  SystemIniSetting.UnLockReadOnly = 1;
  // Open is called again without closing the panel first, so the failed save must have left
  // BTN_SetPSID clickable.
  Open();
  Enter(true, kPsid, kMsid);
  EXPECT_TRUE(Operator::Click(f.psidPanel.BTN_PsidSet));
  // The attribute is not put back after the write: the file stays writable.
  EXPECT_FALSE(platform::IsReadOnly(path));
  EXPECT_EQ(ReadFile("Config/Prod.ini"), WithPsid("1", kPsid, kMsid, "1"));
}

// The panel is a class of its own: made over the main window's layout without any other page, it
// opens, refuses a short PSID and saves into the configuration that the list shows.
class PsidPanelAloneTest : public test_support::ToolkitTest {
 protected:
  // Global state left by earlier tests is reset before the window is created, and AppDir is
  // pointed at this test's own folder.
  PsidPanelAloneTest() {
    AppDir = Folder();
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
    toolkit::Application::Instance().CreateForm(window_);
  }
  // The globals outlive the fixture, so the record and the folder are emptied again for the tests
  // that follow.
  ~PsidPanelAloneTest() override {
    MPParameter.Clear();
    AppDir.clear();
  }

  // Set by CreateForm in the constructor; the fixture does not delete it.
  test_support::MainWindowLayout* window_ = nullptr;
};

TEST_F(PsidPanelAloneTest, OpensChecksAndSavesOverTheWindowAlone) {
  WriteFile("Config/Prod.ini", kConfigText);
  PsidPanel panel(*window_);
  // The selected item names the file to save into: "Prod" leads to Config/Prod.ini. The test fills
  // the list and enables the button by hand, since no other page is there to do it.
  panel.CMB_ConfigList.AddItem("Prod");
  panel.CMB_ConfigList.SetItemIndex(0);
  panel.BTN_SetPSID.SetEnabled(true);
  // The tab has to be active, the window shown and the waiting messages handled before the
  // simulated clicks and typing can reach the controls.
  window_->Find<toolkit::PageControl>("PC_Main").SetActivePage(window_->Find<toolkit::TabSheet>("TS_Parameter"));
  window_->Show();
  toolkit::Application::Instance().ProcessMessages();

  ASSERT_TRUE(Operator::Click(panel.BTN_SetPSID));
  EXPECT_TRUE(panel.PL_PsidSet.Visible());
  EXPECT_FALSE(panel.PL_FormBase.Enabled());
  ASSERT_TRUE(Operator::Click(panel.CB_PsidSet));
  ASSERT_TRUE(Operator::Type(panel.EDT_PsidSet, "short"));
  ASSERT_TRUE(Operator::Type(panel.EDT_MsidSet, kMsid));
  EXPECT_EQ(panel.LB_PsidSet2.Caption(), "(5)");
  EXPECT_EQ(OkEachMessage(1, [&] { EXPECT_TRUE(Operator::Click(panel.BTN_PsidSet)); }),
            std::vector<std::string>{"PSID have to be 32 characters"});
  EXPECT_TRUE(panel.PL_PsidSet.Visible());

  // The panel stayed open after the refusal, so correcting the PSID alone is enough. The MSID
  // typed before is still in its edit and is saved with it.
  panel.EDT_PsidSet.SetText(kPsid);
  EXPECT_TRUE(Operator::Click(panel.BTN_PsidSet));
  EXPECT_FALSE(panel.PL_PsidSet.Visible());
  EXPECT_TRUE(panel.PL_FormBase.Enabled());
  const platform::IniFile saved(InFolder("Config/Prod.ini"));
  EXPECT_EQ(saved.ReadString("PSID", "PSIDCheck", ""), "1");
  EXPECT_EQ(saved.ReadString("PSID", "PSIDInfo", ""), kPsid);
  EXPECT_EQ(saved.ReadString("PSID", "MSIDInfo", ""), kMsid);
  EXPECT_EQ(saved.ReadString("TESTPROCEDURE", "UnknownKey", ""), "kept");
}

}  // namespace
