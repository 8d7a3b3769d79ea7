#pragma once
// The program's command-line arguments, kept by the program entry for the main window
// (TMainForm::GetCommandLineParameter); the window toolkit keeps none.

#include <string>
#include <vector>

// Keeps the arguments after the program's name.
void KeepCommandLine(int argc, char** argv);
void KeepCommandLine(std::vector<std::string> arguments);
const std::vector<std::string>& CommandLineArguments();
