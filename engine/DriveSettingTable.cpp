/*
 * Turns a port's configuration, the station options and the chosen flash record into the table
 * that steers the pretest, then adapts it to the drive found on a port. BuildDriveSettingTable
 * works on a buffer that already holds the template: it copies the flash record in first, because
 * the clock and driving helpers read their inputs back out of the table. Each helper then fills
 * one group of words, and the template-sized front part goes to a file. ApplyAutoDriveSetting runs
 * on a table already built and overrides its pretest words by the state that
 * DetectAutoDriveSetting reads from the drive.
 */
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
#include "engine/DriveSettingLayout.h"
#include "engine/PortMPContext.h"
#include "platform/Format.h"

namespace {

using namespace dst;

// The feature flags before the options' bits, with Fw2Firmware and without it; the 4K chunk's
// bits in the Halvard mode with the Brevik mode (otherwise kFourKChunk alone).
constexpr uint32_t kFeatureFlagsFw2 = 0x0E, kFeatureFlagsBase = 0x06;
// Bits 3 and 4 together, so the base flags 06h become 1Eh; kFourKChunk alone gives 0Eh.
constexpr uint32_t kFourKChunkHalvardBrevik = 0x18;
// The table word whose low byte is the automatic controller driving (the data driving's is the
// word after it): by the record's driving kind, moved on for the form factors that differ.
constexpr size_t kAutomaticDrivingWord = 0xB7, kAutomaticDrivingWordThreeWord = 0xBD;
// The driving words lie in pairs, controller then data, so a move of 2 is the next pair and 4 the
// one after. The two moves exclude each other, as they belong to different form factors.
constexpr size_t kOdtOffFormFactorMove = 2, kFormFactor4Move = 4;
// Takes the configuration's index, not the value written to the table: indexes 3 and 5 stand for
// the kFormFactors values 6 and 4.
constexpr bool OdtOffFormFactor(int32_t formFactor) { return formFactor == 3 || formFactor == 5; }
// GetFlashTypeFromName kinds whose automatic flash clock is 333 MHz.
constexpr uint8_t kB17FlashKind = 7, kB27OrBics4FlashKind = 10;
// The Brevik mode's ratio of the record's two words above which kBrevikValue is kBrevikLarge.
constexpr uint32_t kBrevikRatioLimit = 1024;

// Index 0 gives 33h, 1 gives 44h and the last one, 12, gives FFh, so a level always fits one byte.
// An index outside the list gives no value, which Table::Set takes as "leave the word alone".
std::optional<uint32_t> DrivingEntry(int32_t index) {
  if (index < 0 || index >= kDrivingLevels) return std::nullopt;
  return kFirstDrivingLevel + kDrivingLevelStep * static_cast<uint32_t>(index);
}

// The table being built: its fields, and the fields of the flash record it holds.
class Table {
 public:
  explicit Table(DriveSettingTableBytes bytes) : bytes_(bytes) {}

  uint32_t Get(BlockField field) const { return ReadField(bytes_, field); }
  void Set(BlockField field, uint32_t value) { WriteField(bytes_, field, value); }
  // Lets a look-up that found nothing pass straight through: the word then keeps what the table
  // held before.
  void Set(BlockField field, std::optional<uint32_t> value) {
    if (value) Set(field, *value);
  }
  void Or(BlockField field, uint32_t bits) { Set(field, Get(field) | bits); }

  // Record fields count from the record's own first byte, so they are moved by 200h to reach the
  // copy inside the table.
  uint32_t Record(BlockField field) const { return Get(field.At(kFlashRecord.offset)); }
  // The record's driving word of a level; none past the record.
  std::optional<uint32_t> RecordDrivingWord(int32_t level) const {
    if (level < 0) return std::nullopt;
    const BlockField word = kRecordDrivingWords.Next(static_cast<size_t>(level));
    // The whole word must end inside the record's 512 bytes. From A8h on, level 85 is the last
    // that fits (bytes 1FCh to 1FFh); level 86 would read what follows the record in the table.
    if (word.offset + word.bytes > kFlashRecord.size) return std::nullopt;
    return Record(word);
  }

