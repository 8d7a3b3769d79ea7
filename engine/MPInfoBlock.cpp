#include "engine/MPInfoBlock.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "device/TextHelpers.h"
#include "engine/VendorLibraries.h"
#include "platform/ByteOrder.h"
#include "platform/Convert.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

void SetBit(MPInfoBlockBytes block, size_t at, int bit, bool on) {
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  block[at] = static_cast<uint8_t>(on ? block[at] | mask : block[at] & ~mask);
}

void PutByte(MPInfoBlockBytes block, size_t at, int32_t value) { block[at] = static_cast<uint8_t>(value); }

void PutU16(MPInfoBlockBytes block, size_t at, int32_t value) {
  platform::StoreLe16(block, at, static_cast<uint16_t>(value));
}

// Bits `mask` of the byte at `at` replaced by the value's bits under the mask.
void PutBits(MPInfoBlockBytes block, size_t at, uint8_t mask, uint32_t value) {
  block[at] = static_cast<uint8_t>((block[at] & ~mask) | (value & mask));
}

void PutHexId(MPInfoBlockBytes block, size_t at, std::string_view text, size_t count) {
  StoreHexIdReversed(block.subspan(at, count), text, count);
}

// A table entry by index; nothing for an index outside the table.
template <size_t N>
bool PutTableU16(MPInfoBlockBytes block, size_t at, const std::array<int32_t, N>& table, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= N) return false;
  PutU16(block, at, table[static_cast<size_t>(index)]);
  return true;
}

constexpr std::array<int32_t, 6> kNpssValues = {0, 1, 2, 3, 4, 4};
constexpr std::array<int32_t, 13> kSysClockMhz = {575, 550, 525, 500, 475, 450, 400, 350, 325, 250, 100, 50, 25};
constexpr std::array<int32_t, 11> kLdpcFlashClockMhz = {400, 325, 266, 200, 166, 133, 100, 83, 66, 40, 33};
constexpr int32_t kTemperatureBase = 50;  // the page's temperature lists start at 50 degrees C

bool HalvardOnly(const __SYSTEM_INI& options) { return options.Halvard != 0 && options.Brevik == 0; }

bool SmartTemperatureApplies(const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
  return config.ModifyISPCID != 0 && options.ShowSmartTemperature != 0 && options.Halvard == 0;
}
bool TestBlockCountApplies(const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
  return config.ProgramRDT != 0 && options.ShowRDTDebugSetting != 0;
}

void ApplyGeneralOptions(const _TestProcedureStruct& c, const __SYSTEM_INI& o, MPInfoBlockBytes b) {
  SetBit(b, 0x182, 0, c.EnOutputUART != 0);
  if (o.ShowFixModeEraseCntTH != 0) PutU16(b, 0x1D0, c.FixModeEraseCntTH);
}

void ApplyPcieOptions(const _TestProcedureStruct& c, const __SYSTEM_INI&, MPInfoBlockBytes b) {
  PutHexId(b, 0x200, platform::FieldText(c.PCIVendorID), 2);
  PutHexId(b, 0x202, platform::FieldText(c.PCIDeviceID), 2);
  PutBits(b, 0x214, 0x0F, static_cast<uint32_t>(c.PCIeSpeedIndex + 1));
  const int32_t lanes = c.PCIeLaneIndex >= 0 && c.PCIeLaneIndex < 8 ? 1 << c.PCIeLaneIndex : 0;
  PutBits(b, 0x214, 0x70, static_cast<uint32_t>(lanes) << 4);
  PutBits(b, 0x215, 0x0C, static_cast<uint32_t>(c.ASPMSupport) << 2);
  SetBit(b, 0x216, 2, c.ClockPowerManagement != 0);
  SetBit(b, 0x220, 2, c.ASPM_L1_2 != 0);
  SetBit(b, 0x220, 3, c.ASPM_L1_1 != 0);
  PutHexId(b, 0x230, platform::FieldText(c.PCISubsystemVendorID), 2);
  PutHexId(b, 0x232, platform::FieldText(c.PCISubSystemID), 2);
}

