/*
 * Looks up a flash part in an INI database and turns its data line into the numbers of a
 * FlashRecord. LoadFlashDbEntry takes the section name from the file's first line, reads the value
 * keyed by the part name and hands it to ParseFlashDbEntry, which picks the number base by field
 * position. No state is kept between calls; each read starts again from the path.
 */
#include "device/FlashDatabase.h"

#include "device/CommonServices.h"
#include "device/MessageFunctions.h"
#include "platform/Convert.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "platform/IniFile.h"

namespace {

constexpr std::string_view kFieldSeparators = " \t,";
constexpr std::string_view kIndexEnd = "[END]";

// Splits the next field off the text; empty when none is left.
std::string_view NextField(std::string_view& text) {
  // A run of separators counts as one, so a blank field can't hold its position: "2C,,A4" gives
  // 2C, then A4.
  size_t begin = text.find_first_not_of(kFieldSeparators);
  if (begin == std::string_view::npos) {
    text = {};
    return {};
  }
  size_t end = text.find_first_of(kFieldSeparators, begin);
  std::string_view field = text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  return field;
}

}  // namespace

std::string FlashDbPath() { return GetExeFolder() + "FlashDB/Flash.SET"; }

bool IsFlashDbHexField(int k) {
  return (k >= 0 && k <= 5) || k == 13 || k == 18 || k == 20 || (k >= 22 && k <= 27) || (k >= 35 && k <= 38) ||
         (k >= 42 && k <= 45) || (k >= 49 && k <= 68);
}

void ReadFlashDbSectionName(char (&out)[sizeof(FlashRecord::SectionName)]) {
  auto file = platform::File::Open(FlashDbPath(), "rb");
  std::string line;
  if (!file || !file->ReadLine(line)) return;
  std::string_view header = std::string_view(line).substr(0, kFlashDbMaxHeaderLength);
  // With "]" at position 0 the name is empty; without that case close - 1 would wrap and take the
  // rest of the line.
  size_t close = header.find(']');
  if (close == std::string_view::npos) return;
  // The first character is the "[" of the header; it is skipped whatever it is.
  platform::CopyToField(out, close == 0 ? std::string_view() : header.substr(1, close - 1));
}

bool LoadFlashDbEntry(FlashRecord& record) {
  const std::string path = FlashDbPath();
  // If this finds no name, the lookup below uses the section name the record already holds.
  ReadFlashDbSectionName(record.SectionName);
  const std::string_view partName = platform::FieldText(record.PartName);
  std::string value = platform::IniFile(path).ReadString(platform::FieldText(record.SectionName), partName, "");
  if (value.size() > kFlashDbMaxLineLength) value.resize(kFlashDbMaxLineLength);
  if (value.empty()) {
    ShowErrorMessage(platform::Format("Can't find flash information for %.*s at %s file",
                                            static_cast<int>(partName.size()), partName.data(), path.c_str()));
    return false;
  }
  ParseFlashDbEntry(record, value);
  return true;
}

void ParseFlashDbEntry(FlashRecord& record, std::string_view value) {
  int k = 0;
  // The position decides the base: "10" is stored as 16 in field 0 but as 10 in field 6. Text
  // after field 68 is ignored.
  for (std::string_view field = NextField(value); !field.empty() && k < kFlashDbFieldCount;
       field = NextField(value), ++k) {
    record.Fields[k] = IsFlashDbHexField(k) ? static_cast<int32_t>(platform::HexToUInt(field)) : platform::StrToInt(field);
  }
}

std::vector<std::string> ReadFlashDbPartNames(std::string_view section, bool betaList) {
  const platform::IniFile database(FlashDbPath());
  const platform::IniFile::BatchedReads reads(database);
  std::vector<std::string> names;
  for (int n = 0;; ++n) {
    std::string name = database.ReadString(section, platform::Format("%c%d", betaList ? 'B' : 'A', n), "");
    // A gap ends the list: with A0, A1 and A3 present, A3 is not reached.
    if (name.empty() || name == kIndexEnd) return names;
    names.push_back(std::move(name));
  }
}
