#include "engine/DriveSettingTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "device/BufferHelpers.h"
#include "device/CommonServices.h"
#include "device/DriveInfoBlock.h"
#include "device/FileHelpers.h"
#include "device/FlashIdBlock.h"
#include "device/FlashType.h"
#include "device/LayoutBytes.h"
#include "device/QV5813RN.h"
#include "engine/PortMPContext.h"
#include "platform/ByteOrder.h"
#include "platform/Format.h"

namespace {

// The flash record's 512 parameter bytes sit at this table offset; "flash-record byte n" is
// table byte kFlashRecordAt + n.
constexpr size_t kFlashRecordAt = 0x200;

constexpr uint32_t kTopBit = 0x80000000;

// Fixed tables by the configuration's indices; an index outside a table leaves its word.
constexpr std::array<uint32_t, 8> kClockMhz = {0, 50, 100, 200, 266, 325, 333, 400};  // 0: automatic
constexpr std::array<uint32_t, 6> kFormFactors = {0, 1, 5, 6, 7, 4};
constexpr std::array<uint32_t, 6> kBrevikSpareRatios = {4, 8, 16, 32, 64, 96};
constexpr std::array<uint32_t, 6> kScanBadCounts = {0, 64, 128, 256, 512, 1024};
constexpr int kDrivingLevels = 13;  // 0x33 + 0x11 x index

template <size_t N>
std::optional<uint32_t> Entry(const std::array<uint32_t, N>& table, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= N) return std::nullopt;
  return table[static_cast<size_t>(index)];
}

std::optional<uint32_t> DrivingEntry(int32_t index) {
  if (index < 0 || index >= kDrivingLevels) return std::nullopt;
  return 0x33 + 0x11 * static_cast<uint32_t>(index);
}

// The table's 32-bit little-endian words by byte offset.
class TableWords {
 public:
  explicit TableWords(DriveSettingTableBytes table) : table_(table) {}

  uint32_t Get(size_t offset) const { return platform::LoadLe32(table_, offset); }
  void Set(size_t offset, uint32_t value) { platform::StoreLe32(table_, offset, value); }
  void Set(size_t offset, std::optional<uint32_t> value) {
    if (value) Set(offset, *value);
  }
  void SetBit(size_t offset, int bit, bool on) {
    const uint32_t mask = 1u << bit;
    Set(offset, on ? Get(offset) | mask : Get(offset) & ~mask);
  }
  void Or(size_t offset, uint32_t bits) { Set(offset, Get(offset) | bits); }

  uint8_t RecordByte(size_t n) const { return table_[kFlashRecordAt + n]; }
  uint32_t RecordWord(size_t n) const { return Get(kFlashRecordAt + n); }
  // The record word at 0xA8 + 4 x level (the flash driving words); none past the record.
  std::optional<uint32_t> RecordDrivingWord(int32_t level) const {
    if (level < 0 || 0xA8 + 4 * static_cast<size_t>(level) + 4 > kFlashRecordParameterBytes) return std::nullopt;
    return RecordWord(0xA8 + 4 * static_cast<size_t>(level));
  }

 private:
  DriveSettingTableBytes table_;
};

std::span<const uint8_t, kFlashRecordParameterBytes> FlashRecordParameters(const FlashRecord& record) {
  return LayoutBytes(record).subspan<kFlashRecordParameterOffset, kFlashRecordParameterBytes>();
}

uint32_t RecordWordOf(const FlashRecord& record, size_t n) {
  return platform::LoadLe32(FlashRecordParameters(record), n);
}

uint32_t AutomaticFlashClock(const TableWords& words, uint8_t flashKind) {
  switch (words.RecordByte(0)) {
    case 0x89:  // Intel
    case 0x2C:  // Micron
      if (words.RecordWord(0xA0) != 3) return 266;
      return flashKind == 7 ? 333 : 325;
    case 0x98:  // Toshiba
    case 0x45:  // Sandisk
      return flashKind == 10 ? 333 : 266;
    case 0xAD:  // Hynix
    case 0xEC:  // Samsung
      return 266;
    default:
      return 200;
  }
}

void SetPretestWords(TableWords& words, const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
  const int32_t option = config.PretestOption;
  words.Set(0x040, option == 1 ? 0u : 1u);
  words.Set(0x034, option == 3 || options.DoNotEraseBad == 0 ? 64u : 0u);
  if (option != 1) words.Set(0x064, 1u);
  if (option == 2) words.Set(0x068, 1u);

  if (options.ShowScanBadCount != 0) {
    words.Set(0x03C, Entry(kScanBadCounts, config.ScanBadCount));
  } else {
    words.Set(0x03C, 64u);
  }
  if (option == 1) words.Set(0x03C, 0u);
  words.Set(0x044, (words.RecordByte(0x98) & 0x10) != 0 ? 0u : 1u);
  words.Set(0x054, options.ShowDisableTranAdj != 0 ? config.DisableTranAdj : 0u);
}

