/*
 * Keeps one library-wide flag, the info-block layout, which initialisation sets from System.ini
 * and other code asks for; it is false until the first read.
 */
#include "maker/pretest/PretestLibrary.h"

#include <atomic>

#include "maker/common/LibraryServices.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace maker {

const char* const kLibraryName = "Pretest";

namespace {
std::atomic<bool> halvard2Layout{false};
}

void ReadLibraryLayout() {
  platform::IniFile systemIni(platform::ProgramFolder() + "System.ini");
  halvard2Layout = systemIni.ReadInteger("OPTION", "Halvard2", 0) != 0;
}

bool Halvard2Layout() { return halvard2Layout; }

}  // namespace maker
