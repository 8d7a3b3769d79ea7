/*
 * Holds the arguments at file scope until the main window reads them, and turns "/s" into an
 * automatic run. They must be stored before GetCommandLineParameter is called, which sets the
 * AutoRunMode that ProgramExitCode later checks.
 */
#include "station/CommandLine.h"

#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "device/MessageFunctions.h"
#include "engine/RunState.h"
#include "platform/Format.h"
#include "station/TMainForm.h"
#include "toolkit/Application.h"

namespace {
std::vector<std::string> arguments;
bool commandLineRunEnded = false;
}  // namespace

void KeepCommandLine(int argc, char** argv) {
  std::vector<std::string> kept;
  for (int i = 1; i < argc; ++i) kept.emplace_back(argv[i]);
  KeepCommandLine(std::move(kept));
}

void KeepCommandLine(std::vector<std::string> kept) {
  arguments = std::move(kept);
  commandLineRunEnded = false;
}

void NoteCommandLineRunEnded() { commandLineRunEnded = true; }

int ProgramExitCode() { return AutoRunMode && !commandLineRunEnded ? 1 : 0; }

void TMainForm::GetCommandLineParameter() {
  if (arguments.empty() || arguments[0] != "/s") return;
  // Set before the file name is checked, so a refused name still makes the exit code 1.
  AutoRunMode = 1;
  const std::string name = arguments.size() > 1 ? arguments[1] : "";
  // Only a file of the Config folder itself can be named.
  if (!IsBareFileName(name) || !ConfigFileExists(name)) {
    ShowErrorMessage(platform::Format("Error!There is no %s file in ./Config\r\n", name.c_str()));
    CloseAndTerminate();
    return;
  }
  SaveIniNameToSystemIni(AppDir + name);
  // Recognised only as the third argument, after "/s" and the file name.
  if (arguments.size() > 2 && arguments[2] == "/noClose") NoCloseAfterRun = 1;
}