void ApplyNvmeIdentityOptions(const _TestProcedureStruct& c, const __SYSTEM_INI& o, MPInfoBlockBytes b) {
  if (c.NPSS >= 0 && static_cast<size_t>(c.NPSS) < kNpssValues.size()) {
    PutByte(b, 0x247, kNpssValues[static_cast<size_t>(c.NPSS)]);
  }
  if (o.ShowEnableAPSTA != 0) SetBit(b, 0x248, 0, c.EnableAPSTA != 0);
  PutHexId(b, 0x26A, platform::FieldText(c.NVMeVendorID), 2);
  PutHexId(b, 0x26C, platform::FieldText(c.NVMeSSVID), 2);
  PutHexId(b, 0x28D, platform::FieldText(c.IEEE), 3);
  PutHexId(b, 0x2A0, platform::FieldText(c.EUI64), 8);
  SetBit(b, 0x2B6, 0, c.EnPreCR != 0);
  SetBit(b, 0x2B7, 0, c.DisableHMB != 0);
  SetBit(b, 0x2B7, 1, c.MultiNameSpace != 0);
  SetBit(b, 0x2B7, 2, c.EnabledIrstPassthrough != 0);
}

void ApplySecurityOptions(const _TestProcedureStruct& c, const __SYSTEM_INI& o, MPInfoBlockBytes b) {
  if (o.ShowSecurity != 0) {
    b[0x300] &= static_cast<uint8_t>(~0x17);
    switch (c.Security) {
      case 0: b[0x300] = 0; break;
      case 1: b[0x300] |= 0x01; b[0x304] = 1; break;  // Opal
      case 2: b[0x300] |= 0x03; b[0x304] = 1; break;  // eDrive
      case 3: b[0x300] |= 0x05; b[0x304] = 0; break;  // Pyrite
      default: break;
    }
  }
  if (o.ShowSupportRPMB != 0) SetBit(b, 0x301, 0, c.SupportRPMB != 0);
  if (o.ShowATAPassThrough != 0) SetBit(b, 0x300, 4, c.SupportATAPassthrough != 0);
  SetBit(b, 0x305, 0, c.EnableFWAuth != 0);
}

void ApplyPowerThermalOptions(const _TestProcedureStruct& c, const __SYSTEM_INI& o, MPInfoBlockBytes b) {
  SetBit(b, 0x390, 0, c.EnThermalThrottle != 0);
  SetBit(b, 0x390, 3, c.FFUKeepCID != 0);
  if (!HalvardOnly(o)) {
    PutByte(b, 0x393, c.MT1 + kTemperatureBase);
    PutByte(b, 0x395, c.MT2 + kTemperatureBase);
    PutByte(b, 0x397, c.MT3 + kTemperatureBase);
  }
  PutTableU16(b, 0x3A0, kSysClockMhz, c.PS0SysClock);
  PutTableU16(b, 0x3A2, kLdpcFlashClockMhz, c.PS0LDPCClock);
  PutTableU16(b, 0x3A4, kLdpcFlashClockMhz, c.PS0FlashClock);
  if (o.ShowSmartTemperature != 0 && o.Halvard == 0) {
    PutByte(b, 0x3CC, c.SmartTemperatureOption);
    PutByte(b, 0x3CD, platform::StrToInt(platform::FieldText(c.SmartTemperatureValue)));
  }
}

void ApplyProtectionOptions(const _TestProcedureStruct& c, const __SYSTEM_INI& o, MPInfoBlockBytes b) {
  if (o.ShowEnableWriteProtect != 0) SetBit(b, 0x3F0, 2, c.EnableWriteProtect != 0);
  if (o.ShowEnableBdgScan != 0) SetBit(b, 0x3F0, 3, c.EnableBdgScan != 0);
}

void ApplyVdtOptions(const _TestProcedureStruct& c, const __SYSTEM_INI&, MPInfoBlockBytes b) {
  SetBit(b, 0x500, 2, c.VDT27_23Enable != 0);
  SetBit(b, 0x500, 3, c.VDT12Enable != 0);
  if (c.VDT27_23Enable != 0) {
    PutByte(b, 0x501, c.VDT27Level);
    PutByte(b, 0x502, c.VDT23Level);
  }
  if (c.VDT12Enable != 0) PutByte(b, 0x504, c.VDT12Level);
}

