#pragma once
// Product configuration files, Config/<name>.ini: sections TESTPROCEDURE, PSID, RDT, CID, FWAuth
// and CopyCompare, read into and written from MPParameter. Which keys are handled, and some
// defaults, depend on the station options of SystemIniSetting, which must be read first.

#include <functional>
#include <string>
#include <string_view>

// Reads the file into MPParameter. False, with the record untouched, when the file does not
// exist. Fields whose key is not read under the current options keep their values, so callers
// that change configuration clear the record first. A value that cannot be used takes its
// key's default and the operator is told once, at the end, with the file and the keys named.
// A file still holding the old SNLEN key is moved to SNINDEX on the way.
bool LoadConfigIni(const std::string& path);

// Writes every key that the options let it write, from MPParameter and the disk-label edit, in
// one replacement of the file (created when missing); keys it does not write stay as they are.
// A file that cannot be written raises platform::IniWriteError and is left as it was.
void SaveConfigIni(const std::string& path);

// Clears the file's read-only attribute (when it exists), then SaveConfigIni. Always true.
bool ClearReadOnlyAndSaveConfig(const std::string& path);

// [TESTPROCEDURE] FormatLabel has no record field: the loader puts it into the parameter page's
// edit EDT_FormatLabel and the saver takes it from there. The main window binds its edit with
// these two functions; unbound (or bound to empty functions) the text is kept here.
void BindFormatLabelEdit(std::function<std::string()> getText, std::function<void(const std::string&)> setText);
std::string FormatLabelText();
