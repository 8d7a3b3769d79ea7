/*
 * Translates the run's configuration, filtered by the System.ini options, into fields of the MP
 * info block, and places the light-switch half into an ISP image. CheckConfigurationForMPInfo
 * covers input the writers convert or copy without a test of their own, so it belongs before them.
 * ApplyConfigToLightSwitchBlock then runs one writer per option group, and FillCommonMPInfoFields
 * adds the drive-setting table, version texts, image sizes and ids. Writers overwrite only their
 * own fields, so whatever a hidden or disabled option skips keeps the value the block already had.
 */
#include "engine/MPInfoBlock.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <type_traits>

#include "device/TextHelpers.h"
#include "engine/VendorLibraries.h"
#include "platform/Convert.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

using namespace mpinfo;

// Writes an id typed as hexadecimal text with its last byte first, using the field's own size as
// the byte count. In a two-byte field "12AB" becomes AB 12.
void WriteHexId(MPInfoBlockBytes block, BlockBytes field, std::string_view text) {
  StoreHexIdReversed(field.In(block), text, field.size);
}

// The list's entry for the index; an index outside the list leaves the field.
template <typename Value, size_t N>
void WriteListEntry(MPInfoBlockBytes block, BlockField field, const std::array<Value, N>& list, int32_t index) {
  if (const std::optional<Value> entry = ListEntry(list, index)) WriteField(block, field, *entry);
}

// A temperature level of the page's lists, which start at kTemperatureBase degrees.
void WriteTemperature(MPInfoBlockBytes block, BlockField field, int32_t level) {
  // The configuration holds a list position, not degrees: level 0 writes kTemperatureBase itself
  // and level 5 writes kTemperatureBase + 5.
  WriteField(block, field, static_cast<uint32_t>(level + kTemperatureBase));
}

// Decides which set of fields receives the MT1 to MT3 levels: ApplyPlatformOptions writes the
// Halvard set when this is true, ApplyPowerThermalOptions the general set when it is false. Both
// must use the same test, or the levels would land in both sets or in neither.
bool HalvardOnly(const __SYSTEM_INI& options) { return options.Halvard != 0 && options.Brevik == 0; }

// Repeats the conditions under which ApplyConfigToLightSwitchBlock and ApplyPowerThermalOptions
// convert SmartTemperatureValue. Change them together: a narrower test here would let unchecked
// text reach StrToInt, a wider one would refuse a configuration over a value that is not used.
bool SmartTemperatureApplies(const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
  return config.ModifyISPCID != 0 && options.ShowSmartTemperature != 0 && options.Halvard == 0;
}
// The same pairing for TestBlockCnt, which ApplyRdtOptions converts only with ShowRDTDebugSetting
// on.
bool TestBlockCountApplies(const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
  return config.ProgramRDT != 0 && options.ShowRDTDebugSetting != 0;
}

void ApplyGeneralOptions(const _TestProcedureStruct& config, const __SYSTEM_INI& options, MPInfoBlockBytes block) {
  WriteFlag(block, kOutputUart, config.EnOutputUART != 0);
  if (options.ShowFixModeEraseCntTH != 0) WriteField(block, kFixModeEraseCountThreshold, config.FixModeEraseCntTH);
}

void ApplyPcieOptions(const _TestProcedureStruct& config, const __SYSTEM_INI&, MPInfoBlockBytes block) {
  WriteHexId(block, kPciVendorId, platform::FieldText(config.PCIVendorID));
  WriteHexId(block, kPciDeviceId, platform::FieldText(config.PCIDeviceID));
  // The index counts from 0 and the field from 1, so index 2 writes 3.
  WriteField(block, kPcieSpeed, static_cast<uint32_t>(config.PCIeSpeedIndex + 1));
  const int32_t laneIndex = config.PCIeLaneIndex;
  // The index is a power of two: 0 writes 1, 2 writes 4 and 7 writes 128. The range test comes
  // before the shift because shifting by a negative or too large count is undefined; an index
  // outside 0 to 7 writes 0.
  WriteField(block, kPcieLanes, laneIndex >= 0 && laneIndex < 8 ? uint32_t{1} << laneIndex : 0);
  WriteField(block, kAspm, static_cast<uint32_t>(config.ASPMSupport));
  WriteFlag(block, kClockPowerManagement, config.ClockPowerManagement != 0);
  WriteFlag(block, kAspmL12, config.ASPM_L1_2 != 0);
  WriteFlag(block, kAspmL11, config.ASPM_L1_1 != 0);
  WriteHexId(block, kPciSubsystemVendorId, platform::FieldText(config.PCISubsystemVendorID));
  WriteHexId(block, kPciSubsystemId, platform::FieldText(config.PCISubSystemID));
}

