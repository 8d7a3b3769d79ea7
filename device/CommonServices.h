#pragma once
// Services every subsystem calls: the program folder, a wait that keeps the windows alive,
// folders, the day change of the day log, the pass and fail marker files of a finished drive,
// configuration files and port names.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

// The program folder with its trailing "/", set once at start-up by the main window.
extern std::string AppDir;

// The folder of the running executable, with a trailing "/".
std::string GetExeFolder();

// Waits until more than ms milliseconds have passed and returns the elapsed milliseconds. On
// the main thread the windows' pending messages are handled meanwhile; elsewhere it sleeps.
uint32_t Delay(uint32_t ms);
// Delay that ends early once `stop` returns true (asked every 100 ms); true when it waited the
// whole time.
bool DelayUnless(uint32_t ms, const std::function<bool()>& stop);

// Creates every missing folder of the path, outermost first; true when it exists at the end.
bool ForceDirectories(std::string_view path);
// The result folders below the program folder, each parent before its child.
void CreateLogFolders();

// True when today's day of month differs from the saved time's (month and year not compared).
bool IsNewDay(const platform::SystemTime& saved);

// True for a name that stays inside the folder it is put in and names one plain file: not
// empty, and no path separator, drive colon, "..", or control character (NUL, CR, LF, ...).
// A file named after a serial number that fails it is refused (the marker files below);
// SerialFileName's names always pass it.
bool IsBareFileName(std::string_view name);

// The one way a serial number (from a drive, a barcode or a port label) becomes part of a file
// name: path separators, characters that a file name cannot hold, control and other
// non-printable characters, and every dot of a ".." run become "_", and the name is cut at
// kMaxSerialFileNameLength. A serial that is not empty gives a bare file name; an empty one
// gives an empty name, which the callers refuse.
inline constexpr size_t kMaxSerialFileNameLength = 64;
std::string SerialFileName(std::string_view serial);

// Writes "<name>_PASS.ini" (pass) or "<name>_FAIL.ini" in the program folder: one byte 00h.
// A name that is not a bare file name is refused (false), so no file leaves the folder.
bool WriteResultMarkerFile(std::string_view name, bool pass);

// True when Config/<name> in the program folder can be opened.
bool ConfigFileExists(std::string_view name);

// The name without its extension: the part from the last "." after the last separator or ":".
std::string StripFileExt(std::string_view name);
// The file name of a path: the part after its last separator or ":".
std::string_view ExtractFileName(std::string_view path);

// The serial number a port's device label shows: its caption from just after the first "SN:",
// at most 20 characters; empty when the caption holds no "SN:".
std::string SerialFromDeviceCaption(std::string_view caption);

// The UI port index of a port-list entry "Port %d": ports count from 1 on the twelve-slot
// fixture (tester type 12), from 0 elsewhere. Raises platform::ConvertError for a bad number.
int PortIndexFromName(std::string_view entryText, int testerType);
