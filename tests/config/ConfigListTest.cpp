#include "config/ConfigList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/SettingsPassword.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/IniFile.h"
#include "tests/config/MainWindowPagesTest.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

class ConfigListTest : public test_support::MainWindowPagesTest {
 protected:
  // This runs before the test body and before the constructor of a derived fixture, so both may
  // load the list and operate the page at once.
  ConfigListTest() {
    InitParameterPage();
    ShowPage(Pages().parameterPage.TS_Parameter);
  }

  // A configuration told apart by its model name (SNINDEX present, so loading changes nothing).
  void WriteConfig(const std::string& fileName, const std::string& model) const {
    WriteFile("Config/" + fileName, "[TESTPROCEDURE]\r\nModelName=" + model + "\r\nSNINDEX=16\r\n");
  }
  // IniName is the file name without its extension: "Prod" stands for Config/Prod.ini. The file is
  // written whole, so a key from an earlier step does not survive.
  void WriteIniName(const std::string& name) const { WriteFile("System.ini", "[INITIAL]\r\nIniName=" + name + "\r\n"); }
  // Two different fallbacks tell a missing file from a missing key when a comparison fails.
  std::string IniName() const {
    if (!platform::FileExists(InFolder("System.ini"))) return "<no System.ini>";
    return platform::IniFile(InFolder("System.ini")).ReadString("INITIAL", "IniName", "<none>");
  }
  // Copies the entries in index order, so one comparison covers names, order and number.
  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < Pages().configList.CMB_ConfigList.ItemCount(); ++i)
      items.push_back(Pages().configList.CMB_ConfigList.Item(i));
    return items;
  }
  // ModelName is a fixed-size field; the length is bounded at 40, so a name without a terminator
  // in that range is not read past it.
  static std::string Model() { return std::string(MPParameter.ModelName, strnlen(MPParameter.ModelName, 40)); }
  std::string FileModel(const std::string& fileName) const {
    return platform::IniFile(InFolder("Config/" + fileName)).ReadString("TESTPROCEDURE", "ModelName", "<none>");
  }
  // The enabled state of the Save button stands for the lock state of the whole parameter page.
  bool Unlocked() const { return Pages().configList.BTN_ConfigSave.Enabled(); }

  // Save Config As with the typed name (null: cancelled), answering the messages it shows.
  std::vector<std::string> SaveAs(const char* typed, size_t messages = 0) {
    // All answers are queued before the click, because the dialogs run inside it. The file dialog
    // takes the first answer and each message box one more, so messages = 1 means two queued
    // answers.
    toolkit::ModalAnswers answers;
    if (typed != nullptr) {
      answers.Next().Type("SD_SaveBinFile", typed).Press("SD_SaveBinFile");
    } else {
      answers.Next().Close();
    }
    for (size_t i = 0; i < messages; ++i) answers.Next().Press("BTN_OK");
    // A finished save leaves the page locked, so consecutive calls have to unlock it again each
    // time.
    Pages().parameterPage.ParameterItemEnableOrNot(Pages().parameterPage.TS_Parameter, true);
    EXPECT_TRUE(Operator::Click(Pages().configList.BTN_ConfigSaveAs));
    std::vector<std::string> texts;
    // Entry 0 is the file dialog itself; only the message boxes after it are returned.
    for (size_t i = 1; i < answers.Shown().size(); ++i) texts.push_back(answers.Shown()[i].text);
    return texts;
  }
};

