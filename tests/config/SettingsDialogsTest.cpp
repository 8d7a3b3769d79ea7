// What the four settings dialogs share: the parameter page's buttons that open them, the file
// they read (named by the configuration list), cancel and the close box, the read-only rules and
// the keys they leave alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "config/TFM_FWAuthentication.h"
#include "config/TFM_ManualDriving.h"
#include "config/TFM_RDTSetting.h"
#include "config/TFM_VDTSetting.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "tests/config/SettingsDialogTest.h"
#include "toolkit/Operator.h"

namespace {

using test_support::SamePlainFields;
using toolkit::Operator;

// One row of the table that the tests walk through. Controls are looked up by these names at run
// time, so renaming a control in a dialog or on the page means renaming it here as well. The
// section, key and edit belong together: the edit has to change the value of exactly that key.
struct DialogCase {
  const char* name;
  const char* caption;
  // A function and not a stored pointer: the table is built once and outlives a single test, so
  // the dialog's global pointer has to be read at the moment a test asks for the form.
  std::function<toolkit::Form&()> form;
  const char* pageButton;
  const char* pageBox;  // the page's box that enables the button
  const char* save;
  const char* cancel;  // none: the close box only
  bool unlocks;        // clears a read-only attribute under UnLockReadOnly
  const char* section;
  const char* key;     // one key the dialog writes
  // An edit an operator makes, which changes that key.
  std::function<void(toolkit::Form&)> edit;
};

// kProduct holds 3, 2, 2 and 02 under the four rows' keys, and the edits all enter or choose with
// 9, so that a save must leave a different value. A new row needs its key in kProduct and an edit
// that departs from it, or the save test fails at its first comparison.
const std::vector<DialogCase>& Dialogs() {
  static const std::vector<DialogCase> dialogs = {
      {"TFM_RDTSetting", "RDT Setting", [] () -> toolkit::Form& { return *FM_RDTSetting; }, "Button_RDTSet", "CB_RDT",
       "Button_SaveRDTSetting", "Button_RDTCancel", true, "RDT", "SLCLoop",
       [](toolkit::Form& f) { Operator::Choose(f.Find<toolkit::ComboBox>("ComboBox_RDTSLCLoop"), 9); }},
      {"TFM_VDTSetting", "VDT Setting", [] () -> toolkit::Form& { return *FM_VDTSetting; }, "Button_SetVDT",
       "CheckBox_ModifyVDT", "Button_VDTSave", "Button_Cancel", true, "CID", "VDT12Level",
       [](toolkit::Form& f) { Operator::Choose(f.Find<toolkit::ComboBox>("ComboBox_VDT12"), 9); }},
      {"TFM_ManualDriving", "Manual Driving", [] () -> toolkit::Form& { return *FM_ManualDriving; },
       "Button_SetManualDriving", "CB_ManualDriving", "Button_SaveManualDriving", "Button_Cancel", true,
       "TESTPROCEDURE", "DataDrivingCH1",
       [](toolkit::Form& f) { Operator::Choose(f.Find<toolkit::ComboBox>("ComboBox_DataDrivingCH1"), 9); }},
      {"TFM_FWAuthentication", "FW Authentication", [] () -> toolkit::Form& { return *FM_FWAuthentication; },
       "Button_FWAuthentication", "CB_EnFWAuthentication", "Button_SaveAuthentication", nullptr, false, "FWAuth",
       "FWAuthenticationOffset2",
       [](toolkit::Form& f) { Operator::Type(f.Find<toolkit::Edit>("Edit_Offset2"), "9"); }},
  };
  return dialogs;
}

// A configuration with the dialogs' keys and others around them, and a comment.
constexpr const char* kProduct =
    "; product line 7\n"
    "[TESTPROCEDURE]\n"
    "FlashPartNum=TLC-512Gbit-A\n"
    "DataDrivingCH1=2\n"
    "ModelName=NVMe SSD\n"
    "[RDT]\n"
    "SLCLoop=3\n"
    "Unknown=kept\n"
    "[CID]\n"
    "VDT12Level=2\n"
    "EnThermalThrottle=0\n"
    "[FWAuth]\n"
    "EnableFWAuth=1\n"
    "FWAuthenticationOffset2=02\n"
    "[CopyCompare]\n"
    "MB=300\n";

// The lines of a text, without their CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // A closing CR LF adds no empty line, while a last line without one is still taken: "a\r\nb"
  // gives "a" with start moving to 3, then "b" with end set to the size, 4, and start passes the
  // end at 6. Blank lines in between stay as empty strings.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class SettingsDialogsTest : public test_support::SettingsDialogTest {
 protected:
  // Opens the file anew on each call, so that a value read after a save comes from the saved file.
  // An absent key gives "missing", which no row uses as a value.
  std::string Value(const DialogCase& dialog) const {
    return platform::IniFile(ConfigPath()).ReadString(dialog.section, dialog.key, "missing");
  }
};

TEST_F(SettingsDialogsTest, EachPageButtonShowsItsDialogOnTheCurrentConfiguration) {
  InitParameterPage();
  ShowPage(Pages().parameterPage.TS_Parameter);
  WriteConfig(kProduct);
  for (const DialogCase& dialog : Dialogs()) {
    SCOPED_TRACE(dialog.name);
    // The click has to reach an enabled and visible button, so the box is ticked and the button
    // shown first, whatever the page's own options decided.
    Window().Find<toolkit::CheckBox>(dialog.pageBox).SetChecked(true);
    Window().Find<toolkit::Control>(dialog.pageButton).SetVisible(true);
    toolkit::ModalAnswers answers;
    // Queued before the click, because the click opens a modal dialog and returns once that dialog
    // has been answered.
    answers.Next().Close();
    ASSERT_TRUE(Operator::Click(Window().Find<toolkit::Control>(dialog.pageButton)));
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].name, dialog.name);
    EXPECT_EQ(answers.Shown()[0].caption, dialog.caption);
    EXPECT_EQ(dialog.form().Find<toolkit::Control>(dialog.save).Name(), dialog.save);
  }
  EXPECT_EQ(FM_RDTSetting->IniFilePath, ConfigPath());
  EXPECT_EQ(FM_FWAuthentication->IniFilePath, ConfigPath());
}

