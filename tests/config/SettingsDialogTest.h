#pragma once
// The fixture of the settings dialogs' tests: the main window and the dialogs created as the
// program entry creates them, with the configuration "Product" chosen in the configuration list;
// its file is Config/Product.ini of the test's program folder.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/TestProcedure.h"
#include "platform/Files.h"
#include "tests/config/MainWindowPagesTest.h"
#include "toolkit/ModalAnswers.h"

namespace test_support {

class SettingsDialogTest : public MainWindowPagesTest {
 protected:
  SettingsDialogTest() {
    platform::CreateDirectories(InFolder("Config"));
    Pages().configList.CMB_ConfigList.AddItem("Product");
    Pages().configList.CMB_ConfigList.SetItemIndex(0);
  }

  std::string ConfigPath() const { return InFolder("Config/Product.ini"); }
  // The file's text, its lines written with LF.
  void WriteConfig(const std::string& text) const { WriteFile("Config/Product.ini", platform::ToCrLf(text)); }
  std::string Config() const { return ReadFile("Config/Product.ini"); }

  // The key names of a section of the file, in file order.
  std::vector<std::string> KeysOf(const std::string& section) const {
    return platform::IniFile(ConfigPath()).ReadSection(section);
  }

  // Shows the dialog modally: the step looks at it (or changes it, as an operator would) and the
  // answer ends with pressing the named button, or with the close box when none is named.
  template <class Dialog>
  void ShowAndAnswer(Dialog& dialog, const std::function<void(Dialog&)>& step, const std::string& button = "") {
    toolkit::ModalAnswers answers;
    toolkit::ModalAnswer& answer = answers.Next().Inspect([&](toolkit::ModalTarget&) { step(dialog); });
    if (button.empty()) {
      answer.Close();
    } else {
      answer.Press(button);
    }
    dialog.ShowModal();
  }
};

inline bool SamePlainFields(const _TestProcedureStruct& a, const _TestProcedureStruct& b) {
  return std::memcmp(static_cast<const TestProcedureFields*>(&a), static_cast<const TestProcedureFields*>(&b),
                     sizeof(TestProcedureFields)) == 0;
}

}  // namespace test_support