void ApplyNvmeIdentityOptions(const _TestProcedureStruct& config, const __SYSTEM_INI& options, MPInfoBlockBytes block) {
  // NPSS is a position in the list, not the count itself; a position outside it leaves the block's
  // value.
  WriteListEntry(block, kPowerStates, kPowerStateCounts, config.NPSS);
  if (options.ShowEnableAPSTA != 0) WriteFlag(block, kApsta, config.EnableAPSTA != 0);
  WriteHexId(block, kNvmeVendorId, platform::FieldText(config.NVMeVendorID));
  WriteHexId(block, kNvmeSubsystemVendorId, platform::FieldText(config.NVMeSSVID));
  WriteHexId(block, kIeee, platform::FieldText(config.IEEE));
  WriteHexId(block, kEui64, platform::FieldText(config.EUI64));
  WriteFlag(block, kPreCr, config.EnPreCR != 0);
  WriteFlag(block, kHmbDisabled, config.DisableHMB != 0);
  WriteFlag(block, kMultiNamespace, config.MultiNameSpace != 0);
  WriteFlag(block, kIrstPassthrough, config.EnabledIrstPassthrough != 0);
}

void ApplySecurityOptions(const _TestProcedureStruct& config, const __SYSTEM_INI& options, MPInfoBlockBytes block) {
  if (options.ShowSecurity != 0) {
    // Both are reset before the lookup, so a Security value outside the list ends as kind 0 with
    // pass-through off instead of keeping the block's earlier choice.
    WriteField(block, kSecurityKind, 0);
    WriteFlag(block, kAtaPassthrough, false);
    if (const std::optional<SecurityChoice> choice = ListEntry(kSecurityChoices, config.Security)) {
      if (config.Security == kSecurityNonTcg) WriteField(block, kSecurityByte, 0);
      WriteField(block, kSecurityKind, choice->Kind);
      // A choice without an Enable value leaves this field as the block had it.
      if (choice->Enable) WriteField(block, kSecurityEnable, *choice->Enable);
    }
  }
  if (options.ShowSupportRPMB != 0) WriteFlag(block, kRpmb, config.SupportRPMB != 0);
  // Has to follow the security part, which clears the same flag when ShowSecurity is on; placed
  // earlier, the configured pass-through would be lost.
  if (options.ShowATAPassThrough != 0) WriteFlag(block, kAtaPassthrough, config.SupportATAPassthrough != 0);
  WriteFlag(block, kFirmwareAuthentication, config.EnableFWAuth != 0);
}

void ApplyPowerThermalOptions(const _TestProcedureStruct& config, const __SYSTEM_INI& options, MPInfoBlockBytes block) {
  WriteFlag(block, kThermalThrottle, config.EnThermalThrottle != 0);
  WriteFlag(block, kFfuKeepCid, config.FFUKeepCID != 0);
  // In Halvard mode without Brevik these three levels go to other fields, written by
  // ApplyPlatformOptions.
  if (!HalvardOnly(options)) {
    WriteTemperature(block, kMt1, config.MT1);
    WriteTemperature(block, kMt2, config.MT2);
    WriteTemperature(block, kMt3, config.MT3);
  }
  WriteListEntry(block, kPs0SystemClock, kPs0SystemClocksMhz, config.PS0SysClock);
  WriteListEntry(block, kPs0LdpcClock, kPs0LdpcAndFlashClocksMhz, config.PS0LDPCClock);
  WriteListEntry(block, kPs0FlashClock, kPs0LdpcAndFlashClocksMhz, config.PS0FlashClock);
  if (options.ShowSmartTemperature != 0 && options.Halvard == 0) {
    WriteField(block, kSmartTemperatureOption, config.SmartTemperatureOption);
    // The value is stored as text. SmartTemperatureApplies mirrors the conditions that lead here,
    // so CheckConfigurationForMPInfo can refuse text that is not a number beforehand.
    WriteField(block, kSmartTemperatureValue, platform::StrToInt(platform::FieldText(config.SmartTemperatureValue)));
  }
}

