#include "devinfo/MPInfoPrint.h"

#include <algorithm>
#include <string>

#include "engine/MPInfoBlock.h"
#include "platform/Format.h"

namespace {

constexpr size_t kChipVersion = 0x1011;
constexpr size_t kFlashDatabase = 0x1600;
constexpr size_t kHexTableBytes = 0x200;
constexpr size_t kHexLineBytes = 16;

// An offset of the block within the printed area.
constexpr size_t At(size_t blockOffset) { return blockOffset - kMPInfoAreaOffset; }

std::string YesNo(uint8_t flag) { return flag != 0 ? "Yes" : "No"; }

std::string GuidDigits(std::span<const uint8_t> area) {
  std::string digits;
  for (size_t i = 0; i < 16; ++i) digits += platform::Format("%02X", area[At(mpinfo::kAreaGuid) + i]);
  return digits;
}

// Each byte unscrambled and appended as a character; one that unscrambles to 0 adds nothing.
std::string UnscrambledPsid(std::span<const uint8_t> area) {
  std::string psid;
  for (size_t i = 0; i < 32; ++i) {
    const char c = static_cast<char>(area[At(mpinfo::kPsid) + i] ^ kPsidScrambleMask);
    if (c != 0) psid += c;
  }
  return psid;
}

// 32 lines "0x%.3X:" and 16 bytes " %.2X" each: the first under the label, the others without.
void AddHexTableRows(IdTableRows& rows, const char* label, std::span<const uint8_t> area, size_t blockOffset) {
  for (size_t line = 0; line < kHexTableBytes; line += kHexLineBytes) {
    std::string text = platform::Format("0x%.3X:", static_cast<unsigned>(line));
    for (size_t i = 0; i < kHexLineBytes; ++i) text += platform::Format(" %.2X", area[At(blockOffset) + line + i]);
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
  AddFieldRow(rows, "Keep RDT Result(since V1.0.0)", YesNo(data[At(mpinfo::kMagTable)]));
  AddFieldRow(rows, "Chip Version(since V1.0.0)", platform::Format("%.2X", data[At(kChipVersion)]));
  AddFieldRow(rows, "Check B1x Mixed(since V1.0.0)", YesNo(data[At(mpinfo::kB1xMix)]));
  AddFieldRow(rows, "Flash Part Name", TextFieldValue(data, At(mpinfo::kFlashPartName), 72));
  AddFieldRow(rows, "ePPID", TextFieldValue(data, At(mpinfo::kAreaPpid), 32));
  AddFieldRow(rows, "GUID", GuidDigits(data));
  AddFieldRow(rows, "MPISP Version", TextFieldValue(data, At(mpinfo::kMpIspVersion), 16));
  AddFieldRow(rows, "BootISP A1 Version", TextFieldValue(data, At(mpinfo::kBootIspA1Version), 16));
  AddFieldRow(rows, "BootISP A2 Version", TextFieldValue(data, At(mpinfo::kBootIspA2Version), 16));
  AddFieldRow(rows, "HXPretest DLL Version", TextFieldValue(data, At(mpinfo::kPretestDllVersion), 16));
  AddFieldRow(rows, "RUReze Version", TextFieldValue(data, At(mpinfo::kToolVersion), 8));
  AddFieldRow(rows, "MSID", TextFieldValue(data, At(mpinfo::kMsid), 16));
  AddFieldRow(rows, "PSID", UnscrambledPsid(data));
  AddHexTableRows(rows, "Driving Setting Table", data, mpinfo::kDriveSettingTable);
  AddHexTableRows(rows, "Flash Database", data, kFlashDatabase);
}
