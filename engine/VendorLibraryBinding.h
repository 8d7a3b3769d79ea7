#pragma once
// Binding of the maker's two libraries into the entry table (DllEntryPoints.h), group by group.
// Each binder looks every entry of its group up by its exported name, in a fixed order, and
// returns 0 or the error number of the first entry missing; a missing entry writes
// "Null dll_<name>\n" to the debug output. Entries of a set that the station options switch off
// are not looked up.

#include <functional>
#include <string>

// Where the binders look entries up: a loaded library's exported names (null: missing).
using EntryLookup = std::function<void*(const std::string& exportedName)>;

// The text of the last failure of the pretest-step group: "Unknown API" from the start of that
// group's binding, then the missing entry's debug text.
extern std::string DllBindErrorText;

int BindPretestInitEntries(const EntryLookup& module);
int BindPretestStepEntries(const EntryLookup& module);
int BindPretestNvmeEntries(const EntryLookup& module);
int BindPretestDataInEntries(const EntryLookup& module);
int BindPretestDataOutEntries(const EntryLookup& module);
int BindPretestNonDataEntries(const EntryLookup& module);
// The six pretest groups in that order, up to the first that fails.
int BindPretestLibrary(const EntryLookup& module);
int BindCommandLibraryEntries(const EntryLookup& module);
int BindCommandLibrary(const EntryLookup& module);

// The message of a failed pretest-library binding with its error number and DllBindErrorText.
std::string BindFailureMessage(int error);

// The pretest library's date from its version text (characters 0-3, 5-6 and 8-9 read as the
// decimal yyyymmdd); 0 when they are not all digits.
int PretestLibraryDate(const char* versionText);