 private:
  // A view of the caller's bytes, not a copy: writes reach the caller's table at once, and the
  // buffer must outlive this object.
  DriveSettingTableBytes bytes_;
};

// The part of the record that the table carries. Record offsets such as 38h count from
// kFlashRecordParameterOffset, not from the start of FlashRecord.
std::span<const uint8_t, kFlashRecordParameterBytes> FlashRecordParameters(const FlashRecord& record) {
  return LayoutBytes(record).subspan<kFlashRecordParameterOffset, kFlashRecordParameterBytes>();
}

// The clock in MHz by flash maker, read from the table's copy of the record, which must be in
// place already. For example, a Micron part with driving kind 3 runs at 333 if its flash kind is 7
// and at 325 otherwise; with another driving kind it gets 266. An unknown maker falls to the
// slowest value, 200.
uint32_t AutomaticFlashClock(const Table& table, uint8_t flashKind) {
  switch (table.Record(kRecordFlashMaker)) {
    case kFlashMakerIntel:
    case kFlashMakerMicron:
      if (table.Record(kRecordDrivingKind) != kThreeWordDriving) return 266;
      return flashKind == kB17FlashKind ? 333 : 325;
    case kFlashMakerToshiba:
    case kFlashMakerSandisk:
      return flashKind == kB27OrBics4FlashKind ? 333 : 266;
    case kFlashMakerHynix:
    case kFlashMakerSamsung:
      return 266;
    default:
      return 200;
  }
}

void SetPretestWords(Table& table, const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
  const int32_t option = config.PretestOption;
  table.Set(kPretestFlag, option == 1 ? 0u : 1u);
  // Pretest option 3 asks for the bad-block scan even when DoNotEraseBad is set; for the other
  // options that setting decides.
  table.Set(kBadBlockErase, option == 3 || options.DoNotEraseBad == 0 ? kEraseBadBlocks : 0u);
  if (option != 1) table.Set(kPretestWord64, 1u);
  if (option == 2) table.Set(kSkipRdtCheck, 1u);

  if (options.ShowScanBadCount != 0) {
    table.Set(kScanBadCount, ListEntry(kScanBadCounts, config.ScanBadCount));
  } else {
    table.Set(kScanBadCount, kDefaultScanBadCount);
  }
  // Must follow the choice above, since option 1 takes back whatever scan count was just written.
  if (option == 1) table.Set(kScanBadCount, 0u);
  table.Set(kFlashRecordFlagWord, table.Record(kRecordFlag98) != 0 ? 0u : 1u);
  table.Set(kTransferAdjust, options.ShowDisableTranAdj != 0 ? config.DisableTranAdj : 0u);
}

void SetManualDriving(Table& table, const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
  table.Set(kManualDriving, 1u);
  // A level that is negative or past the record leaves the template's driving and ODT word
  // untouched.
  if (const std::optional<uint32_t> driving = table.RecordDrivingWord(config.FlashDriving)) {
    // The ODT index moves to bits 4 to 7 and is cut to four bits: 3 becomes 30h. Without
    // Fw2Firmware only the driving word is written.
    const uint32_t odt = options.Fw2Firmware != 0 ? (static_cast<uint32_t>(config.FlashODT) << 4) & 0xF0 : 0;
    table.Set(kFlashDrivingAndOdt, *driving + odt);
  }
  for (size_t channel = 0; channel < kChannels; ++channel) {
    // Both driving indexes are checked by DrivingEntry and may leave their words as they were; the
    // ODT and Schmitt values below are written as configured.
    table.Set(kControllerIoDriving.Next(channel), DrivingEntry(config.ControlIODrivingCH[channel]));
    table.Set(kDataDriving.Next(channel), DrivingEntry(config.DataDrivingCH[channel]));
    table.Set(kControllerOdt.Next(channel), static_cast<uint32_t>(config.ControllerODTCH[channel]));
    table.Set(kSchmittWindow.Next(channel), static_cast<uint32_t>(config.SchmittWindowCH[channel]));
  }
}

// Every value here comes from the flash record, and all channels get the same ones. The level is a
// two-bit field, so its driving word lies between A8h and B4h and needs no range check.
void SetAutomaticDriving(Table& table, const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
  table.Set(kManualDriving, 0u);
  const uint32_t level = table.Record(kRecordAutomaticLevel);
  const uint32_t schmittWindow = table.Record(kRecordSchmittWindow);
  const bool odtOff = OdtOffFormFactor(config.FormFactor);
  uint32_t flashOdt = 0;
  uint32_t controllerOdt = 0;
  // Both ODT values stay 0 for the form factors without ODT or when FlashChipODTOff is set.
  if (!odtOff && options.FlashChipODTOff == 0) {
    flashOdt = table.Record(kRecordFlashOdt);
    controllerOdt = table.Record(kRecordControllerOdt);
  }
  table.Set(kFlashDrivingAndOdt, flashOdt << 4 | table.Record(kRecordDrivingWords.Next(level)));

  // These word indexes count from the table's start but land in the flash record. Driving kind 3
  // with form factor 4 gives BDh + 4 = C1h, which is table byte 304h or record byte 104h; the data
  // driving is then word C2h.
  size_t entry =
      table.Record(kRecordDrivingKind) == kThreeWordDriving ? kAutomaticDrivingWordThreeWord : kAutomaticDrivingWord;
  if (odtOff) entry += kOdtOffFormFactorMove;
  if (config.FormFactor == 4) entry += kFormFactor4Move;
  const uint32_t controllerDriving = table.Get(kWords.Next(entry)) & 0xFF;
  const uint32_t dataDriving = table.Get(kWords.Next(entry + 1)) & 0xFF;
  for (size_t channel = 0; channel < kChannels; ++channel) {
    table.Set(kControllerIoDriving.Next(channel), controllerDriving);
    table.Set(kDataDriving.Next(channel), dataDriving);
    table.Set(kControllerOdt.Next(channel), controllerOdt);
    table.Set(kSchmittWindow.Next(channel), schmittWindow);
  }
}

// Builds the whole word anew, so none of the template's flag bits survive. Without Fw2Firmware, a
// 4K chunk outside the Halvard and Brevik pair plus end-to-end gives 06h, then 0Eh, then 0Fh. With
// Fw2Firmware the start value 0Eh already holds the 4K chunk bit, so Enable4KChunk is not looked
// at.
uint32_t FeatureFlags(const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
  uint32_t flags = options.Fw2Firmware != 0 ? kFeatureFlagsFw2 : kFeatureFlagsBase;
  if (options.Fw2Firmware == 0 && config.Enable4KChunk != 0) {
    flags |= options.Halvard != 0 && options.Brevik != 0 ? kFourKChunkHalvardBrevik : kFourKChunk.Mask();
  }
  const auto set = [&flags](BlockField bit, bool on) { flags = on ? flags | bit.Mask() : flags & ~bit.Mask(); };
  set(kEndToEnd, config.EnableEndToEnd != 0);
  // Levels 1 to 3 set the same single bit; a level outside 0 to 3 leaves it clear, as the start
  // value has it.
  if (options.ShowSecurity != 0 && config.Security >= 0 && config.Security <= 3) set(kSecurity, config.Security != 0);
  if (options.ShowSupportRPMB != 0) set(kRpmb, config.SupportRPMB != 0);
  set(kLargeCore1Isp, options.LargeCore1Isp != 0);
  set(kFw2LargeCore1, options.Fw2LargeCore1 != 0);
  return flags;
}

// The table is longer than its template, and only the template-sized front part is saved. The
// outcome of the write is not passed on.
void WriteTemplatePart(DriveSettingTableBytes table, const std::string& relativePath) {
  WriteBinaryFile(AppDir + relativePath, table.first(kDriveSettingTemplateSize));
}

}  // namespace