TEST_F(SettingsDialogsTest, CancelAndTheCloseBoxLeaveFileAndRecordAsTheyWere) {
  WriteConfig(kProduct);
  const std::string before = Config();
  // A value unlike the file's SLCLoop=3, so that a dialog which puts the file's values into the
  // record, even without saving, is noticed.
  MPParameter.SLCLoop = 77;
  const _TestProcedureStruct record = MPParameter;
  for (const DialogCase& dialog : Dialogs()) {
    // The second round uses the close box. A row without a cancel button has a null name in both
    // rounds, which becomes the empty name that ShowAndAnswer takes as the close box. The edit is
    // made before either way out, so there is a change to discard.
    for (const char* button : {dialog.cancel, static_cast<const char*>(nullptr)}) {
      SCOPED_TRACE(std::string(dialog.name) + (button ? " cancelled" : " closed"));
      ShowAndAnswer<toolkit::Form>(dialog.form(), dialog.edit, button ? button : "");
      EXPECT_EQ(Config(), before);
      EXPECT_TRUE(SamePlainFields(MPParameter, record));
    }
  }
}

TEST_F(SettingsDialogsTest, SaveReplacesItsKeysInPlaceAndKeepsEveryOtherLine) {
  for (const DialogCase& dialog : Dialogs()) {
    SCOPED_TRACE(dialog.name);
    WriteConfig(kProduct);
    const std::vector<std::string> before = Lines(Config());
    const std::string oldValue = Value(dialog);
    ShowAndAnswer<toolkit::Form>(dialog.form(), dialog.edit, dialog.save);
    const std::string newValue = Value(dialog);
    EXPECT_NE(newValue, oldValue);
    // The old file's lines stand as they stood, the edited key's with its new value; the keys that
    // the dialog added come after them in their sections.
    std::vector<std::string> expected = before;
    for (std::string& line : expected) {
      // The whole line is compared, so "SLCLoop=3" becomes the new entry at the same position and
      // the order of the lines is checked along with the values.
      if (line == std::string(dialog.key) + "=" + oldValue) line = std::string(dialog.key) + "=" + newValue;
    }
    std::vector<std::string> kept;
    for (const std::string& line : Lines(Config())) {
      // The key is taken with its '=', as "SLCLoop=", so that a longer key name does not count as
      // the same one. A line without '=', such as a section header or the comment, gives npos + 1,
      // which wraps to 0 and an empty key; every line starts with that, so such lines are kept and
      // a newly added section would fail the comparison.
      const std::string key = line.substr(0, line.find('=') + 1);
      const bool old = std::any_of(before.begin(), before.end(), [&](const std::string& b) { return b.starts_with(key); });
      if (old) kept.push_back(line);
    }
    EXPECT_EQ(kept, expected);
  }
}

TEST_F(SettingsDialogsTest, AReadOnlyFileIsSavedOnlyWhereUnlockReadOnlyAllowsIt) {
  for (bool unlock : {false, true}) {
    SystemIniSetting.UnLockReadOnly = unlock ? 1 : 0;
    for (const DialogCase& dialog : Dialogs()) {
      SCOPED_TRACE(std::string(dialog.name) + (unlock ? " with UnLockReadOnly" : " without UnLockReadOnly"));
      WriteConfig(kProduct);
      ASSERT_TRUE(platform::SetReadOnly(ConfigPath(), true));
      const std::string before = Config();
      // The record starts out equal to a fresh structure, which is what the failed saves are
      // compared with below.
      MPParameter.Clear();
      // Of the eight rounds three save: those of the dialogs that unlock, with the option on. FW
      // Authentication fails in both passes.
      const bool saves = unlock && dialog.unlocks;
      toolkit::ModalAnswers answers;
      // The answers are used in the order in which windows appear: the first belongs to the
      // dialog, the second to the message that its save button brings up. After the message is
      // confirmed, the first answer goes on with its next step, Close.
      toolkit::ModalAnswer& answer =
          answers.Next().Inspect([&](toolkit::ModalTarget& target) { dialog.edit(*target.AsForm()); }).Press(dialog.save);
      if (!saves) {
        // The write error is shown; the dialog stays open until it is closed.
        answer.Close();
        answers.Next().Press("BTN_OK");
      }
      dialog.form().ShowModal();
      if (saves) {
        EXPECT_FALSE(platform::IsReadOnly(ConfigPath()));
        EXPECT_NE(Config(), before);
      } else {
        ASSERT_EQ(answers.Shown().size(), 2u);
        EXPECT_EQ(answers.Shown()[1].text, "Unable to write to " + ConfigPath());
        EXPECT_TRUE(platform::IsReadOnly(ConfigPath()));
        EXPECT_EQ(Config(), before);
        // Nothing of the failed save reached the record either.
        EXPECT_TRUE(SamePlainFields(MPParameter, _TestProcedureStruct()));
      }
      // The next round writes the same file again, which the attribute would prevent.
      platform::SetReadOnly(ConfigPath(), false);
    }
  }
}

}  // namespace
