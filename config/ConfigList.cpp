// The configuration list and the ways a configuration is chosen, saved, saved under a new
// name and brought in from another folder.

#include "config/ConfigList.h"

#include "config/ConfigFile.h"
#include "config/LightSwitchPage.h"
#include "config/LightSwitchTable.h"
#include "config/ParameterPage.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "device/MessageFunctions.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

namespace {

// Keeps three things in step: the files in Config/, IniName in System.ini and the loaded
// parameters. A save or an import first puts the file into Config/; where the current name
// changes, it is written to System.ini next. LoadConfigList then rescans the folder, finds its
// entry through that name and loads it, after which the page is refreshed. A choice in the list
// takes a shorter path and loads its file directly, without a rescan.
constexpr std::string_view kConfigExtension = ".ini";

// The strict comparison refuses a bare ".ini", which would leave an empty configuration name, and
// keeps the subtraction from wrapping on shorter names; "a.INI" passes.
bool HasConfigExtension(std::string_view fileName) {
  return fileName.size() > kConfigExtension.size() &&
         platform::EqualsIgnoreCase(fileName.substr(fileName.size() - kConfigExtension.size()), kConfigExtension);
}

}  // namespace

std::string ConfigFilePath(std::string_view name) {
  return AppDir + "Config/" + std::string(name) + std::string(kConfigExtension);
}

bool AcceptConfigName(std::string_view name) {
  if (IsBareFileName(name)) return true;
  ShowErrorMessage(platform::Format("Config name \"%s\" is refused: it must be a file name without folder, \":\" or \"..\"",
                                    std::string(name).c_str()));
  return false;
}

ConfigList::ConfigList(toolkit::Form& window, ParameterPage& page, LightSwitchPage& lightSwitchPage)
    : window_(window), page_(page), lightSwitchPage_(lightSwitchPage) {
  // The handlers capture this, so the object must stay at its address for as long as the window
  // can raise events.
  CMB_ConfigList.OnChange = [this](toolkit::Component& sender) { CMB_ConfigListChange(sender); };
  BTN_ConfigSave.OnClick = [this](toolkit::Component& sender) { BTN_ConfigSaveClick(sender); };
  BTN_ConfigSaveAs.OnClick = [this](toolkit::Component& sender) { BTN_ConfigSaveAsClick(sender); };
  CheckBox_LoadConfigFrom.OnClick = [this](toolkit::Component& sender) { CheckBox_LoadConfigFromClick(sender); };
  Button_LoadConfigFile.OnClick = [this](toolkit::Component& sender) { Button_LoadConfigFileClick(sender); };
}

void ConfigList::LoadConfigList() {
  toolkit::ComboBox& list = CMB_ConfigList;
  const std::string systemIniPath = AppDir + "System.ini";
  platform::IniFile systemIni(systemIniPath);
  std::string iniName;
  // Without a System.ini the name stays empty, which below means that the first listed file is
  // taken and remembered.
  if (platform::FileExists(systemIniPath)) iniName = systemIni.ReadString(kSystemIniInitial, "IniName", "");

  list.ClearItems();
  int chosen = -1;
  bool writeIniName = false;
  for (const std::string& entry : platform::ListFolder(AppDir + "Config", "*.ini")) {
    // A file that cannot be read is no configuration.
    if (!platform::File::Open(AppDir + "Config/" + entry, "rb")) continue;
    const std::string name = StripFileExt(entry);
    // Counted from the entries already added, not from the files found, so a skipped file does not
    // shift the index: with A unreadable, B gets position 0.
    const int position = list.ItemCount();
    list.AddItem(name);
    // Setting chosen here also ends the search, as the other branch needs chosen below 0. That
    // same test lets the first match win when two names differ only in letter case.
    if (position == 0 && iniName.empty()) {
      chosen = 0;
      iniName = name;
      writeIniName = true;
    } else if (chosen < 0 && platform::EqualsIgnoreCase(name, iniName)) {
      chosen = position;
    }
  }
  if (chosen < 0) {
    // No file has the remembered name, so the first entry is selected, while IniName in System.ini
    // keeps its old value.
    list.SetItemIndex(0);
  } else {
    if (writeIniName) systemIni.WriteString(kSystemIniInitial, "IniName", iniName);
    list.SetItemIndex(chosen);
  }
  // The path comes from the list's text, so the selection must be made before this.
  LoadConfigIni(ConfigFilePath(list.Text()));
}

