#pragma once
// What the settings dialogs (RDT, VDT, manual driving, firmware-authentication offsets) share:
// the file of the configuration that the main window's list names, and the show and save of a
// group of keys, each shown by one control, with the configuration loader's defaults and rules.

#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"
#include "toolkit/Component.h"

// The program folder, "Config/", the text of CMB_ConfigList in the application's main window
// and ".ini".
std::string CurrentConfigFilePath();

// Clears the file's read-only attribute when [FUNCTION] UnLockReadOnly is set and the file
// exists; its other attributes stay.
void UnlockConfigFileWhenAllowed(const std::string& path);

// One key of a dialog and the control that shows it. A number is a list's or a radio group's
// position (-1 without one), a check box's 1 or 0, or a number edit's decimal text; a text key
// is an edit's text as typed.
struct DialogKey {
  std::string_view section;
  std::string key;
  toolkit::Control* control;
  bool text = false;
};

// Shows each key's value as the configuration loader reads it (a position beyond a list leaves
// it without a selection). The record is not touched.
void ShowDialogKeys(const platform::IniFile& ini, const std::vector<DialogKey>& keys);

// The value a control stands for, as a number key stores it.
int32_t DialogControlNumber(const toolkit::Control& control);

// Clears the file's read-only attribute as UnlockConfigFileWhenAllowed does, then stores each
// control's value in the key's field of MPParameter and writes the keys in their order, in one
// replacement of the file (created when missing; other keys stay as they are). A file that cannot
// be written raises platform::IniWriteError and leaves both the file and MPParameter as they were.
void SaveDialogKeys(const std::string& path, const std::vector<DialogKey>& keys);