void ApplyPlatformOptions(const _TestProcedureStruct& c, const __SYSTEM_INI& o, MPInfoBlockBytes b) {
  if (o.ShowBypassExtPwrDn != 0) SetBit(b, 0x59D, 0, c.BypassExtPwrDn != 0);
  if (o.Halvard != 0) {
    PutByte(b, 0x59C, c.WatchDog != 0 ? 1 : 0);
    SetBit(b, 0x59E, 0, c.BackgroundGC != 0);
    SetBit(b, 0x59E, 1, c.CacheRead != 0);
    SetBit(b, 0x59E, 2, c.CacheProgram != 0);
    SetBit(b, 0x59E, 3, c.ReadScrub != 0);
  }
  if (HalvardOnly(o)) {
    PutByte(b, 0x5A0, c.MT1 + kTemperatureBase);
    PutByte(b, 0x5A2, c.MT2 + kTemperatureBase);
    PutByte(b, 0x5A3, c.MT3 + kTemperatureBase);
    PutByte(b, 0x5A5, c.AsicShutdown + kTemperatureBase);
  }
}

void ApplyRdtOptions(const _TestProcedureStruct& c, const __SYSTEM_INI& o, MPInfoBlockBytes b) {
  PutByte(b, 0xE00, c.SLCLoop);
  SetBit(b, 0xE01, 0, c.Erase != 0);
  SetBit(b, 0xE01, 1, c.Program != 0);
  SetBit(b, 0xE01, 2, c.Read != 0);
  if (o.ShowRdtTestMode != 0) {
    SetBit(b, 0xE01, 5, c.RdtTestMode != 0);
    PutByte(b, 0xE14, c.RdtTestMode != 0 ? c.RdtTestModeLoop : 2);
  }
  if (o.ShowRDTDisableThermalThrottle != 0) {
    SetBit(b, 0xE01, 6, c.DisableThermalThrottle != 0);
    PutByte(b, 0xE15, c.DisableThermalThrottle != 0 ? c.DisableThermalThrottleTemperature : 90);
  }
  SetBit(b, 0xE01, 7, c.ReadWriteSeq == 1);
  PutByte(b, 0xE04, c.RefMode);
  PutByte(b, 0xE05, c.SLCECCBitTH == 0 ? 0xFF : c.SLCECCBitTH);
  PutByte(b, 0xE06, c.TLCECCBitTH == 0 ? 0xFF : c.TLCECCBitTH);
  PutByte(b, 0xE07, c.TemperatureTH);
  PutU16(b, 0xE08, c.TotalFailTH);
  PutU16(b, 0xE0A, c.EraseFailTH);
  PutU16(b, 0xE0C, c.ProgramFailTH);
  PutU16(b, 0xE0E, c.ReadFailTH);
  PutByte(b, 0xE11, 1);
  PutU16(b, 0xE12, o.ShowRDTDebugSetting != 0 ? platform::StrToInt(platform::FieldText(c.TestBlockCnt)) : 0);
  PutByte(b, 0xE20, c.TLCLoop);
  if (o.ShowRdtNandDelayMin != 0) {
    PutByte(b, 0xE21, c.RdtRetryEnable != 0 ? 1 : 0);
    PutU16(b, 0xE26, c.RdtSlcDelayMin);
    PutU16(b, 0xE28, c.RdtTlcDelayMin);
  }
  if (o.ShowTProg != 0) {
    SetBit(b, 0xE40, 0, c.TLCTProgEnable != 0);
    SetBit(b, 0xE40, 1, c.SLCTProgEnable != 0);
    PutU16(b, 0xE44, c.TLCBlockNum);
    PutU16(b, 0xE46, c.SLCBlockNum);
  }
}

void PutVersionText(MPInfoBlockBytes block, size_t at, const char (&text)[kVersionTextSize], size_t count) {
  std::memcpy(block.data() + at, text, count);
}

// Up to four decimal digits of length / 1024, no terminator.
void PutKilobytes(MPInfoBlockBytes block, size_t at, int32_t length) {
  const std::string digits = platform::Format("%d", length / 1024);
  std::copy_n(digits.begin(), std::min<size_t>(digits.size(), 4), block.begin() + static_cast<std::ptrdiff_t>(at));
}

// A page edit's id: at most four hexadecimal digits from its start, after a "0x" or "0X".
uint16_t PageHexId(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  return static_cast<uint16_t>(ParseHexString(text, 4));
}

}  // namespace

