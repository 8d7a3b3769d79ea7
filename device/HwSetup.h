#pragma once
// The driver-installer runner: the station writes the installer tool it carries ("HwSetup.exe")
// into its program folder, starts it there by its full path, hidden, with one command, and
// deletes it again. Main thread only: the delete attempts wait with Delay.

#include <string>

// The tool's file: the program folder and "HwSetup.exe".
std::string HwSetupToolPath();
// Writes the build for the system (64-bit on a 64-bit system), replacing an older file; true
// when it was written.
bool WriteHwSetupTool();
// Runs "restart" and waits for the tool to end, however long it runs, then deletes it once.
void HwSetupRestart();
// Runs "rescan"; with `wait`, then up to five times 500 ms apart: stops when the file is gone,
// else tries to delete it (a tool still running holds it).
void HwSetupRescan(bool wait);
// Runs chgproperty "10B58618" for tester type 12, chgproperty "10B58748" for every other type,
// then the five delete attempts.
void HwSetupChangeProperty(int testerType);
