#pragma once
// Loading and freeing of the maker's two libraries from the program folder. Every load takes a
// reference of its own: the libraries are loaded when the main window is created and again at
// every run start without a free between, and freed at every run end and when the window
// closes, so a library stays in the process while one of its loads is not yet freed.

#include <cstddef>
#include <memory>

#include "device/OperatorMessage.h"

#include "engine/VersionText.h"
#include "platform/SharedLibrary.h"

// The latest load of each library; null when not loaded (or freed since). A run snapshot
// (engine/RunSnapshot.h) shares the load its entries point into, which keeps the library in the
// process while a worker of that run still runs.
extern std::shared_ptr<const platform::SharedLibrary> PretestDllHandle;
extern std::shared_ptr<const platform::SharedLibrary> CommandDllHandle;

// The libraries' names below the program folder.
inline constexpr const char* kPretestLibraryName = "HXPretestDll/HXPtest.so";
inline constexpr const char* kCommandLibraryName = "QV5810RNDLL.so";

// Loads and binds both libraries, initialises the pretest library and scans the drives
// (ScanDevicesByVendorLibraries without the "no device" message); false after telling one error
// on the first failure (a library loaded before it stays loaded).
bool LoadVendorLibraries(const OperatorMessageSink& tell);
// Frees the latest load of each library and clears its handle.
void FreeVendorLibraries();

// The pretest library's version and the station's own release tag (15 characters at most and a
// NUL), set by the main window's title builder; the MP info block and the Linux tool's file set
// read them.
extern char PretestDllVersionText[kVersionTextSize];
extern char ToolVersionText[kVersionTextSize];