// Takes its input from SystemIniSetting, so LoadConfigName and ConfigFromPath must be set before
// the call. It touches neither the list nor the loaded parameters; a caller that wants the copy
// loaded follows it with LoadConfigList.
int CopyConfigFromPath(ReadOnlyCopy readOnlyCopy) {
  const std::string& name = SystemIniSetting.LoadConfigName;
  // An empty name is that of a box ticked before any file was chosen: it leads nowhere out of
  // Config/, and the copy of its empty path fails and says so like any other.
  if (!name.empty() && !AcceptConfigName(name)) return 0;
  const std::string source(platform::FieldText(SystemIniSetting.ConfigFromPath));
  const std::string destination = platform::Format("%s%s/%s.ini", GetExeFolder().c_str(), "Config", name.c_str());
  // Only the copy in Config/ loses its read-only mark; the source file is left as it is.
  if (readOnlyCopy == ReadOnlyCopy::Replace && platform::IsReadOnly(destination)) {
    platform::SetReadOnly(destination, false);
  }
  if (!platform::CopyFile(source, destination, false)) {
    // Fetched before the messages, since showing them could overwrite the last error code.
    const uint32_t error = platform::GetLastError();
    ShowErrorMessage("Load Config From Fail");
    ShowErrorMessage(platform::Format("Can't copy file from %s to %s, s32ErrorCode = %d\r\n", source.c_str(),
                                      destination.c_str(), static_cast<int>(error)));
    return 0;
  }
  // Written only once the copy has succeeded, so a failure leaves the former configuration
  // current.
  WriteSystemIniString(kSystemIniInitial, "IniName", name);
  return 1;
}

void ConfigList::CMB_ConfigListChange(toolkit::Component& Sender) {
  const std::string path = ConfigFilePath(CMB_ConfigList.Text());
  if (!platform::FileExists(path)) {
    ShowErrorMessage("config file not found");
    CMB_ConfigList.SetItemIndex(0);
    return;
  }
  // Cleared before the load so that no value of the previous configuration can remain under the
  // new name.
  MPParameter.Clear();
  SaveIniNameToSystemIni(path);
  // The page is refreshed only from a successful load, but it is locked in either case.
  if (LoadConfigIni(path)) page_.UpdateParameterPageUI(Sender);
  page_.ParameterItemEnableOrNot(Sender, false);
  if (SystemIniSetting.UseLightSwitchPage != 0) {
    if (!platform::FileExists(LightSwitchTablePath(CMB_ConfigList.Text()))) {
      ShowErrorMessage("Light switch file not found");
    } else {
      lightSwitchPage_.LoadLightSwitchCSV();
    }
  }
}

// Nothing is written until the page's values have passed the check and the name is accepted. The
// reload afterwards makes the page show what the file really holds.
void ConfigList::BTN_ConfigSaveClick(toolkit::Component& Sender) {
  page_.UpdateParameterFromPageUI();
  if (!CheckParameterSettingValid()) return;
  const std::string name = CMB_ConfigList.Text();
  if (!AcceptConfigName(name)) return;
  ClearReadOnlyAndSaveConfig(ConfigFilePath(name));
  LoadConfigList();
  page_.UpdateParameterPageUI(Sender);
  page_.ParameterItemEnableOrNot(Sender, false);
}

