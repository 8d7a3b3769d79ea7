#pragma once
// The flash database FlashDB/Flash.SET: an INI file with one section, named in its first line
// ("[QV5813RN-DataBase-<version>]"), index keys "A<n>" (released list) and "B<n>" (beta list)
// naming flash parts, and one key per part whose value is the part's data line: the six
// flash ID bytes and 63 further fields, separated by runs of blanks, tabs and commas.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The flash part loaded for a run. The production engine copies the 512 bytes from
// kFlashRecordParameterOffset unchanged into the drive-setting table.
#pragma pack(push, 1)
struct FlashRecord {
  char PartName[64];     // bytes 0-63: part name, NUL-terminated; set by the caller before loading
  char SectionName[32];  // bytes 64-95: section name of the database, NUL-terminated
  int32_t Fields[69];    // bytes 96-371: field k of the data line at 96 + 4k
  uint8_t Reserved[244];  // bytes 372-615: zero, never written
};
#pragma pack(pop)
static_assert(sizeof(FlashRecord) == 616);
static_assert(offsetof(FlashRecord, PartName) == 0);
static_assert(offsetof(FlashRecord, SectionName) == 64);
static_assert(offsetof(FlashRecord, Fields) == 96);
static_assert(offsetof(FlashRecord, Fields) + 68 * sizeof(int32_t) == 368);
static_assert(offsetof(FlashRecord, Reserved) == 372);

inline constexpr size_t kFlashRecordParameterOffset = 96;
inline constexpr size_t kFlashRecordParameterBytes = 512;
inline constexpr int kFlashDbFieldCount = 69;
inline constexpr int kFlashIdLength = 6;  // fields 0-5, the flash ID bytes
// The longest data line read from the file; longer values are cut here.
inline constexpr size_t kFlashDbMaxLineLength = 2047;
// The longest first line read for the section name.
inline constexpr size_t kFlashDbMaxHeaderLength = 127;

// The program folder's FlashDB/Flash.SET.
std::string FlashDbPath();

// True when field k of a data line is written in hexadecimal digits (no prefix), false
// when it is a decimal integer.
bool IsFlashDbHexField(int k);

// Copies the text of the database's first line between its first character and its first "]"
// into out, cut at the field. Out is unchanged when the file cannot be opened or the first
// line (its first 127 characters) has no "]".
void ReadFlashDbSectionName(char (&out)[sizeof(FlashRecord::SectionName)]);

// Loads the part named by the record's PartName: reads the section name into the record, then
// the part's data line from that section, and parses it. False, after the error message
// "Can't find flash information for <part> at <file> file", when the part has no data line;
// the record keeps its fields. A field that is not a number in its base raises
// platform::ConvertError (fields before it are stored).
bool LoadFlashDbEntry(FlashRecord& record);

// Stores the value's fields 0 to 68 into the record, each converted by the base of its
// position; fields the value lacks keep what the record held. Raises platform::ConvertError
// at the first field that is not a number in its base, with the fields before it stored.
void ParseFlashDbEntry(FlashRecord& record, std::string_view value);

// The part names of the released ("A<n>") or beta ("B<n>") index of the database's section,
// read from n = 0 up to the first key that is missing or empty or whose value is "[END]".
std::vector<std::string> ReadFlashDbPartNames(std::string_view section, bool betaList);