// Returns false with the reason in `refusal`, before a single table byte has changed; on true the
// table is complete and its front part has been handed to the file.
bool BuildDriveSettingTable(DriveSettingTableBytes bytes, const RunFileStore& store, _TestProcedureStruct config,
                            const __SYSTEM_INI& options, std::string& refusal) {
  const std::span<const uint8_t> record = FlashRecordParameters(store.FlashRecord);
  const uint32_t brevikDivisor = ReadField(record, kRecordBrevikDivisor);
  // The divisor is used near the end of the build, but it is tested here so that a refusal leaves
  // no half-built table. Outside the Brevik mode a 0 does no harm, as nothing divides by it.
  if (options.Brevik != 0 && brevikDivisor == 0) {
    refusal = platform::Format(
        "The flash record of %.64s has no value at 38h for the Brevik mode; the drive-setting table is not built",
        store.FlashRecord.PartName);
    return false;
  }
  // Has to come before the helpers: clock, driving and pretest words are all derived from this
  // copy.
  std::ranges::copy(record, kFlashRecord.In(bytes).begin());
  Table table(bytes);
  // The length is bounded by the array, so a part name that fills it without a terminating zero is
  // still read correctly.
  const uint8_t flashKind =
      GetFlashTypeFromName(std::string_view(config.FlashPartNum, strnlen(config.FlashPartNum, sizeof config.FlashPartNum)));

  if (config.FlashClock == 0) {
    table.Set(kFlashClock, AutomaticFlashClock(table, flashKind));
  } else {
    table.Set(kFlashClock, ListEntry(kFlashClocksMhz, config.FlashClock));
  }
  table.Set(kFormFactor, ListEntry(kFormFactors, config.FormFactor));
  table.Set(kMarkedWord0C, kMarkedWordValue);
  table.Set(kMarkedWord10, kMarkedWordValue);
  table.Set(kCapacity, config.CapacitySectors);
  table.Set(kPretestOption, static_cast<uint32_t>(config.PretestOption));
  if (options.Brevik != 0) {
    // Index 2 is written as the ratio 16 in the Brevik mode, but as plain 2 otherwise.
    table.Set(kSpareRatio, ListEntry(kBrevikSpareRatios, config.SpareRatioIndex));
  } else {
    table.Set(kSpareRatio, static_cast<uint32_t>(config.SpareRatioIndex));
  }
  table.Set(kClearedWord20, 0u);
  // Bit i for each selected channel and chip enable i (the packed fields read one by one).
  uint32_t channelMask = 0;
  uint32_t chipEnableMask = 0;
  // Both masks stay 0 unless the map is shown and enabled. Selecting channels 0 and 2 gives the
  // mask 5.
  if (options.ShowCHCEMap != 0 && config.EnableChCeMap != 0) {
    for (int i = 0; i < 4; ++i) {
      if (config.CHSelect[i] != 0) channelMask |= 1u << i;
      if (config.CESelect[i] != 0) chipEnableMask |= 1u << i;
    }
  }
  table.Set(kChannelMask, channelMask);
  table.Set(kChipEnableMask, chipEnableMask);
  table.Set(kClearedWord30, 0u);

  SetPretestWords(table, config, options);
  if (config.ManualDriving != 0) {
    SetManualDriving(table, config, options);
  } else {
    SetAutomaticDriving(table, config, options);
  }
  table.Set(kFeatureFlags, FeatureFlags(config, options));

  table.Set(kWholeCardSlc, config.EnableWholeCardSLC != 0 ? 1u : 0u);
  table.Set(kFlashKind, uint32_t{flashKind});
  if (options.Brevik != 0) {
    // Whole-number division: 2049 / 2 counts as 1024, which is not above the limit and gives 60;
    // only a quotient of 1025 or more gives 120.
    const uint32_t ratio = ReadField(record, kRecordBrevikNumerator) / brevikDivisor;
    table.Set(kBrevikValue, ratio > kBrevikRatioLimit ? kBrevikLarge : kBrevikSmall);
  } else {
    // ORed, so that the template's other bits in this word stay.
    table.Or(kBrevikValue, 1);
  }
  if (config.DisableODT != 0 && (options.ShowDisableODT != 0 || options.ShowRWODTAlwaysOn != 0)) table.Set(kOdtOff, 1u);
  if (options.BypassB16SpecialID != 0) table.Set(kB16SpecialId, 1u);
  if (options.Fw2Firmware != 0) {
    table.Set(kClearedWordC4, 0u);
    // The core lengths are in bytes and the table wants 512-byte sectors: 1 MiB becomes 2048.
    table.Set(kCore0Sectors, static_cast<uint32_t>(store.IspCore0Length / 512));
    table.Set(kCore1Sectors, static_cast<uint32_t>(store.IspCore1Length / 512));
  }
  WriteTemplatePart(bytes, "DriveSetting/DriveSettingTable_modify.bin");
  return true;
}