void ApplyProtectionOptions(const _TestProcedureStruct& config, const __SYSTEM_INI& options, MPInfoBlockBytes block) {
  if (options.ShowEnableWriteProtect != 0) WriteFlag(block, kWriteProtect, config.EnableWriteProtect != 0);
  if (options.ShowEnableBdgScan != 0) WriteFlag(block, kBdgScan, config.EnableBdgScan != 0);
}

void ApplyVdtOptions(const _TestProcedureStruct& config, const __SYSTEM_INI&, MPInfoBlockBytes block) {
  WriteFlag(block, kVdt27And23, config.VDT27_23Enable != 0);
  WriteFlag(block, kVdt12, config.VDT12Enable != 0);
  // The enable flags are written in either state, the levels only for a detector that is on; a
  // disabled one keeps the levels already in the block.
  if (config.VDT27_23Enable != 0) {
    WriteField(block, kVdt27Level, config.VDT27Level);
    WriteField(block, kVdt23Level, config.VDT23Level);
  }
  if (config.VDT12Enable != 0) WriteField(block, kVdt12Level, config.VDT12Level);
}

void ApplyPlatformOptions(const _TestProcedureStruct& config, const __SYSTEM_INI& options, MPInfoBlockBytes block) {
  if (options.ShowBypassExtPwrDn != 0) WriteFlag(block, kBypassExtPowerDown, config.BypassExtPwrDn != 0);
  // This group depends on Halvard alone, so it is written with Brevik as well, unlike the
  // temperature fields below.
  if (options.Halvard != 0) {
    WriteField(block, kWatchDog, config.WatchDog != 0 ? 1 : 0);
    WriteFlag(block, kBackgroundGc, config.BackgroundGC != 0);
    WriteFlag(block, kCacheRead, config.CacheRead != 0);
    WriteFlag(block, kCacheProgram, config.CacheProgram != 0);
    WriteFlag(block, kReadScrub, config.ReadScrub != 0);
  }
  if (HalvardOnly(options)) {
    WriteTemperature(block, kHalvardMt1, config.MT1);
    WriteTemperature(block, kHalvardMt2, config.MT2);
    WriteTemperature(block, kHalvardMt3, config.MT3);
    WriteTemperature(block, kAsicShutdown, config.AsicShutdown);
  }
}

// An ECC threshold of 0 stands for none.
uint32_t EccThreshold(int32_t bits) { return bits == 0 ? kRdtNoEccThreshold : static_cast<uint32_t>(bits); }

