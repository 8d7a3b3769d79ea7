#pragma once
// The entry table of the maker's two libraries: one pointer per bound entry, named "dll_" and
// the entry's name without its leading underscore (dll_QvxPtestResetDrive). The info-block
// calculations have a second pointer each for the Halvard2 layout (dll_..2), bound from the
// same exported names. Null until bound; freeing the libraries leaves them as they are, and
// nothing calls them before the next load binds them again.
//
// DllEntryPoints is the table the binding fills, used on the main thread. A run's workers call
// through the copy in their run snapshot (engine/RunSnapshot.h), so the next run start may bind
// again while a worker of an earlier run still runs.

#include "maker/VendorLibraryEntries.h"

struct DllEntryTable {
#define DLL_DECLARE_ENTRY_POINT(Name, Result, Parameters) Name##_t* dll_##Name = nullptr;
  QVX_PRETEST_ENTRIES(DLL_DECLARE_ENTRY_POINT)
  QVX_PRETEST_INFO_BLOCK2_ENTRIES(DLL_DECLARE_ENTRY_POINT)
  QVX_COMMAND_ENTRIES(DLL_DECLARE_ENTRY_POINT)
#undef DLL_DECLARE_ENTRY_POINT
};

extern DllEntryTable DllEntryPoints;