// Sorts the drive into one of three states. No controller, a failed flash-id read or a drive not
// running its ISP firmware all count as normal; the drive information is asked for only after
// that. If that second read fails, the drive still counts as an ISP drive.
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

// Call it after the build, which would otherwise overwrite these words. `pretestOption` changes
// only for an RDT drive; for an ISP drive just the table's word gains the 2, so a configured 0
// becomes 80000002h.
void ApplyAutoDriveSetting(QV5813RN* controller, int uiPort, uint32_t& pretestOption, DriveSettingTableBytes bytes,
                           const __SYSTEM_INI& options) {
  Table table(bytes);
  const int mode = DetectAutoDriveSetting(controller);
  table.Or(kPretestOption, kAutoDriveSettingMark);
  if (mode == kAutoDriveRdt) {
    pretestOption = 3;
    table.Or(kPretestOption, 3);
    table.Set(kPretestFlag, 1u);
    // Differs from the build, where pretest option 3 turns the bad-block scan on; the scan count
    // keeps its built value here.
    table.Set(kBadBlockErase, 0u);
    table.Set(kPretestWord64, 1u);
  } else {
    table.Set(kPretestFlag, 1u);
    table.Set(kBadBlockErase, options.DoNotEraseBad != 0 ? 0u : kEraseBadBlocks);
    table.Set(kScanBadCount, kDefaultScanBadCount);
    table.Set(kPretestWord64, 1u);
    if (mode == kAutoDriveIsp) {
      table.Set(kSkipRdtCheck, 1u);
      table.Or(kPretestOption, 2);
    }
  }
  // Saved last, so the file shows the adapted table; the port number in its name keeps ports from
  // overwriting each other's file.
  if (options.SaveProductionModeBin != 0) {
    WriteTemplatePart(bytes, platform::Format("DriveSetting/DriveSettingTable_Auto_Port%d.bin", uiPort));
  }
}

// A port without a map entry passes a null controller, which is treated as a normal drive. The
// context's own PretestOption is handed over by reference and so takes the 3 of an RDT drive.
void ApplyAutoDriveSetting(PortMPContext& context, DriveSettingTableBytes table, const __SYSTEM_INI& options) {
  QV5813RN* controller = context.PortMapEntry != nullptr ? context.PortMapEntry->Controller : nullptr;
  ApplyAutoDriveSetting(controller, static_cast<int>(context.UiPortIndex), context.PretestOption, table, options);
}