// The list holds the readable .ini files in the order of the folder search, and selects
// IniName without regard to case; an empty IniName takes the first name and keeps it.
TEST_F(ConfigListTest, ListShowsTheFolderAndSelectsIniName) {
  WriteConfig("b.ini", "model b");
  WriteConfig("A.ini", "model A");
  WriteConfig("c.INI", "model c");
  WriteConfig("Product A.ini", "model Product A");
  WriteConfig("Two.Dots.ini", "model Two.Dots");
  WriteFile("Config/notes.txt", "");
  // The link points at nothing, so the folder search finds the name but opening it fails.
  ASSERT_EQ(::symlink("nowhere.ini", InFolder("Config/Unreadable.ini").c_str()), 0);
  // The order ignores letter case: a plain byte order would put "Product A" and "Two.Dots" before
  // "b". notes.txt is left out, while c.INI shows that the extension may be in capitals.
  const std::vector<std::string> listed = {"A", "b", "c", "Product A", "Two.Dots"};

  struct Case {
    const char* systemIni;  // IniName, or null for no System.ini
    const char* selected;
    const char* iniNameAfter;
  };
  const Case cases[] = {
      {"", "A", "A"},                                 // the first name, written back
      {nullptr, "A", "A"},                            // System.ini is created for it
      {"product a", "Product A", "product a"},        // letter case ignored, not rewritten
      {"Two.Dots", "Two.Dots", "Two.Dots"},           // a name may hold dots
      {"Missing", "A", "Missing"},                    // no such name: the first entry, IniName kept
      {"Unreadable", "A", "Unreadable"},              // a file that does not open is no entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.systemIni == nullptr ? "no System.ini" : c.systemIni);
    if (c.systemIni != nullptr) {
      WriteIniName(c.systemIni);
    } else {
      // The case before may have left a System.ini behind, so it has to be removed for this one.
      platform::DeleteFile(InFolder("System.ini"));
    }
    // Several cases select "A" in a row; without clearing the record, a load that did nothing
    // would still show the right model.
    MPParameter.Clear();
    Pages().configList.LoadConfigList();
    EXPECT_EQ(Items(), listed);
    EXPECT_EQ(Pages().configList.CMB_ConfigList.Text(), c.selected);
    EXPECT_EQ(Model(), std::string("model ") + c.selected);
    EXPECT_EQ(IniName(), c.iniNameAfter);
  }
}

TEST_F(ConfigListTest, WithoutConfigurationsTheListIsEmptyAndTheRecordKept) {
  // The folder exists but holds no file, which is a different case from a missing folder.
  platform::CreateDirectories(InFolder("Config"));
  platform::CopyToField(MPParameter.ModelName, "kept");
  Pages().configList.LoadConfigList();
  EXPECT_TRUE(Items().empty());
  EXPECT_EQ(Model(), "kept");
}

TEST_F(ConfigListTest, ChoosingAConfigurationLoadsItLockedAndIsRememberedAsItsName) {
  WriteConfig("First.ini", "model First");
  WriteConfig("Second.ini", "model Second");
  // Appends a [PSID] section to the file just written. PSIDCheck=1 gives the choice a second panel
  // to update, checked below through CB_PsidSet.
  WriteFile("Config/Second.ini", ReadFile("Config/Second.ini") + "[PSID]\r\nPSIDCheck=1\r\n" + "PSIDInfo=" +
                                      std::string(32, 'P') + "\r\nMSIDInfo=" + std::string(16, 'M') + "\r\n");
  WriteIniName("First");
  Pages().configList.LoadConfigList();
  test_support::MainWindowPages& f = Pages();
  MPParameter.FlashDriving = 7;  // a field that the file does not hold: cleared by the choice
  f.parameterPage.ParameterItemEnableOrNot(f.parameterPage.TS_Parameter, true);

  // The list reads First, Second, so index 1 is Second while First is the current one.
  ASSERT_TRUE(Operator::Choose(f.configList.CMB_ConfigList, 1));
  EXPECT_EQ(Model(), "model Second");
  // The unary plus promotes the field to int, so a failure prints a number even if the field is a
  // character type.
  EXPECT_EQ(+MPParameter.FlashDriving, 0);
  EXPECT_EQ(f.parameterPage.EDT_ModelName.Text(), "model Second");
  EXPECT_TRUE(f.psidPanel.CB_PsidSet.Checked());
  EXPECT_FALSE(Unlocked());
  EXPECT_EQ(IniName(), "Second");

  // The next start selects it again.
  MPParameter.Clear();
  Pages().configList.LoadConfigList();
  EXPECT_EQ(f.configList.CMB_ConfigList.Text(), "Second");

  // A file deleted after the list was filled: the first entry is shown, nothing is loaded.
  platform::DeleteFile(InFolder("Config/Second.ini"));
  // The list was not refilled after the deletion, so item 1 can still be chosen.
  std::vector<std::string> messages =
      OkEachMessage(1, [&] { EXPECT_TRUE(Operator::Choose(f.configList.CMB_ConfigList, 1)); });
  EXPECT_EQ(messages, std::vector<std::string>{"config file not found"});
  EXPECT_EQ(f.configList.CMB_ConfigList.ItemIndex(), 0);
  // The record still comes from the reload above. The box now shows First while the record and
  // IniName stay with Second.
  EXPECT_EQ(Model(), "model Second");
  EXPECT_EQ(IniName(), "Second");
}