void ApplyRdtOptions(const _TestProcedureStruct& config, const __SYSTEM_INI& options, MPInfoBlockBytes block) {
  WriteField(block, kSlcRdtLoop, config.SLCLoop);
  WriteFlag(block, kRdtErase, config.Erase != 0);
  WriteFlag(block, kRdtProgram, config.Program != 0);
  WriteFlag(block, kRdtRead, config.Read != 0);
  if (options.ShowRdtTestMode != 0) {
    WriteFlag(block, kRdtTestMode, config.RdtTestMode != 0);
    // With the test mode off the default loop count is written, not the configured one, so a
    // leftover setting does not reach the block. The thermal-throttle temperature below follows
    // the same pattern.
    WriteField(block, kRdtTestModeLoop,
               config.RdtTestMode != 0 ? static_cast<uint32_t>(config.RdtTestModeLoop) : kRdtDefaultTestModeLoop);
  }
  if (options.ShowRDTDisableThermalThrottle != 0) {
    WriteFlag(block, kRdtDisableThermalThrottle, config.DisableThermalThrottle != 0);
    WriteField(block, kRdtThermalThrottleTemperature,
               config.DisableThermalThrottle != 0 ? static_cast<uint32_t>(config.DisableThermalThrottleTemperature)
                                                  : kRdtDefaultThrottleTemperature);
  }
  // Only the value 1 sets the flag; any other sequence value clears it.
  WriteFlag(block, kRdtWriteAllThenRead, config.ReadWriteSeq == 1);
  WriteField(block, kRdtReferenceMode, config.RefMode);
  // A configured 0 is replaced by kRdtNoEccThreshold here and for TLC, while the fail thresholds
  // below are written as they are, zero included.
  WriteField(block, kRdtSlcEccThreshold, EccThreshold(config.SLCECCBitTH));
  WriteField(block, kRdtTlcEccThreshold, EccThreshold(config.TLCECCBitTH));
  WriteField(block, kRdtTemperatureThreshold, config.TemperatureTH);
  WriteField(block, kRdtTotalFailThreshold, config.TotalFailTH);
  WriteField(block, kRdtEraseFailThreshold, config.EraseFailTH);
  WriteField(block, kRdtProgramFailThreshold, config.ProgramFailTH);
  WriteField(block, kRdtReadFailThreshold, config.ReadFailTH);
  WriteField(block, kRdtByte11, kRdtByte11Value);
  // Unlike the other fields tied to a Show option, this one is written even when the option is
  // off, as 0, so a count from the block's earlier content does not survive.
  WriteField(block, kRdtTestBlockCount,
             options.ShowRDTDebugSetting != 0 ? platform::StrToInt(platform::FieldText(config.TestBlockCnt)) : 0);
  WriteField(block, kTlcRdtLoop, config.TLCLoop);
  // This one option governs the retry switch as well as both delays.
  if (options.ShowRdtNandDelayMin != 0) {
    WriteField(block, kRdtRetry, config.RdtRetryEnable != 0 ? 1 : 0);
    WriteField(block, kRdtSlcDelayMin, config.RdtSlcDelayMin);
    WriteField(block, kRdtTlcDelayMin, config.RdtTlcDelayMin);
  }
  if (options.ShowTProg != 0) {
    WriteFlag(block, kTlcTProg, config.TLCTProgEnable != 0);
    WriteFlag(block, kSlcTProg, config.SLCTProgEnable != 0);
    WriteField(block, kTlcBlockNum, config.TLCBlockNum);
    WriteField(block, kSlcBlockNum, config.SLCBlockNum);
  }
}

// The field's bytes of the version text.
void WriteVersionText(MPInfoBlockBytes block, BlockBytes field, const char (&text)[kVersionTextSize]) {
  // The copy takes field.size bytes without looking at the text's length. The assertion covers
  // fields of up to 16 bytes; a wider version field would need a larger bound here.
  static_assert(kVersionTextSize >= 16);
  std::copy_n(text, field.size, field.In(block).begin());
}

// The decimal digits of length / 1024 as far as the field holds them, no terminator.
void WriteKilobytes(MPInfoBlockBytes block, BlockBytes field, int32_t length) {
  // The division drops the remainder: 262144 bytes give "256" and 262143 give "255". When the
  // number has fewer digits than the field, the remaining bytes keep their old content; when it
  // has more, the last digits are cut off.
  const std::string digits = platform::Format("%d", length / 1024);
  std::copy_n(digits.begin(), std::min(digits.size(), field.size), field.In(block).begin());
}

// A page edit's id: at most four hexadecimal digits from its start, after a "0x" or "0X".
uint16_t PageHexId(std::string_view text) {
  // The prefix goes first because the parse is limited to four characters: "0x12AB" would
  // otherwise use two of them on "0x".
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  return static_cast<uint16_t>(ParseHexString(text, 4));
}

}  // namespace

// Writes the configuration's choices over an existing block. ModifyISPCID admits the general
// groups and ProgramRDT the RDT group, independently of each other; with both off the block stays
// unchanged. The options come from the global SystemIniSetting, so a preceding
// CheckConfigurationForMPInfo covers this call only if it was given the same options.
void ApplyConfigToLightSwitchBlock(_TestProcedureStruct config, MPInfoBlockBytes block) {
  const __SYSTEM_INI& options = SystemIniSetting;
  if (config.ModifyISPCID != 0) {
    ApplyGeneralOptions(config, options, block);
    ApplyPcieOptions(config, options, block);
    ApplyNvmeIdentityOptions(config, options, block);
    ApplySecurityOptions(config, options, block);
    ApplyPowerThermalOptions(config, options, block);
    ApplyProtectionOptions(config, options, block);
    // The VDT fields need both switches: ModifyVDT has no effect while ModifyISPCID is off.
    if (config.ModifyVDT != 0) ApplyVdtOptions(config, options, block);
    ApplyPlatformOptions(config, options, block);
  }
  if (config.ProgramRDT != 0) ApplyRdtOptions(config, options, block);
}

