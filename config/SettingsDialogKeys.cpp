/*
 * Moves settings between a configuration file and the controls of a dialog, following the caller's
 * list of sections, keys and controls. Showing reads each key with the loader's functions and
 * picks the setter by the control's runtime type. Saving goes the other way through a working copy
 * of MPParameter, which replaces the global record once the file writes are committed.
 */
#include "config/SettingsDialogKeys.h"

#include <stdexcept>
#include <type_traits>

#include "config/ConfigFile.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "device/TextHelpers.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "toolkit/Application.h"
#include "toolkit/Buttons.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

std::string CurrentConfigFilePath() {
  const toolkit::Form* window = toolkit::Application::Instance().MainForm();
  // Without a main window the name is empty and the path ends in "Config/.ini".
  const std::string name = window != nullptr ? window->Find<toolkit::ComboBox>("CMB_ConfigList").Text() : "";
  return GetExeFolder() + "Config/" + name + ".ini";
}

void UnlockConfigFileWhenAllowed(const std::string& path) {
  if (SystemIniSetting.UnLockReadOnly != 0 && platform::FileExists(path)) platform::SetReadOnly(path, false);
}

namespace {

[[noreturn]] void UnknownControl(const toolkit::Control& control) {
  // A logic_error, because the fault lies in the dialog's key list and not in what the user typed.
  throw std::logic_error(control.Name() + " is a " + control.Kind() + ", which shows no configuration key");
}

void ShowNumber(toolkit::Control& control, int32_t value) {
  if (auto* list = dynamic_cast<toolkit::ComboBox*>(&control)) {
    list->SetItemIndex(value);
  } else if (auto* group = dynamic_cast<toolkit::RadioGroup*>(&control)) {
    group->SetItemIndex(value);
  } else if (auto* box = dynamic_cast<toolkit::CheckBox*>(&control)) {
    // A stored 2 also checks the box, and DialogControlNumber then reads it back as 1.
    box->SetChecked(value != 0);
  } else if (auto* edit = dynamic_cast<toolkit::Edit*>(&control)) {
    edit->SetText(platform::Format("%d", value));
  } else {
    UnknownControl(control);
  }
}

// The edits of the text keys and of the number keys that are typed in.
template <class ControlType, class EditType = std::conditional_t<std::is_const_v<ControlType>, const toolkit::Edit, toolkit::Edit>>
EditType& TextEdit(ControlType& control) {
  // EditType follows the constness of the control, so DialogControlNumber gets a const Edit and
  // SaveDialogKeys a writable one.
  if (auto* edit = dynamic_cast<EditType*>(&control)) return *edit;
  UnknownControl(control);
}

}  // namespace

int32_t DialogControlNumber(const toolkit::Control& control) {
  if (auto* list = dynamic_cast<const toolkit::ComboBox*>(&control)) return list->ItemIndex();
  if (auto* group = dynamic_cast<const toolkit::RadioGroup*>(&control)) return group->ItemIndex();
  if (auto* box = dynamic_cast<const toolkit::CheckBox*>(&control)) return box->Checked() ? 1 : 0;
  // Reached by number edits; TextEdit throws for a control that is no Edit.
  return ParseDecimalString(TextEdit(control).Text());
}

void ShowDialogKeys(const platform::IniFile& ini, const std::vector<DialogKey>& keys) {
  const platform::IniFile::BatchedReads reads(ini);
  for (const DialogKey& key : keys) {
    if (key.text) {
      TextEdit(*key.control).SetText(ReadConfigText(ini, key.section, key.key));
    } else {
      ShowNumber(*key.control, ReadConfigNumber(ini, key.section, key.key));
    }
  }
}

void SaveDialogKeys(const std::string& path, const std::vector<DialogKey>& keys) {
  // Has to precede the writes, since a file still marked read-only would refuse them.
  UnlockConfigFileWhenAllowed(path);
  platform::IniFile ini(path);
  platform::IniFile::DeferredWrites writes(ini);
  // Working on a copy keeps MPParameter unchanged when a control has the wrong type or the commit
  // throws.
  _TestProcedureStruct record = MPParameter;
  for (const DialogKey& key : keys) {
    if (key.text) {
      SetConfigText(record, key.section, key.key, TextEdit(*key.control).Text());
    } else {
      SetConfigNumber(record, key.section, key.key, DialogControlNumber(*key.control));
    }
    // Takes the value from the record, so the file receives what the setter stored there and not
    // the control's raw state.
    WriteConfigKey(ini, record, key.section, key.key);
  }
  // Must stay ahead of the assignment below: an exception here skips it, and memory does not run
  // ahead of the file.
  writes.Commit();
  MPParameter = record;
}