// Follows one value from the edit box to the file, then back into the record and the page, and
// checks that sections beside the saved parameters survive.
TEST_F(ConfigListTest, SaveWritesThePageIntoTheCurrentFileAndReadsItBack) {
  WriteConfig("Prod.ini", "model Prod");
  WriteFile("Config/Prod.ini", ReadFile("Config/Prod.ini") + "[PSID]\r\nPSIDInfo=stays\r\n[Other]\r\nKey=stays\r\n");
  WriteIniName("Prod");
  Pages().configList.LoadConfigList();
  test_support::MainWindowPages& f = Pages();
  f.parameterPage.UpdateParameterPageUI(f.parameterPage.TS_Parameter);

  // Each round saves a different model name, so the value left by the first round cannot satisfy
  // the second. The unlock is repeated because the save locks the page.
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only file" : "writable file");
    platform::SetReadOnly(InFolder("Config/Prod.ini"), readOnly);
    const std::string model = readOnly ? "saved read-only" : "saved";
    f.parameterPage.ParameterItemEnableOrNot(f.parameterPage.TS_Parameter, true);
    f.parameterPage.EDT_ModelName.SetText(model);
    EXPECT_TRUE(Operator::Click(f.configList.BTN_ConfigSave));
    EXPECT_EQ(FileModel("Prod.ini"), model);
    // Saving lifts the read-only attribute and does not put it back.
    EXPECT_FALSE(platform::IsReadOnly(InFolder("Config/Prod.ini")));
    EXPECT_EQ(Model(), model);
    EXPECT_EQ(f.parameterPage.EDT_ModelName.Text(), model);
    EXPECT_FALSE(Unlocked());
    const platform::IniFile file(InFolder("Config/Prod.ini"));
    EXPECT_EQ(file.ReadString("PSID", "PSIDInfo", ""), "stays");
    EXPECT_EQ(file.ReadString("Other", "Key", ""), "stays");
  }

  // A value that the checks refuse: nothing is written and the page stays unlocked.
  f.parameterPage.ParameterItemEnableOrNot(f.parameterPage.TS_Parameter, true);
  // The list is reduced to one entry so that index 0 is surely the Hynix flash; together with
  // clock entry 5 it triggers the refusal checked below.
  f.flashSelection.CMB_FlashList.ClearItems();
  f.flashSelection.CMB_FlashList.AddItem("Hynix V5 TLC");
  f.flashSelection.CMB_FlashList.SetItemIndex(0);
  f.parameterPage.ComboBox_FlashClock.SetItemIndex(5);
  f.parameterPage.EDT_ModelName.SetText("refused");
  const std::vector<std::string> messages =
      OkEachMessage(1, [&] { EXPECT_TRUE(Operator::Click(f.configList.BTN_ConfigSave)); });
  EXPECT_EQ(messages, std::vector<std::string>{"Hynix flash cannot support Flash Clock > 325Mhz, please select other setting!"});
  // "saved read-only" is the result of the last successful round, so "refused" never reached the
  // file.
  EXPECT_EQ(FileModel("Prod.ini"), "saved read-only");
  EXPECT_TRUE(Unlocked());
}