void SetManualDriving(TableWords& words, const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
  words.Set(0x058, 1u);
  if (const std::optional<uint32_t> driving = words.RecordDrivingWord(config.FlashDriving)) {
    const uint32_t odt = options.Fw2Firmware != 0 ? (static_cast<uint32_t>(config.FlashODT) << 4) & 0xF0 : 0;
    words.Set(0x05C, *driving + odt);
  }
  for (size_t i = 0; i < 4; ++i) {
    words.Set(0x080 + 4 * i, DrivingEntry(config.ControlIODrivingCH[i]));
    words.Set(0x090 + 4 * i, DrivingEntry(config.DataDrivingCH[i]));
    words.Set(0x0A0 + 4 * i, static_cast<uint32_t>(config.ControllerODTCH[i]));
    words.Set(0x0B0 + 4 * i, static_cast<uint32_t>(config.SchmittWindowCH[i]));
  }
}

void SetAutomaticDriving(TableWords& words, const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
  words.Set(0x058, 0u);
  const uint8_t drivingByte = words.RecordByte(0xD8);
  const uint32_t a = drivingByte & 3;
  const uint32_t b = (drivingByte >> 2) & 3;
  const bool odtOffFormFactor = config.FormFactor == 3 || config.FormFactor == 5;
  uint32_t flashOdt = 0;
  uint32_t controllerOdt = 0;
  if (!odtOffFormFactor && options.FlashChipODTOff == 0) {
    flashOdt = words.RecordByte(0x110) & 0x0F;
    controllerOdt = words.RecordByte(0x110) >> 4;
  }
  words.Set(0x05C, flashOdt << 4 | words.RecordWord(0xA8 + 4 * a));

  size_t entry = words.RecordWord(0xA0) == 3 ? 0xBD : 0xB7;
  if (odtOffFormFactor) entry += 2;
  if (config.FormFactor == 4) entry += 4;
  const uint32_t controllerDriving = words.Get(4 * entry) & 0xFF;
  const uint32_t dataDriving = words.Get(4 * (entry + 1)) & 0xFF;
  for (size_t i = 0; i < 4; ++i) {
    words.Set(0x080 + 4 * i, controllerDriving);
    words.Set(0x090 + 4 * i, dataDriving);
    words.Set(0x0A0 + 4 * i, controllerOdt);
    words.Set(0x0B0 + 4 * i, b);
  }
}

uint32_t FeatureFlags(const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
  uint32_t flags = options.Fw2Firmware != 0 ? 0x0E : 0x06;
  if (options.Fw2Firmware == 0) {
    if (config.Enable4KChunk != 0) flags |= options.Halvard != 0 && options.Brevik != 0 ? 0x18 : 0x08;
  }
  auto setBit = [&flags](int bit, bool on) { flags = on ? flags | 1u << bit : flags & ~(1u << bit); };
  setBit(0, config.EnableEndToEnd != 0);
  if (options.ShowSecurity != 0 && config.Security >= 0 && config.Security <= 3) setBit(5, config.Security != 0);
  if (options.ShowSupportRPMB != 0) setBit(13, config.SupportRPMB != 0);
  setBit(14, options.LargeCore1Isp != 0);
  setBit(15, options.Fw2LargeCore1 != 0);
  return flags;
}

void WriteTemplatePart(DriveSettingTableBytes table, const std::string& relativePath) {
  WriteBinaryFile(AppDir + relativePath, table.first(kDriveSettingTemplateSize));
}

}  // namespace

