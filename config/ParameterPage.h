#pragma once
// The parameter page of the main window: the editor of the product configuration record
// MPParameter. Its lists are filled once (TMainForm::ParameterPageInit), the record is shown with
// TMainForm::UpdateParameterPageUI and taken back with UpdateParameterFromPageUI, and
// CheckParameterSettingValid refuses values that the flash part or the options do not allow.
// All of it runs on the main thread and works on the one main window, MainForm.

#include <cstdint>
#include <initializer_list>

#include "toolkit/Buttons.h"

// A control that a check box governs follows this: the box ticked and itself enabled.
inline bool TickedAndEnabled(const toolkit::CheckBox& box) { return box.Checked() && box.Enabled(); }

inline void EnableAll(std::initializer_list<toolkit::Control*> controls, bool enabled) {
  for (toolkit::Control* control : controls) control->SetEnabled(enabled);
}

// The copy-compare pattern list.
void CopyCompareSettingInit();

// The disk-size list, emptied and filled with one list, position 0 selected.
void LoadDiskSizeListAuto();
void LoadDiskSizeListIdema();
void LoadDiskSizeListFixed();
// The disk-size list of the capacity method selected on the page, with the record's
// DiskSizeIndex selected again.
void UpdateDiskSizeList();

// The page into MPParameter; nothing else changes.
void UpdateParameterFromPageUI();

// The checks before a save, on MPParameter as the page left it: a refused value is told in a
// warning message box and gives false.
bool CheckParameterSettingValid();

// The caption of LB_WarningSecurityKeyProgram from the two program-key boxes.
void UpdateSecurityKeyWarning();

// Ticks of the key-program warning timer since the program started.
extern int32_t WarningBlinkCount;
