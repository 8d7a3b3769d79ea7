#pragma once
// The program's command-line arguments, kept by the program entry for the main window
// (TMainForm::GetCommandLineParameter); the window toolkit keeps none. And the exit code that
// tells a batch start whether its run took place.

#include <string>
#include <vector>

// Keeps the arguments after the program's name.
void KeepCommandLine(int argc, char** argv);
void KeepCommandLine(std::vector<std::string> arguments);

// Set by the end of the run that "/s" started.
void NoteCommandLineRunEnded();
// The program's exit code: 1 when "/s" was given and its run did not end (it never started:
// no configuration, no drive, no libraries), else 0.
int ProgramExitCode();