bool BuildDriveSettingTable(DriveSettingTableBytes table, const RunFileStore& store, _TestProcedureStruct config,
                            const __SYSTEM_INI& options, std::string& refusal) {
  const uint32_t brevikDivisor = RecordWordOf(store.FlashRecord, 0x38);
  if (options.Brevik != 0 && brevikDivisor == 0) {
    refusal = platform::Format("The flash record of %.64s has no value at 38h for the Brevik mode; the drive-setting table is not built",
                               store.FlashRecord.PartName);
    return false;
  }
  std::ranges::copy(FlashRecordParameters(store.FlashRecord), table.begin() + kFlashRecordAt);
  TableWords words(table);
  const uint8_t flashKind =
      GetFlashTypeFromName(std::string_view(config.FlashPartNum, strnlen(config.FlashPartNum, sizeof config.FlashPartNum)));

  if (config.FlashClock == 0) {
    words.Set(0x000, AutomaticFlashClock(words, flashKind));
  } else {
    words.Set(0x000, Entry(kClockMhz, config.FlashClock));
  }
  words.Set(0x008, Entry(kFormFactors, config.FormFactor));
  words.Set(0x00C, kTopBit);
  words.Set(0x010, kTopBit);
  words.Set(0x014, config.CapacitySectors);
  words.Set(0x018, static_cast<uint32_t>(config.PretestOption));
  if (options.Brevik != 0) {
    words.Set(0x01C, Entry(kBrevikSpareRatios, config.SpareRatioIndex));
  } else {
    words.Set(0x01C, static_cast<uint32_t>(config.SpareRatioIndex));
  }
  words.Set(0x020, 0u);
  // Bit i for each selected channel and chip enable i (the packed fields read one by one).
  uint32_t channelMask = 0;
  uint32_t chipEnableMask = 0;
  if (options.ShowCHCEMap != 0 && config.EnableChCeMap != 0) {
    for (int i = 0; i < 4; ++i) {
      if (config.CHSelect[i] != 0) channelMask |= 1u << i;
      if (config.CESelect[i] != 0) chipEnableMask |= 1u << i;
    }
  }
  words.Set(0x024, channelMask);
  words.Set(0x028, chipEnableMask);
  words.Set(0x030, 0u);

  SetPretestWords(words, config, options);
  if (config.ManualDriving != 0) {
    SetManualDriving(words, config, options);
  } else {
    SetAutomaticDriving(words, config, options);
  }
  words.Set(0x06C, FeatureFlags(config, options));

  words.SetBit(0x070, 0, config.EnableWholeCardSLC != 0);
  words.Set(0x074, uint32_t{flashKind});
  if (options.Brevik != 0) {
    words.Set(0x078, RecordWordOf(store.FlashRecord, 0x2C) / brevikDivisor > 1024 ? 120u : 60u);
  } else {
    words.Or(0x078, 1);
  }
  if (config.DisableODT != 0 && (options.ShowDisableODT != 0 || options.ShowRWODTAlwaysOn != 0)) words.Or(0x07C, 1);
  if (options.BypassB16SpecialID != 0) words.Or(0x0C0, 1);
  if (options.Fw2Firmware != 0) {
    words.Set(0x0C4, 0u);
    words.Set(0x0C8, static_cast<uint32_t>(store.IspCore0Length / 512));
    words.Set(0x0CC, static_cast<uint32_t>(store.IspCore1Length / 512));
  }
  WriteTemplatePart(table, "DriveSetting/DriveSettingTable_modify.bin");
  return true;
}

int DetectAutoDriveSetting(QV5813RN* controller) {
  if (controller == nullptr) return kAutoDriveNormal;
  FlashIdBlock flashId{};
  if (controller->ReadFlashId(&flashId, sizeof flashId, 0) != kCommandSuccess || flashId.runMode != kRunModeIsp) {
    return kAutoDriveNormal;
  }
  DriveInfoBlock driveInfo{};
  if (controller->ReadDriveInfo(&driveInfo, sizeof driveInfo) == kCommandSuccess &&
      IsRdtDriveInfo(LayoutBytes(driveInfo))) {
    return kAutoDriveRdt;
  }
  return kAutoDriveIsp;
}

void ApplyAutoDriveSetting(QV5813RN* controller, int uiPort, uint32_t& pretestOption, DriveSettingTableBytes table,
                           const __SYSTEM_INI& options) {
  TableWords words(table);
  const int mode = DetectAutoDriveSetting(controller);
  words.Or(0x018, kTopBit);
  if (mode == kAutoDriveRdt) {
    pretestOption = 3;
    words.Or(0x018, 3);
    words.Set(0x040, 1u);
    words.Set(0x034, 0u);
    words.Set(0x064, 1u);
  } else {
    words.Set(0x040, 1u);
    words.Set(0x034, options.DoNotEraseBad != 0 ? 0u : 64u);
    words.Set(0x03C, 64u);
    words.Set(0x064, 1u);
    if (mode == kAutoDriveIsp) {
      words.Set(0x068, 1u);
      words.Or(0x018, 2);
    }
  }
  if (options.SaveProductionModeBin != 0) {
    WriteTemplatePart(table, platform::Format("DriveSetting/DriveSettingTable_Auto_Port%d.bin", uiPort));
  }
}

void ApplyAutoDriveSetting(PortMPContext& context, DriveSettingTableBytes table, const __SYSTEM_INI& options) {
  QV5813RN* controller = context.PortMapEntry != nullptr ? context.PortMapEntry->Controller : nullptr;
  ApplyAutoDriveSetting(controller, static_cast<int>(context.UiPortIndex), context.PretestOption, table, options);
}
