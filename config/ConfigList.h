#pragma once
// The current product configuration: the configuration list CMB_ConfigList of the main window
// offers the files Config/<name>.ini, [INITIAL] IniName of System.ini remembers the chosen
// name, and the chosen file is loaded into MPParameter. The list, the parameter page's Save and
// Save Config As and "Load Config From" are the class ConfigList. Main thread only.
//
// A configuration name is a bare file name: one that the operator or System.ini gives with a
// path separator, a drive colon or ".." is refused with a message, so that no file outside
// Config/ is written.

#include <cstdint>
#include <string>
#include <string_view>

#include "config/PageComponent.h"
#include "toolkit/Buttons.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

class LightSwitchPage;
class ParameterPage;

// AppDir, "Config/", the name and ".ini".
std::string ConfigFilePath(std::string_view name);

// True for a usable configuration name; otherwise the operator is told and the result is false.
bool AcceptConfigName(std::string_view name);

// Whether a copy in Config/ that is read-only (as a copy of a read-only file is) is replaced.
enum class ReadOnlyCopy { Keep, Replace };

// Copies the outside file ConfigFromPath to Config/<LoadConfigName>.ini and makes it current
// in System.ini: 1 on success, 0 after telling the operator why not. A name that leads out of
// Config/ is refused before the copy; an empty one is not (the copy then reports the failure).
int CopyConfigFromPath(ReadOnlyCopy readOnlyCopy = ReadOnlyCopy::Keep);

class ConfigList {
 public:
  // Finds the list and the page's save and load controls in the window and binds their
  // handlers. A chosen configuration is shown on the page, which is then locked; its
  // light-switch table goes to the light-switch page.
  ConfigList(toolkit::Form& window, ParameterPage& page, LightSwitchPage& lightSwitchPage);

 private:
  toolkit::Form& window_;
  ParameterPage& page_;
  LightSwitchPage& lightSwitchPage_;

 public:
  PAGE_COMPONENT(ComboBox, CMB_ConfigList);
  PAGE_COMPONENT(Button, BTN_ConfigSave);
  PAGE_COMPONENT(Button, BTN_ConfigSaveAs);
  PAGE_COMPONENT(SaveDialog, SD_SaveBinFile);
  PAGE_COMPONENT(CheckBox, CheckBox_LoadConfigFrom);
  PAGE_COMPONENT(Edit, Edit_ConfigPath);
  PAGE_COMPONENT(Button, Button_LoadConfigFile);
  PAGE_COMPONENT(OpenDialog, LoadConfigOpenDialog);

  // Fills the list with the configuration names in the order the folder search gives them,
  // selects [INITIAL] IniName (letter case ignored; the first name when IniName is empty, which
  // is then written back; else the first entry) and loads the selected configuration.
  void LoadConfigList();

  void CMB_ConfigListChange(toolkit::Component& Sender);
  void BTN_ConfigSaveClick(toolkit::Component& Sender);
  void BTN_ConfigSaveAsClick(toolkit::Component& Sender);
  // Save as without the light-switch table: the page into a new Config/<name>.ini, which becomes
  // the current configuration; nothing changes when the dialog is cancelled or the name refused.
  void SaveANewIniFile(toolkit::Component& Sender);
  void CheckBox_LoadConfigFromClick(toolkit::Component& Sender);
  void Button_LoadConfigFileClick(toolkit::Component& Sender);
};
