#pragma once
// What the pretest library is as a whole: its version and the info-block layout of its build.

#include <cstdint>

namespace maker {

// The version text (15 characters and the NUL): its characters 0-3, 5-6 and 8-9 are the
// library's date.
inline constexpr char kPretestLibraryVersion[16] = "2020.06.30 HXP1";

// The maker ships one build of the library per info-block layout; the stand-in takes the layout
// from the program folder's System.ini ([OPTION] Halvard2) when it is initialised: with it, the
// two info-block entries take one (size) and two (buffer) arguments more.
void ReadLibraryLayout();
bool Halvard2Layout();

}  // namespace maker
