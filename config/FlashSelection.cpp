// The flash selection: the search of the flash database for a flash ID, the automatic choice
// from the first usable drive, and the loading of the chosen part into the run's flash record.

#include "config/FlashSelection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "config/SystemIni.h"
#include "device/DriveInfoBlock.h"
#include "device/FlashDatabase.h"
#include "device/FlashIdBlock.h"
#include "device/MessageFunctions.h"
#include "device/PortMap.h"
#include "device/TextHelpers.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "platform/IniFile.h"

namespace {

// The database's first line names its section: "[" and a name that begins with these 16
// characters (the version text follows them).
constexpr std::string_view kSectionPrefix = std::string_view("QV5813RN-DataBase-").substr(0, 16);
constexpr size_t kMaxFirstLineLength = 259;

// A flash ID as the drive keeps it: a whole entry of the flash-ID block, or the eight bytes of the
// drive-information block.
using FlashId = std::array<uint8_t, sizeof(FlashIdEntry)>;
static_assert(sizeof(FlashId) == sizeof(DriveInfoBlock::flashId));

// The section name of the database when its first line is the header of this controller's
// database, else empty.
std::string DatabaseSectionName(const std::string& path) {
  auto file = platform::File::Open(path, "rb");
  std::string line;
  if (!file || !file->ReadLine(line)) return {};
  std::string_view header = std::string_view(line).substr(0, kMaxFirstLineLength);
  if (header.size() < 1 + kSectionPrefix.size() || header[0] != '[' ||
      header.substr(1, kSectionPrefix.size()) != kSectionPrefix) {
    return {};
  }
  const size_t close = header.find(']');
  if (close == std::string_view::npos) return {};
  return std::string(header.substr(1, close - 1));
}

// The six ID bytes of a data line, read at the fixed character positions 0, 3, ..., 15; a
// position past the line's end reads as 0.
std::array<uint8_t, kFlashIdCompared> DataLineFlashId(std::string_view data) {
  std::array<uint8_t, kFlashIdCompared> id{};
  for (size_t i = 0; i < id.size(); ++i) {
    const size_t position = 3 * i;
    if (position < data.size()) id[i] = static_cast<uint8_t>(ParseHexString(data.substr(position), 2));
  }
  return id;
}

// The first UI port's drive that is detected and has a capacity; null when there is none.
QV5813RN* FirstUsableDrive() {
  for (const PortMapEntry& entry : PortMap) {
    QV5813RN* controller = entry.Controller;
    if (controller != nullptr && controller->IsDetected() && controller->GetCapacity() != 0) return controller;
  }
  return nullptr;
}

// The drive's flash ID: from its flash-ID block, or from its drive-information block when the
// block says so. Zero when no entry is filled or the drive-information read fails; false when
// the flash-ID block cannot be read.
bool ReadDriveFlashId(QV5813RN& controller, FlashId& id) {
  id = {};
  FlashIdBlock block{};
  if (controller.ReadFlashId(&block, sizeof block, 0) != kCommandSuccess) return false;
  if (std::memcmp(block.entries, kFlashIdInDriveInfoMark.data(), kFlashIdInDriveInfoMark.size()) == 0) {
    DriveInfoBlock info{};
    if (controller.ReadDriveInfo(&info, sizeof info) == kCommandSuccess) {
      std::memcpy(id.data(), info.flashId, id.size());
    }
    return true;
  }
  for (const FlashIdEntry& entry : block.entries) {
    if (entry.id[1] != 0x00 && entry.id[1] != 0xFF) {
      std::memcpy(id.data(), &entry, id.size());
      break;
    }
  }
  return true;
}

}  // namespace

FlashSelection::FlashSelection(toolkit::Form& window, FlashRecord& runRecord) : window_(window), runRecord_(runRecord) {
  BTN_AutoSelectFlash.OnClick = [this](toolkit::Component& sender) { BTN_AutoSelectFlashClick(sender); };
  CMB_FlashList.OnChange = [this](toolkit::Component& sender) { CMB_FlashListChange(sender); };
}

int FlashSelection::SearchFlashDataBase(std::span<const uint8_t, kFlashIdCompared> flashId) {
  toolkit::ComboBox& list = CMB_FlashList;
  list.ClearItems();
  const std::string path = FlashDbPath();
  if (!platform::FileExists(path)) return 0;
  const std::string section = DatabaseSectionName(path);
  if (section.empty()) return 0;
  const platform::IniFile database(path);
  const platform::IniFile::BatchedReads reads(database);
  int count = 0;
  for (const std::string& name : ReadFlashDbPartNames(section, SystemIniSetting.UseBetaDataBase != 0)) {
    const auto id = DataLineFlashId(database.ReadString(section, name, ""));
    if (std::equal(id.begin(), id.end(), flashId.begin())) {
      list.AddItem(name);
      ++count;
    }
  }
  return count;
}

void FlashSelection::AutoSelectFlash() {
  QV5813RN* drive = FirstUsableDrive();
  if (drive == nullptr) {
    ShowErrorMessage("No device selected");
    return;
  }
  FlashId id{};
  if (!ReadDriveFlashId(*drive, id)) {
    ShowErrorMessage("Can't read flash ID form target device!");
    return;
  }
  if (!platform::FileExists(FlashDbPath())) {
    ShowErrorMessage("Flash database Flash.set not found!");
    return;
  }
  const int count = SearchFlashDataBase(std::span<const uint8_t, kFlashIdCompared>(id.data(), kFlashIdCompared));
  if (count == 0) {
    ShowWarningMessage("No Flash found! Please Check Flash ID or Flash Database!");
    return;
  }
  ShowInformationMessage(platform::Format("%d flash(es) match, Please select your flash!", count));
  CMB_FlashList.SetDroppedDown(true);
}

void FlashSelection::BTN_AutoSelectFlashClick(toolkit::Component&) { AutoSelectFlash(); }

void FlashSelection::CMB_FlashListChange(toolkit::Component&) {
  FlashRecord& record = runRecord_;
  platform::CopyToField(record.PartName, CMB_FlashList.Text());
  LoadFlashDbEntry(record);
}
