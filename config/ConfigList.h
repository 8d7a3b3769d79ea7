#pragma once
// The current product configuration: the configuration list CMB_ConfigList of the main window
// offers the files Config/<name>.ini, [INITIAL] IniName of System.ini remembers the chosen
// name, and the chosen file is loaded into MPParameter. The page's Save and Save Config As,
// "Load Config From" and the PSID panel's save are TMainForm handlers; these are the pieces
// they share. Main thread only.
//
// A configuration name is a bare file name: one that the operator or System.ini gives with a
// path separator, a drive colon or ".." is refused with a message, so that no file outside
// Config/ is written.

#include <cstdint>
#include <string>
#include <string_view>

// AppDir, "Config/", the name and ".ini".
std::string ConfigFilePath(std::string_view name);

// True for a usable configuration name; otherwise the operator is told and the result is false.
bool AcceptConfigName(std::string_view name);

// Fills the list with the configuration names in the order the folder search gives them,
// selects [INITIAL] IniName (letter case ignored; the first name when IniName is empty, which
// is then written back; else the first entry) and loads the selected configuration.
void LoadConfigList();

// Copies the outside file ConfigFromPath to Config/<LoadConfigName>.ini and makes it current
// in System.ini: 1 on success, 0 after telling the operator why not.
int CopyConfigFromPath();

// Takes the PSID panel into MPParameter and writes its four [PSID] keys into the named
// configuration; nothing else of the file changes. With [FUNCTION] UnLockReadOnly the file's
// read-only attribute is cleared first; without it a read-only file raises
// platform::IniWriteError.
void SavePSIDtoCnfg(const std::string& name);

// The PSID panel as it was opened, restored by its X button.
extern uint8_t PsidPanelSavedCheck;
extern std::string PsidPanelSavedPsid;
extern std::string PsidPanelSavedMsid;