void ApplyConfigToLightSwitchBlock(_TestProcedureStruct config, MPInfoBlockBytes block) {
  const __SYSTEM_INI& options = SystemIniSetting;
  if (config.ModifyISPCID != 0) {
    ApplyGeneralOptions(config, options, block);
    ApplyPcieOptions(config, options, block);
    ApplyNvmeIdentityOptions(config, options, block);
    ApplySecurityOptions(config, options, block);
    ApplyPowerThermalOptions(config, options, block);
    ApplyProtectionOptions(config, options, block);
    if (config.ModifyVDT != 0) ApplyVdtOptions(config, options, block);
    ApplyPlatformOptions(config, options, block);
  }
  if (config.ProgramRDT != 0) ApplyRdtOptions(config, options, block);
}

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

void FirmwareRevision(std::span<const uint8_t, kFirmwareNameSize> firmwareName, std::string_view pageRevision,
                      std::string_view configured, std::span<uint8_t, 8> revision) {
  const bool blank = std::all_of(pageRevision.begin(), pageRevision.end(),
                                 [](char c) { return static_cast<unsigned char>(c) <= ' '; });
  if (blank) {
    std::copy_n(firmwareName.begin(), revision.size(), revision.begin());
    return;
  }
  for (size_t i = 0; i < revision.size(); ++i) {
    const char c = i < configured.size() ? configured[i] : '\0';
    revision[i] = static_cast<uint8_t>(c == '\0' ? ' ' : c);
  }
}

void StoreHexIdReversed(std::span<uint8_t> to, std::string_view text, size_t count) {
  for (size_t pair = 0; pair < count && pair < to.size(); ++pair) {
    const size_t from = 2 * (count - 1 - pair);
    to[pair] = static_cast<uint8_t>(from < text.size() ? ParseHexString(text.substr(from), 2) : 0);
  }
}

void StoreHexPairs(std::span<uint8_t> to, std::string_view text) {
  for (size_t pair = 0; pair < to.size(); ++pair) {
    const size_t from = 2 * pair;
    to[pair] = static_cast<uint8_t>(from < text.size() ? ParseHexString(text.substr(from), 2) : 0);
  }
}

void FillCommonMPInfoFields(MPInfoBlockBytes block, std::span<const uint8_t> driveSettingTable,
                            const _TestProcedureStruct& config, const __SYSTEM_INI& options, int32_t core0Length,
                            int32_t core1Length, std::span<const uint8_t, 8> fwRevision,
                            const MPInfoPageSettings& page) {
  using namespace mpinfo;
  std::copy_n(driveSettingTable.begin(), std::min(driveSettingTable.size(), kDriveSettingTableBytes),
              block.begin() + kDriveSettingTable);
  std::memcpy(block.data() + kFlashPartName, config.FlashPartNum, sizeof config.FlashPartNum);
  if (options.FWAuthentication != 0 && config.EnableFWAuth != 0) {
    std::memcpy(block.data() + kAuthOffsets, config.FWAuthenticationOffset, sizeof config.FWAuthenticationOffset);
  }
  PutVersionText(block, kMpIspVersion, MpIspVersionText, kVersionTextSize);
  PutVersionText(block, kBootIspA1Version, BootIspA1VersionText, kVersionTextSize);
  PutVersionText(block, kBootIspA2Version, BootIspA2VersionText, kVersionTextSize);
  PutVersionText(block, kPretestDllVersion, PretestDllVersionText, kVersionTextSize);
  PutVersionText(block, kToolVersion, ToolVersionText, 8);
  PutKilobytes(block, kCore0Kilobytes, core0Length);
  PutKilobytes(block, kCore1Kilobytes, core1Length);
  std::copy(fwRevision.begin(), fwRevision.end(), block.begin() + kAreaFwRevision);
  for (size_t id = 0; id < std::size(page.PciIds); ++id) {
    PutU16(block, kPciIds + 2 * id, PageHexId(page.PciIds[id]));
  }
}

bool EmbedLightSwitchHalf(std::span<const uint8_t> lightSwitchHalf, std::span<uint8_t> ispImage, size_t core1Length,
                          size_t core0Length, std::string& refusal) {
  const size_t end = core1Length + core0Length;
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
