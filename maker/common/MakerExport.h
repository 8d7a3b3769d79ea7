#pragma once
// How the stand-ins export their entries: under the entry's name with a leading underscore,
// the only symbols a stand-in shows (everything else is built hidden).

#include "maker/VendorLibraryEntries.h"

#define MAKER_EXPORT extern "C" __attribute__((visibility("default")))

// Declares an entry of VendorLibraryEntries.h for export; the definition that follows keeps the
// exported name.
#define MAKER_DECLARE_EXPORT(Name, Result, Parameters) MAKER_EXPORT Result Name Parameters __asm__("_" #Name);