// Stops at the first problem and describes it in refusal, which stays untouched when the result is
// true. A setting is tested only if the options and switches put it to use, so a bad value behind
// a hidden option does not block the run.
bool CheckConfigurationForMPInfo(const _TestProcedureStruct& config, const __SYSTEM_INI& options,
                                 std::string& refusal) {
  const auto notANumber = [&](const char* key, std::string_view text) {
    refusal = platform::Format("The configuration's %s \"%.*s\" is not a number", key, static_cast<int>(text.size()),
                               text.data());
    return false;
  };
  const std::string_view temperature = platform::FieldText(config.SmartTemperatureValue);
  if (SmartTemperatureApplies(config, options) && !platform::TryStrToInt(temperature)) {
    return notANumber("[CID] SmartTemperatureValue", temperature);
  }
  const std::string_view blockCount = platform::FieldText(config.TestBlockCnt);
  if (TestBlockCountApplies(config, options) && !platform::TryStrToInt(blockCount)) {
    return notANumber("[RDT] TestBlockCnt", blockCount);
  }
  if (options.FWAuthentication != 0 && config.EnableFWAuth != 0) {
    // The offsets are single bytes, so 256 entries cover every possible index. With offsets 5, 9,
    // 5 the third finds its mark already set, and 5 is the one reported.
    std::array<bool, 256> seen{};
    for (const uint8_t offset : config.FWAuthenticationOffset) {
      if (seen[offset]) {
        refusal = platform::Format(
            "The 32 authentication offsets of [FWAuth] of the configuration are not all different (%u appears "
            "twice); set them in the firmware authentication dialog and save the configuration",
            offset);
        return false;
      }
      seen[offset] = true;
    }
  }
  return true;
}

// Fills the eight revision bytes from one of two sources. The page's text only decides which:
// blank takes the first eight bytes of the firmware name, anything else takes the configured text.
void FirmwareRevision(std::span<const uint8_t, kFirmwareNameSize> firmwareName, std::string_view pageRevision,
                      std::string_view configured, std::span<uint8_t, 8> revision) {
  // An empty text counts as blank too, since all_of is true for an empty range. The cast keeps
  // characters above 0x7F from comparing as negative, and so as blank, where char is signed.
  const bool blank = std::all_of(pageRevision.begin(), pageRevision.end(),
                                 [](char c) { return static_cast<unsigned char>(c) <= ' '; });
  if (blank) {
    std::copy_n(firmwareName.begin(), revision.size(), revision.begin());
    return;
  }
  for (size_t i = 0; i < revision.size(); ++i) {
    // Short text is padded with spaces and zero bytes also become spaces: "AB12" is stored
    // followed by four spaces. Characters after the eighth are ignored.
    const char c = i < configured.size() ? configured[i] : '\0';
    revision[i] = static_cast<uint8_t>(c == '\0' ? ' ' : c);
  }
}

// Reads the text in pairs of digits from the position where a full-length id would end, back to
// its start. With count 2, "12AB" reads "AB" at position 2, then "12" at 0. The positions depend
// on count and not on the text's length, so a short text is not right-aligned: "12" gives 00 12.
// Bytes of the target past count are left alone.
void StoreHexIdReversed(std::span<uint8_t> to, std::string_view text, size_t count) {
  for (size_t pair = 0; pair < count && pair < to.size(); ++pair) {
    const size_t from = 2 * (count - 1 - pair);
    to[pair] = static_cast<uint8_t>(from < text.size() ? ParseHexString(text.substr(from), 2) : 0);
  }
}

