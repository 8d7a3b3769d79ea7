#pragma once
// Product configuration files, Config/<name>.ini: sections TESTPROCEDURE, PSID, RDT, CID, FWAuth
// and CopyCompare, read into and written from MPParameter. Which keys are handled, and some
// defaults, depend on the station options of SystemIniSetting, which must be read first.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

struct _TestProcedureStruct;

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

// Single keys, for the settings dialogs that read and write their own groups of keys with the
// loader's defaults and rules. A key is named by its section and its full name, a member of a
// numbered family as "DataDrivingCH2"; a name that is no such key of the file (or a text key
// asked for as a number, or the reverse) raises std::invalid_argument.
//
// The key as LoadConfigIni reads it: the default it names under the current options, a flag as 0
// or 1, the limits of the loop counts and of the clamped RDT values.
int32_t ReadConfigNumber(const platform::IniFile& ini, std::string_view section, std::string_view key);
std::string ReadConfigText(const platform::IniFile& ini, std::string_view section, std::string_view key);
// Stores the value in the key's field of the record: a flag as 0 or 1, a text cut to its field.
void SetConfigNumber(_TestProcedureStruct& record, std::string_view section, std::string_view key, int32_t value);
void SetConfigText(_TestProcedureStruct& record, std::string_view section, std::string_view key, std::string_view text);
// Writes the key from the record's field as SaveConfigIni writes it, whatever the options.
void WriteConfigKey(platform::IniFile& ini, const _TestProcedureStruct& record, std::string_view section,
                    std::string_view key);

// A firmware-authentication offset text ([FWAuth] FWAuthenticationOffset<n>) as the loader
// converts it: hexadecimal digits without prefix (either case, at most 8); nullopt for any other
// text. The loader keeps the low 8 bits of the value.
std::optional<int32_t> FWAuthenticationOffsetValue(std::string_view text);
