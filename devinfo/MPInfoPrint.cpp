#include "devinfo/MPInfoPrint.h"

#include <algorithm>
#include <string>

#include "engine/DriveSettingLayout.h"
#include "platform/Format.h"

namespace {

using namespace mpinfo;

// The two halves of the drive-setting table's copy: its setting words, then the flash record.
constexpr BlockBytes kSettingWords{kDriveSettingTable.offset, dst::kFlashRecord.offset};
constexpr BlockBytes kFlashDatabase = dst::kFlashRecord.At(kDriveSettingTable.offset);
constexpr size_t kHexLineBytes = 16;

// An offset of the block within the printed area.
constexpr size_t At(size_t blockOffset) { return blockOffset - kMPInfoAreaOffset; }

std::string YesNo(uint8_t flag) { return flag != 0 ? "Yes" : "No"; }

std::string GuidDigits(std::span<const uint8_t> area) {
  std::string digits;
  for (size_t i = 0; i < kGuid.size; ++i) digits += platform::Format("%02X", area[At(kAreaGuid.offset) + i]);
  return digits;
}

// Each byte unscrambled and appended as a character; one that unscrambles to 0 adds nothing.
std::string UnscrambledPsid(std::span<const uint8_t> area) {
  std::string psid;
  for (size_t i = 0; i < kPsid.size; ++i) {
    const char c = static_cast<char>(area[At(kPsid.offset) + i] ^ kPsidScrambleMask);
    if (c != 0) psid += c;
  }
  return psid;
}

// Lines "0x%.3X:" and 16 bytes " %.2X" each: the first under the label, the others without.
void AddHexTableRows(IdTableRows& rows, const char* label, std::span<const uint8_t> area, BlockBytes table) {
  for (size_t line = 0; line < table.size; line += kHexLineBytes) {
    std::string text = platform::Format("0x%.3X:", static_cast<unsigned>(line));
    for (size_t i = 0; i < kHexLineBytes; ++i) text += platform::Format(" %.2X", area[At(table.offset) + line + i]);
    AddFieldRow(rows, line == 0 ? label : "", std::move(text));
  }
}

}  // namespace

MPInfoArea MPInfoAreaOf(std::span<const uint8_t> block) {
  MPInfoArea area{};
  std::copy_n(block.begin() + kMPInfoAreaOffset, area.size(), area.begin());
  return area;
}

void MPInfoDataPrint(MPInfoArea area, IdTableRows& rows) {
  const std::span<const uint8_t> data(area);
  // A field of the area: the block's bytes taken from the printed area.
  const auto text = [&data](BlockBytes field) { return TextFieldValue(data, At(field.offset), field.size); };
  const auto byte = [&data](BlockField field) { return data[At(field.offset)]; };
  AddFieldRow(rows, "Keep RDT Result(since V1.0.0)", YesNo(byte(kKeepRdtResult)));
  AddFieldRow(rows, "Chip Version(since V1.0.0)", platform::Format("%.2X", byte(kRomRevision)));
  AddFieldRow(rows, "Check B1x Mixed(since V1.0.0)", YesNo(byte(kB1xMix)));
  AddFieldRow(rows, "Flash Part Name", text(kFlashPartName));
  AddFieldRow(rows, "ePPID", text(kAreaPpid));
  AddFieldRow(rows, "GUID", GuidDigits(data));
  AddFieldRow(rows, "MPISP Version", text(kMpIspVersion));
  AddFieldRow(rows, "BootISP A1 Version", text(kBootIspA1Version));
  AddFieldRow(rows, "BootISP A2 Version", text(kBootIspA2Version));
  AddFieldRow(rows, "HXPretest DLL Version", text(kPretestDllVersion));
  AddFieldRow(rows, "RUReze Version", text(kToolVersion));
  AddFieldRow(rows, "MSID", text(kMsid));
  AddFieldRow(rows, "PSID", UnscrambledPsid(data));
  AddHexTableRows(rows, "Driving Setting Table", data, kSettingWords);
  AddHexTableRows(rows, "Flash Database", data, kFlashDatabase);
}