// Keeps the order of the text, unlike StoreHexIdReversed: "12AB" gives 12 AB. The whole target is
// written, with zeros once the text has run out; surplus text is ignored.
void StoreHexPairs(std::span<uint8_t> to, std::string_view text) {
  for (size_t pair = 0; pair < to.size(); ++pair) {
    const size_t from = 2 * pair;
    to[pair] = static_cast<uint8_t>(from < text.size() ? ParseHexString(text.substr(from), 2) : 0);
  }
}

// Adds the fields that do not depend on ModifyISPCID or ProgramRDT. The version texts are read
// from globals, so those must be loaded beforehand: LoadMPFiles sets the MPISP, A1 and A2 texts.
void FillCommonMPInfoFields(MPInfoBlockBytes block, std::span<const uint8_t> driveSettingTable,
                            const _TestProcedureStruct& config, const __SYSTEM_INI& options, int32_t core0Length,
                            int32_t core1Length, std::span<const uint8_t, 8> fwRevision,
                            const MPInfoPageSettings& page) {
  // The copies below take their length from the block field, so a configuration array of another
  // size would be overread or cut short; these assertions turn such a change into a build error.
  static_assert(sizeof config.FlashPartNum == kFlashPartName.size);
  static_assert(sizeof config.FWAuthenticationOffset == kAuthOffsets.size);
  static_assert(std::extent_v<decltype(MPInfoPageSettings::PciIds)> == kPciIdCount);
  // Clipped to the shorter side: a larger table loses its tail, a smaller one leaves the rest of
  // the field unchanged.
  std::copy_n(driveSettingTable.begin(), std::min(driveSettingTable.size(), kDriveSettingTable.size),
              kDriveSettingTable.In(block).begin());
  std::memcpy(kFlashPartName.In(block).data(), config.FlashPartNum, kFlashPartName.size);
  // The same condition as the duplicate test in CheckConfigurationForMPInfo, so offsets copied
  // here are ones that test looks at.
  if (options.FWAuthentication != 0 && config.EnableFWAuth != 0) {
    std::memcpy(kAuthOffsets.In(block).data(), config.FWAuthenticationOffset, kAuthOffsets.size);
  }
  WriteVersionText(block, kMpIspVersion, MpIspVersionText);
  WriteVersionText(block, kBootIspA1Version, BootIspA1VersionText);
  WriteVersionText(block, kBootIspA2Version, BootIspA2VersionText);
  WriteVersionText(block, kPretestDllVersion, PretestDllVersionText);
  WriteVersionText(block, kToolVersion, ToolVersionText);
  WriteKilobytes(block, kCore0Kilobytes, core0Length);
  WriteKilobytes(block, kCore1Kilobytes, core1Length);
  std::copy(fwRevision.begin(), fwRevision.end(), kAreaFwRevision.In(block).begin());
  // The ids go into consecutive slots, and PageHexId limits each to 16 bits.
  for (size_t id = 0; id < kPciIdCount; ++id) WriteField(block, kPciIds.Next(id), PageHexId(page.PciIds[id]));
}

// Copies the light-switch half to a fixed distance before the end of core 0, which follows core 1
// in the image. With core 1 of 100000 bytes and core 0 of 50000, it starts at 150000 -
// kLightSwitchFromCore0End. On refusal the image is unchanged.
bool EmbedLightSwitchHalf(std::span<const uint8_t> lightSwitchHalf, std::span<uint8_t> ispImage, size_t core1Length,
                          size_t core0Length, std::string& refusal) {
  const size_t end = core1Length + core0Length;
  // The first test keeps the start inside core 0 and has to come first, as it also prevents the
  // unsigned subtraction in the last one from wrapping. The last test measures against the whole
  // image, so the copied bytes may run past the end of core 0 but not past the buffer.
  if (core0Length < kLightSwitchFromCore0End || end > ispImage.size() ||
      end - kLightSwitchFromCore0End + lightSwitchHalf.size() > ispImage.size()) {
    refusal = platform::Format(
        "The ISP image layout (core 1 %zu and core 0 %zu bytes) has no room for the light-switch block", core1Length,
        core0Length);
    return false;
  }
  std::copy(lightSwitchHalf.begin(), lightSwitchHalf.end(), ispImage.begin() + (end - kLightSwitchFromCore0End));
  return true;
}