// The order matters: SaveANewIniFile moves the list to the new name, so the table has to be read
// while the old name is still current.
void ConfigList::BTN_ConfigSaveAsClick(toolkit::Component& Sender) {
  if (SystemIniSetting.UseLightSwitchPage == 0) {
    SaveANewIniFile(Sender);
    return;
  }
  // The current table goes with the configuration to its new name (back to the current name
  // when the save as is cancelled); a table that could not be read is not written anywhere.
  const bool tableRead = lightSwitchPage_.LoadLightSwitchCSV();
  SaveANewIniFile(Sender);
  if (tableRead) lightSwitchPage_.SaveANewLightSwitchCSVFile();
}

void ConfigList::SaveANewIniFile(toolkit::Component& Sender) {
  SD_SaveBinFile.SetInitialDir(AppDir + "Config");
  SD_SaveBinFile.SetFileName("");
  // Leaves before the page is read, so a cancelled dialog does not alter the parameters either.
  if (!SD_SaveBinFile.Execute()) return;
  // Wherever the operator browsed to, the file goes into Config/.
  const std::string fileName(ExtractFileName(SD_SaveBinFile.FileName()));
  if (!AcceptConfigName(fileName)) return;
  // The list shows only .ini files; any other name would leave another configuration current.
  if (!HasConfigExtension(fileName)) {
    ShowErrorMessage(platform::Format("Config file \"%s\" is refused: its name must end in .ini", fileName.c_str()));
    return;
  }
  page_.UpdateParameterFromPageUI();
  // The name already carries its extension; ConfigFilePath would turn "Test.ini" into
  // "Test.ini.ini".
  const std::string path = AppDir + "Config/" + fileName;
  ClearReadOnlyAndSaveConfig(path);
  // Must come before LoadConfigList, which selects by IniName; otherwise the previous
  // configuration would be loaded again over the values just saved.
  SaveIniNameToSystemIni(path);
  LoadConfigList();
  page_.UpdateParameterPageUI(Sender);
  page_.ParameterItemEnableOrNot(Sender, false);
}

// Ticking the box only switches between the two sources and remembers the choice; a file is copied
// when one is picked with the button.
void ConfigList::CheckBox_LoadConfigFromClick(toolkit::Component&) {
  const bool fromPath = CheckBox_LoadConfigFrom.Checked();
  Button_LoadConfigFile.SetEnabled(fromPath);
  CMB_ConfigList.SetEnabled(!fromPath);
  SystemIniSetting.IsLoadConfigFrom = fromPath ? 1 : 0;
  WriteSystemIniFlag(kSystemIniInitial, "IsLoadConfigFrom", fromPath);
}

void ConfigList::Button_LoadConfigFileClick(toolkit::Component& Sender) {
  if (!LoadConfigOpenDialog.Execute()) return;
  const std::string& chosen = LoadConfigOpenDialog.FileName();
  // The outside file's own name becomes the configuration's name: "D:/x/Board7.ini" gives "Board7"
  // and is copied to Config/Board7.ini.
  const std::string name = StripFileExt(ExtractFileName(chosen));
  if (!AcceptConfigName(name)) return;
  Edit_ConfigPath.SetText(chosen);
  SystemIniSetting.IsLoadConfigFrom = CheckBox_LoadConfigFrom.Checked() ? 1 : 0;
  platform::CopyToField(SystemIniSetting.ConfigFromPath, Edit_ConfigPath.Text());
  SystemIniSetting.LoadConfigName = name;
  WriteSystemIniFlag(kSystemIniInitial, "IsLoadConfigFrom", SystemIniSetting.IsLoadConfigFrom != 0);
  WriteSystemIniString(kSystemIniInitial, "LoadConfigName", SystemIniSetting.LoadConfigName);
  // Written from the field rather than from the edit box, so System.ini holds exactly the path
  // that CopyConfigFromPath uses.
  WriteSystemIniString(kSystemIniInitial, "ConfigFromPath", platform::FieldText(SystemIniSetting.ConfigFromPath));
  // On success IniName already names the copy, so LoadConfigList selects it. After a failure the
  // list and page stay as they were, though the path and name remain stored.
  if (CopyConfigFromPath() == 1) {
    LoadConfigList();
    page_.UpdateParameterPageUI(Sender);
  }
}