// The saves build on each other: New, Elsewhere, Up and finally Prod each become the current
// configuration in turn.
TEST_F(ConfigListTest, SaveAsMakesANewCurrentConfigurationInTheConfigFolder) {
  WriteConfig("Prod.ini", "model Prod");
  WriteIniName("Prod");
  Pages().configList.LoadConfigList();
  test_support::MainWindowPages& f = Pages();
  f.parameterPage.UpdateParameterPageUI(f.parameterPage.TS_Parameter);
  // The files hold "model ..." names, so "page model" in a file proves that it was written from
  // the page.
  f.parameterPage.EDT_ModelName.SetText("page model");

  // A name typed without an extension gets .ini: "New" becomes Config/New.ini.
  EXPECT_TRUE(SaveAs("New").empty());
  EXPECT_EQ(FileModel("New.ini"), "page model");
  EXPECT_EQ(IniName(), "New");
  EXPECT_EQ(Items(), (std::vector<std::string>{"New", "Prod"}));
  EXPECT_EQ(f.configList.CMB_ConfigList.Text(), "New");
  EXPECT_EQ(Model(), "page model");
  EXPECT_FALSE(Unlocked());
  // A new file holds what the writer writes and nothing else: no PSID section.
  EXPECT_FALSE(platform::IniFile(InFolder("Config/New.ini")).SectionExists("PSID"));
  // Prod was current until this save, yet its file keeps the old model: the page goes only into
  // the new file.
  EXPECT_EQ(FileModel("Prod.ini"), "model Prod");

  // A file browsed to elsewhere goes into Config/ all the same; a name that leads out of the
  // folder keeps only its file name.
  const test_support::TemporaryFolder elsewhere;
  EXPECT_TRUE(SaveAs((elsewhere / "Elsewhere.ini").c_str()).empty());
  EXPECT_EQ(FileModel("Elsewhere.ini"), "page model");
  EXPECT_FALSE(platform::FileExists(elsewhere / "Elsewhere.ini"));
  // Backslashes separate folders here as well, so "..\\..\\Up.ini" is cut down to Up.ini.
  EXPECT_TRUE(SaveAs("..\\..\\Up.ini").empty());
  EXPECT_EQ(FileModel("Up.ini"), "page model");
  EXPECT_FALSE(platform::FileExists(InFolder("Up.ini")));
  EXPECT_EQ(f.configList.CMB_ConfigList.Text(), "Up");

  // Saved over an existing read-only configuration: written, its other keys kept.
  WriteFile("Config/Prod.ini", ReadFile("Config/Prod.ini") + "[PSID]\r\nPSIDInfo=stays\r\n");
  platform::SetReadOnly(InFolder("Config/Prod.ini"), true);
  EXPECT_TRUE(SaveAs("Prod.ini").empty());
  EXPECT_EQ(FileModel("Prod.ini"), "page model");
  EXPECT_EQ(platform::IniFile(InFolder("Config/Prod.ini")).ReadString("PSID", "PSIDInfo", ""), "stays");
  EXPECT_EQ(IniName(), "Prod");
}

// Refused names and a cancelled dialog change nothing: no file, the same current configuration
// (so the light-switch table that a save as copies goes back where it came from).
TEST_F(ConfigListTest, SaveAsRefusesNamesOutsideTheListAndChangesNothingWhenCancelled) {
  WriteConfig("A.ini", "model A");
  WriteConfig("Prod.ini", "model Prod");
  WriteIniName("Prod");
  Pages().configList.LoadConfigList();
  test_support::MainWindowPages& f = Pages();
  f.parameterPage.UpdateParameterPageUI(f.parameterPage.TS_Parameter);
  // The whole text is kept, so a change to any key shows, not only one to IniName.
  const std::string before = ReadFile("System.ini");
  struct Case {
    const char* typed;
    const char* message;
  };
  // "New." already has a dot and therefore gets no .ini added, unlike plain "New". "A..B.ini" has
  // the right ending and fails on the ".." alone. The null case cancels the dialog and expects no
  // message.
  const Case cases[] = {
      {"New.txt", "Config file \"New.txt\" is refused: its name must end in .ini"},
      {"New.", "Config file \"New.\" is refused: its name must end in .ini"},
      {"A..B.ini", "Config name \"A..B.ini\" is refused: it must be a file name without folder, \":\" or \"..\""},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed == nullptr ? "cancelled" : c.typed);
    // The page differs from the record in each round, so a partial save would show up as "page
    // model" in the record or in one of the files.
    f.parameterPage.EDT_ModelName.SetText("page model");
    const std::vector<std::string> messages = SaveAs(c.typed, c.message != nullptr ? 1 : 0);
    EXPECT_EQ(messages, c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    // Comparing the full folder listing also catches a file created under an unexpected name.
    EXPECT_EQ(platform::ListFolder(InFolder("Config")), (std::vector<std::string>{"A.ini", "Prod.ini"}));
    EXPECT_EQ(ReadFile("System.ini"), before);
    EXPECT_EQ(f.configList.CMB_ConfigList.Text(), "Prod");
    EXPECT_EQ(Model(), "model Prod");
    EXPECT_EQ(FileModel("A.ini"), "model A");
    EXPECT_EQ(FileModel("Prod.ini"), "model Prod");
  }
}

