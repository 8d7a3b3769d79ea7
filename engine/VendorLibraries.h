#pragma once
// Loading and freeing of the maker's two libraries from the program folder. Every load takes a
// reference of its own: the libraries are loaded when the main window is created and again at
// every run start without a free between, and freed at every run end and when the window
// closes, so a library stays in the process while one of its loads is not yet freed.

#include <cstddef>
#include <optional>

#include "engine/VersionText.h"
#include "platform/SharedLibrary.h"

// The latest load of each library; empty when not loaded (or freed since).
extern std::optional<platform::SharedLibrary> PretestDllHandle;
extern std::optional<platform::SharedLibrary> CommandDllHandle;

// The libraries' names below the program folder.
inline constexpr const char* kPretestLibraryName = "HXPretestDll/HXPtest.so";
inline constexpr const char* kCommandLibraryName = "QV5810RNDLL.so";

// Loads and binds both libraries and initialises the pretest library; false after one error
// message on the first failure (a library loaded before it stays loaded).
bool LoadVendorLibraries();
// Frees the latest load of each library and clears its handle.
void FreeVendorLibraries();

// The pretest library's version and the station's own release tag (15 characters at most and a
// NUL), set by the main window's title builder; the MP info block and the Linux tool's file set
// read them.
extern char PretestDllVersionText[kVersionTextSize];
extern char ToolVersionText[kVersionTextSize];