// Starts with Default as the only and current configuration and the load-from box unticked; the
// file to fetch lies in a separate folder.
class LoadConfigFromTest : public ConfigListTest {
 protected:
  LoadConfigFromTest() {
    WriteConfig("Default.ini", "model Default");
    WriteFile("System.ini", "[INITIAL]\r\nIniName=Default\r\nIsLoadConfigFrom=0\r\n");
    Pages().configList.LoadConfigList();
    Pages().parameterPage.UpdateParameterPageUI(Pages().parameterPage.TS_Parameter);
    // The member outside is declared at the end of the class but is already constructed here,
    // since members are initialised before the constructor body runs.
    platform::CreateDirectories(outside / "Lib");
    platform::WriteTextFile(outside / "Lib/Prod 7.ini", "[TESTPROCEDURE]\r\nModelName=model Prod 7\r\nSNINDEX=16\r\n");
  }
  // "..." with the chosen file, answering the messages it shows.
  std::vector<std::string> LoadFrom(const std::string& file, size_t messages = 0) {
    // The box CheckBox_LoadConfigFrom has to be ticked beforehand, because the button is disabled
    // without it. The answers are queued in the same order as in SaveAs: file dialog first, then
    // messages.
    toolkit::ModalAnswers answers;
    answers.Next().Type("LoadConfigOpenDialog", file).Press("LoadConfigOpenDialog");
    for (size_t i = 0; i < messages; ++i) answers.Next().Press("BTN_OK");
    EXPECT_TRUE(Operator::Click(Pages().configList.Button_LoadConfigFile));
    std::vector<std::string> texts;
    for (size_t i = 1; i < answers.Shown().size(); ++i) texts.push_back(answers.Shown()[i].text);
    return texts;
  }
  // Reads the key from disk at each call, so it shows what was stored and not what
  // SystemIniSetting holds in memory.
  std::string Initial(const char* key) const {
    return platform::IniFile(InFolder("System.ini")).ReadString("INITIAL", key, "<none>");
  }

  test_support::TemporaryFolder outside;
};

TEST_F(LoadConfigFromTest, TheChosenFileIsCopiedIntoConfigAndBecomesCurrent) {
  test_support::MainWindowPages& f = Pages();
  EXPECT_FALSE(f.configList.Button_LoadConfigFile.Enabled());
  // Ticking the box swaps the two ways to choose, button on and list off, and stores the state at
  // once.
  ASSERT_TRUE(Operator::Click(f.configList.CheckBox_LoadConfigFrom));
  EXPECT_TRUE(f.configList.Button_LoadConfigFile.Enabled());
  EXPECT_FALSE(f.configList.CMB_ConfigList.Enabled());
  EXPECT_EQ(SystemIniSetting.IsLoadConfigFrom, 1);
  EXPECT_EQ(Initial("IsLoadConfigFrom"), "1");

  const std::string source = outside / "Lib/Prod 7.ini";
  const std::string sourceText = *platform::ReadTextFile(source);
  EXPECT_TRUE(LoadFrom(source).empty());
  // The comparison is by bytes: the file is copied as it is and not rewritten key by key.
  EXPECT_EQ(platform::ReadFileBytes(InFolder("Config/Prod 7.ini")), platform::ReadFileBytes(source));
  EXPECT_EQ(FileModel("Prod 7.ini"), "model Prod 7");
  EXPECT_EQ(f.configList.Edit_ConfigPath.Text(), source);
  // The name drops both folder and extension: "Lib/Prod 7.ini" gives "Prod 7", while
  // ConfigFromPath keeps the full path.
  EXPECT_EQ(SystemIniSetting.LoadConfigName, "Prod 7");
  EXPECT_EQ(platform::FieldText(SystemIniSetting.ConfigFromPath), source);
  EXPECT_EQ(Initial("LoadConfigName"), "Prod 7");
  EXPECT_EQ(Initial("ConfigFromPath"), source);
  EXPECT_EQ(Initial("IniName"), "Prod 7");
  EXPECT_EQ(f.configList.CMB_ConfigList.Text(), "Prod 7");
  EXPECT_EQ(Model(), "model Prod 7");
  // Nothing outside the station's folders changed.
  EXPECT_EQ(platform::ListFolder(outside / "Lib"), std::vector<std::string>{"Prod 7.ini"});
  EXPECT_EQ(*platform::ReadTextFile(source), sourceText);

  ASSERT_TRUE(Operator::Click(f.configList.CheckBox_LoadConfigFrom));
  EXPECT_FALSE(f.configList.Button_LoadConfigFile.Enabled());
  EXPECT_TRUE(f.configList.CMB_ConfigList.Enabled());
  EXPECT_EQ(Initial("IsLoadConfigFrom"), "0");
}

TEST_F(LoadConfigFromTest, AFailedCopyTellsWhyAndReloadsNothing) {
  test_support::MainWindowPages& f = Pages();
  ASSERT_TRUE(Operator::Click(f.configList.CheckBox_LoadConfigFrom));

  // The copy in Config/ is read-only: it cannot be replaced.
  WriteConfig("Prod 7.ini", "old copy");
  // Save and Save As lift this attribute from their target; the copy does not, and fails on it.
  platform::SetReadOnly(InFolder("Config/Prod 7.ini"), true);
  const std::string source = outside / "Lib/Prod 7.ini";
  // The message quotes the destination literally, so the expected text is put together from the
  // same parts.
  const std::string destination = Folder() + "Config/Prod 7.ini";
  // A failed copy shows two messages: a general one, then one with both paths and the error code.
  std::vector<std::string> messages = LoadFrom(source, 2);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Load Config From Fail");
  EXPECT_EQ(messages[1], "Can't copy file from " + source + " to " + destination + ", s32ErrorCode = 5\r\n");
  EXPECT_EQ(FileModel("Prod 7.ini"), "old copy");
  EXPECT_EQ(f.configList.CMB_ConfigList.Text(), "Default");
  EXPECT_EQ(Model(), "model Default");
  EXPECT_EQ(Initial("IniName"), "Default");
  EXPECT_EQ(Initial("LoadConfigName"), "Prod 7");  // the keys stay written

  // A source that is gone.
  messages = LoadFrom(outside / "Lib/Gone.ini", 2);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Load Config From Fail");
  EXPECT_FALSE(platform::FileExists(InFolder("Config/Gone.ini")));
  EXPECT_EQ(f.configList.CMB_ConfigList.Text(), "Default");

  // The box ticked and no file ever chosen: no name and no path.
  SystemIniSetting.LoadConfigName.clear();
  platform::CopyToField(SystemIniSetting.ConfigFromPath, "");
  // The start value is neither outcome expected here, so the 0 checked later must come from the
  // call.
  int result = -1;
  // Called directly, because going through the dialog would fill in a name and a path.
  messages = OkEachMessage(2, [&] { result = CopyConfigFromPath(); });
  EXPECT_EQ(result, 0);
  // The empty path leaves two spaces after "from", and the empty name leaves just ".ini" as the
  // file name.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Load Config From Fail",
                          "Can't copy file from  to " + Folder() + "Config/.ini, s32ErrorCode = 3\r\n"}));
  EXPECT_EQ(platform::ListFolder(InFolder("Config")), (std::vector<std::string>{"Default.ini", "Prod 7.ini"}));
  EXPECT_EQ(Initial("IniName"), "Default");
}

// LoadConfigName names the copy in Config/: a name from System.ini or the dialog that leads
// out of the folder is refused before anything is written.
TEST_F(LoadConfigFromTest, NamesThatLeadOutOfConfigAreRefused) {
  const std::string before = ReadFile("System.ini");
  // Covers both kinds of separator, a step upwards and a drive prefix. The Sub names would stay
  // below Config/ but are refused too, since the name may not contain any folder.
  for (const char* name : {"../Escaped", "..\\Escaped", "Sub/Escaped", "Sub\\Escaped", "C:Escaped"}) {
    SCOPED_TRACE(name);
    SystemIniSetting.LoadConfigName = name;
    // The source exists and could be copied, which leaves the name as the only reason to refuse.
    platform::CopyToField(SystemIniSetting.ConfigFromPath, outside / "Lib/Prod 7.ini");
    int result = -1;
    // One message instead of the two of a failed copy: the name is checked before copying is
    // attempted.
    const std::vector<std::string> messages = OkEachMessage(1, [&] { result = CopyConfigFromPath(); });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("is refused"), std::string::npos);
  }
  // This is where "../Escaped" would end up, seen from Config/.
  EXPECT_FALSE(platform::FileExists(InFolder("Escaped.ini")));
  EXPECT_EQ(platform::ListFolder(InFolder("Config")), std::vector<std::string>{"Default.ini"});
  EXPECT_EQ(ReadFile("System.ini"), before);

  ASSERT_TRUE(Operator::Click(Pages().configList.CheckBox_LoadConfigFrom));
  // Taken after the click, because ticking the box itself writes IsLoadConfigFrom.
  const std::string stored = ReadFile("System.ini");
  // The file exists and its name has no folder part; the ".." inside "Prod..7" is enough for a
  // refusal.
  platform::WriteTextFile(outside / "Lib/Prod..7.ini", "[TESTPROCEDURE]\r\n");
  EXPECT_EQ(LoadFrom(outside / "Lib/Prod..7.ini", 1).size(), 1u);
  EXPECT_EQ(ReadFile("System.ini"), stored);
  // The path box stays empty, so a refused choice is not shown as if it had been accepted.
  EXPECT_EQ(Pages().configList.Edit_ConfigPath.Text(), "");
}

}  // namespace
