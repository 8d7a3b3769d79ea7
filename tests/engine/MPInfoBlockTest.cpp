/*
 * Lays a known byte pattern into a block, lets ApplyConfigToLightSwitchBlock write a configuration
 * over it, and checks which bytes left the pattern and what they became. The mapping has two
 * inputs: the configuration passed in and the global SystemIniSetting, which must be set before
 * the call. CheckConfigurationForMPInfo gets the same options as an argument and has to refuse,
 * with a text, the numbers and authentication offsets that cannot be used. The last test covers
 * the helpers for the firmware revision and for hexadecimal ids, which need no block.
 */
#include "engine/MPInfoBlock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Convert.h"
#include "platform/FixedText.h"

namespace {

using Block = std::array<uint8_t, kMPInfoBlockSize>;

// A light-switch image of a recognisable pattern, so that every byte the mapping leaves can be
// told from one it writes.
Block PatternBlock() {
  Block block{};
  // Steps of 7 modulo 256 give neighbouring bytes different values and repeat only after 256
  // bytes. Offset 0x300, for example, holds 3, the low byte of 768 * 7 + 3 = 5379.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
  return block;
}

// A configuration with a distinct value in every field the mapping reads.
_TestProcedureStruct SampleConfig() {
  _TestProcedureStruct c;
  // These switches turn on whole groups of fields; with ModifyISPCID and ProgramRDT both 0 the
  // mapping leaves the block as it was.
  c.ModifyISPCID = 1;
  c.ModifyVDT = 1;
  c.ProgramRDT = 1;
  c.EnOutputUART = 1;
  c.FixModeEraseCntTH = 0x1234;
  // The ids are hexadecimal text without a prefix and end up as little-endian numbers, so "1A2B"
  // puts 0x2B at 0x200 and 0x1A after it.
  platform::CopyToField(c.PCIVendorID, "1A2B");
  platform::CopyToField(c.PCIDeviceID, "5813");
  platform::CopyToField(c.PCISubsystemVendorID, "c0de");
  platform::CopyToField(c.PCISubSystemID, "0042");
  platform::CopyToField(c.NVMeVendorID, "E7B5");
  platform::CopyToField(c.NVMeSSVID, "9ABC");
  platform::CopyToField(c.IEEE, "0A1B2C");
  platform::CopyToField(c.EUI64, "0011223344556677");
  c.PCIeSpeedIndex = 2;  // Gen 3
  c.PCIeLaneIndex = 2;   // X4
  c.ASPMSupport = 3;
  c.ClockPowerManagement = 1;
  c.ASPM_L1_2 = 1;
  c.ASPM_L1_1 = 0;
  c.NPSS = 5;
  c.EnableAPSTA = 1;
  c.EnPreCR = 1;
  c.DisableHMB = 0;
  c.MultiNameSpace = 1;
  c.EnabledIrstPassthrough = 1;
  c.Security = 2;  // eDrive
  c.SupportRPMB = 1;
  c.SupportATAPassthrough = 1;
  c.EnableFWAuth = 1;
  c.EnThermalThrottle = 1;
  c.FFUKeepCID = 1;
  // The thermal values are offsets from 50 degrees: 0, 20 and 30 are expected in the block as 50,
  // 70 and 80.
  c.MT1 = 0;
  c.MT2 = 20;
  c.MT3 = 30;
  // The clocks are table indices, not frequencies: 12, 0 and 10 are expected to come out as 25,
  // 400 and 33.
  c.PS0SysClock = 12;
  c.PS0LDPCClock = 0;
  c.PS0FlashClock = 10;
  c.SmartTemperatureOption = 3;
  platform::CopyToField(c.SmartTemperatureValue, "75");
  c.EnableWriteProtect = 1;
  c.EnableBdgScan = 1;
  c.VDT27_23Enable = 1;
  c.VDT12Enable = 0;
  c.VDT27Level = 4;
  c.VDT23Level = 5;
  c.VDT12Level = 6;
  c.BypassExtPwrDn = 1;
  c.SLCLoop = 10;
  c.TLCLoop = 20;
  c.Erase = 1;
  c.Program = 0;
  c.Read = 1;
  c.RdtTestMode = 1;
  c.RdtTestModeLoop = 7;
  c.DisableThermalThrottle = 0;
  // Must not reach the block while DisableThermalThrottle is 0; the test expects 90 at 0xE15
  // instead of this 99.
  c.DisableThermalThrottleTemperature = 99;
  c.ReadWriteSeq = 1;
  c.RefMode = 2;
  c.SLCECCBitTH = 0;
  c.TLCECCBitTH = 1;
  c.TemperatureTH = 85;
  c.TotalFailTH = 0x0102;
  c.EraseFailTH = 0x0304;
  c.ProgramFailTH = 0x0506;
  c.ReadFailTH = 0x0708;
  platform::CopyToField(c.TestBlockCnt, "300");
  c.RdtRetryEnable = 1;
  c.RdtSlcDelayMin = 0x1111;
  c.RdtTlcDelayMin = 0x2222;
  c.TLCTProgEnable = 1;
  c.SLCTProgEnable = 0;
  c.TLCBlockNum = 0x0333;
  c.SLCBlockNum = 0x0444;
  return c;
}

// Every option that shows a field, in the standard (not Halvard) mode.
__SYSTEM_INI AllShown() {
  // The empty braces zero every option first, so Halvard and Brevik stay off unless a test sets
  // them.
  __SYSTEM_INI o{};
  o.ShowFixModeEraseCntTH = o.ShowEnableAPSTA = o.ShowSecurity = o.ShowSupportRPMB = o.ShowATAPassThrough = 1;
  o.ShowSmartTemperature = o.ShowEnableWriteProtect = o.ShowEnableBdgScan = o.ShowBypassExtPwrDn = 1;
  o.ShowRdtTestMode = o.ShowRDTDisableThermalThrottle = o.ShowRDTDebugSetting = o.ShowRdtNandDelayMin = 1;
  o.ShowTProg = 1;
  return o;
}

class MPInfoBlockTest : public ::testing::Test {
 protected:
  // The options are global state, so they are reset after each test; otherwise a Halvard run would
  // change what later tests see.
  ~MPInfoBlockTest() override { SystemIniSetting = __SYSTEM_INI{}; }
  Block Apply(const _TestProcedureStruct& config, const __SYSTEM_INI& options) {
    SystemIniSetting = options;
    // Each call starts from a fresh pattern, so results of two calls in one test do not add up.
    Block block = PatternBlock();
    ApplyConfigToLightSwitchBlock(config, block);
    return block;
  }
  // The offsets whose byte differs from the pattern.
  static std::vector<size_t> Changed(const Block& block) {
    // Compares values, not writes: a byte that is written with its own pattern value does not
    // count as changed.
    const Block pattern = PatternBlock();
    std::vector<size_t> changed;
    for (size_t i = 0; i < block.size(); ++i) {
      if (block[i] != pattern[i]) changed.push_back(i);
    }
    return changed;
  }
};

TEST_F(MPInfoBlockTest, SampleConfigurationFieldByField) {
  const Block b = Apply(SampleConfig(), AllShown());
  const Block p = PatternBlock();
  // Reads a single bit, for bytes in which the mapping shares space with bits it must leave alone.
  const auto bit = [&](size_t at, int n) { return (b[at] >> n) & 1; };
  // General and PCIe.
  EXPECT_EQ(bit(0x182, 0), 1);
  EXPECT_EQ(platform::LoadLe16(b, 0x1D0), 0x1234);
  EXPECT_EQ(platform::LoadLe16(b, 0x200), 0x1A2B);
  EXPECT_EQ(b[0x200], 0x2B);
  EXPECT_EQ(platform::LoadLe16(b, 0x202), 0x5813);
  // The speed and lane settings are list indices: index 2 becomes 3 in the low four bits, and lane
  // index 2 becomes 4 in bits 4 to 6. Bit 7 belongs to neither and keeps the pattern.
  EXPECT_EQ(b[0x214] & 0x0F, 3) << "Gen 3";
  EXPECT_EQ((b[0x214] >> 4) & 0x07, 4) << "X4";
  EXPECT_EQ(b[0x214] & 0x80, p[0x214] & 0x80);
  EXPECT_EQ((b[0x215] >> 2) & 3, 3);
  EXPECT_EQ(b[0x215] & 0xF3, p[0x215] & 0xF3);
  EXPECT_EQ(bit(0x216, 2), 1);
  EXPECT_EQ(bit(0x220, 2), 1);
  EXPECT_EQ(bit(0x220, 3), 0);
  EXPECT_EQ(platform::LoadLe16(b, 0x230), 0xC0DE) << "lower-case digits";
  EXPECT_EQ(platform::LoadLe16(b, 0x232), 0x0042);
  // NVMe identity.
  EXPECT_EQ(b[0x247], 4) << "NPSS 5 gives 4";
  EXPECT_EQ(bit(0x248, 0), 1);
  EXPECT_EQ(platform::LoadLe16(b, 0x26A), 0xE7B5);
  EXPECT_EQ(platform::LoadLe16(b, 0x26C), 0x9ABC);
  // IEEE and EUI64 are stored last pair first, so "0A1B2C" is expected as 2C 1B 0A.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x28D, b.begin() + 0x290), (std::vector<uint8_t>{0x2C, 0x1B, 0x0A}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x2A0, b.begin() + 0x2A8),
            (std::vector<uint8_t>{0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00}));
  EXPECT_EQ(bit(0x2B6, 0), 1);
  EXPECT_EQ(b[0x2B7] & 7, 0b110);
  // Security: eDrive sets bits 0 and 1, the ATA pass-through bit 4 after it.
  EXPECT_EQ(b[0x300], (p[0x300] & ~0x17) | 0x03 | 0x10);
  EXPECT_EQ(b[0x304], 1);
  EXPECT_EQ(bit(0x301, 0), 1);
  EXPECT_EQ(bit(0x305, 0), 1);
  // Power and thermal.
  EXPECT_EQ(bit(0x390, 0), 1);
  EXPECT_EQ(bit(0x390, 3), 1);
  EXPECT_EQ(b[0x393], 50);
  EXPECT_EQ(b[0x395], 70);
  EXPECT_EQ(b[0x397], 80);
  EXPECT_EQ(platform::LoadLe16(b, 0x3A0), 25);
  EXPECT_EQ(platform::LoadLe16(b, 0x3A2), 400);
  EXPECT_EQ(platform::LoadLe16(b, 0x3A4), 33);
  EXPECT_EQ(b[0x3CC], 3);
  EXPECT_EQ(b[0x3CD], 75);
  EXPECT_EQ(b[0x3F0] & 0x0C, 0x0C);
  // VDT and platform.
  EXPECT_EQ(b[0x500] & 0x0C, 0x04);
  EXPECT_EQ(b[0x501], 4);
  EXPECT_EQ(b[0x502], 5);
  EXPECT_EQ(b[0x504], p[0x504]) << "VDT12 off";
  EXPECT_EQ(bit(0x59D, 0), 1);
  EXPECT_EQ(b[0x59C], p[0x59C]) << "Halvard only";
  EXPECT_EQ(b[0x5A0], p[0x5A0]);
  // RDT.
  EXPECT_EQ(b[0xE00], 10);
  // Only bits 3 and 4 keep the pattern. Bits 0, 2, 5 and 7 must be set and bits 1 and 6 cleared,
  // so a zero setting has to be written as well.
  EXPECT_EQ(b[0xE01], (p[0xE01] & 0x18) | 0x01 | 0x04 | 0x20 | 0x80);
  EXPECT_EQ(b[0xE14], 7);
  EXPECT_EQ(b[0xE15], 90) << "throttle not disabled";
  EXPECT_EQ(b[0xE04], 2);
  EXPECT_EQ(b[0xE05], 0xFF);
  EXPECT_EQ(b[0xE06], 1);
  EXPECT_EQ(b[0xE07], 85);
  EXPECT_EQ(platform::LoadLe16(b, 0xE08), 0x0102);
  EXPECT_EQ(platform::LoadLe16(b, 0xE0A), 0x0304);
  EXPECT_EQ(platform::LoadLe16(b, 0xE0C), 0x0506);
  EXPECT_EQ(platform::LoadLe16(b, 0xE0E), 0x0708);
  EXPECT_EQ(b[0xE11], 1);
  EXPECT_EQ(platform::LoadLe16(b, 0xE12), 300);
  EXPECT_EQ(b[0xE20], 20);
  EXPECT_EQ(b[0xE21], 1);
  EXPECT_EQ(platform::LoadLe16(b, 0xE26), 0x1111);
  EXPECT_EQ(platform::LoadLe16(b, 0xE28), 0x2222);
  EXPECT_EQ(b[0xE40] & 3, 1);
  EXPECT_EQ(platform::LoadLe16(b, 0xE44), 0x0333);
  EXPECT_EQ(platform::LoadLe16(b, 0xE46), 0x0444);
  // Nothing of the MP info area, and nothing outside the named sections.
  for (size_t at : Changed(b)) {
    EXPECT_LT(at, 0x1000u);
    EXPECT_TRUE((at >= 0x180 && at < 0x5A6) || (at >= 0xE00 && at < 0xE48)) << std::hex << at;
  }
}

TEST_F(MPInfoBlockTest, GroupsRunOnlyWithTheirSwitches) {
  _TestProcedureStruct config = SampleConfig();
  config.ModifyISPCID = 0;
  config.ProgramRDT = 0;
  // ModifyVDT is still 1 here, so the VDT fields too depend on ModifyISPCID.
  EXPECT_TRUE(Changed(Apply(config, AllShown())).empty());

  config.ProgramRDT = 1;
  // ProgramRDT works without ModifyISPCID, but then reaches its own section only.
  for (size_t at : Changed(Apply(config, AllShown()))) EXPECT_TRUE(at >= 0xE00 && at < 0xE48) << std::hex << at;

  config = SampleConfig();
  config.ModifyVDT = 0;
  const Block noVdt = Apply(config, AllShown());
  for (size_t at = 0x500; at <= 0x504; ++at) EXPECT_EQ(noVdt[at], PatternBlock()[at]) << at;

  // Without the show-switches their fields stay.
  const Block hidden = Apply(SampleConfig(), __SYSTEM_INI{});
  const Block p = PatternBlock();
  for (size_t at : {0x1D0, 0x1D1, 0x248, 0x301, 0x304, 0x3CC, 0x3CD, 0x3F0, 0x59D, 0xE14, 0xE15, 0xE21, 0xE26, 0xE40, 0xE44}) {
    EXPECT_EQ(hidden[at], p[at]) << std::hex << at;
  }
  // Unlike the fields above, this one is not left alone: the hidden count is written as 0, where
  // the pattern would read differently.
  EXPECT_EQ(platform::LoadLe16(hidden, 0xE12), 0) << "TestBlockCnt only with ShowRDTDebugSetting";
}

TEST_F(MPInfoBlockTest, HalvardModeMovesTheTemperaturesAndSetsThePlatformOptions) {
  _TestProcedureStruct config = SampleConfig();
  config.WatchDog = 1;
  config.CacheRead = 1;
  config.ReadScrub = 1;
  // Also an offset from 50, so 55 is expected as 105 at 0x5A5.
  config.AsicShutdown = 55;
  __SYSTEM_INI options = AllShown();
  options.Halvard = 1;
  const Block b = Apply(config, options);
  const Block p = PatternBlock();
  EXPECT_EQ(b[0x393], p[0x393]);
  EXPECT_EQ(b[0x5A0], 50);
  EXPECT_EQ(b[0x5A2], 70);
  EXPECT_EQ(b[0x5A3], 80);
  EXPECT_EQ(b[0x5A5], 105);
  EXPECT_EQ(b[0x59C], 1);
  // The pattern has 0101 in these four bits, so the expected 1010 shows that each of them was
  // written.
  EXPECT_EQ(b[0x59E] & 0x0F, 0b1010);
  EXPECT_EQ(b[0x3CD], p[0x3CD]) << "no SMART temperature in the Halvard mode";

  // Halvard stays on. Brevik only moves the temperatures back to 0x393 and its neighbours, while
  // the platform options are still written.
  options.Brevik = 1;
  const Block brevik = Apply(config, options);
  EXPECT_EQ(brevik[0x393], 50) << "Brevik keeps the standard places";
  EXPECT_EQ(brevik[0x5A0], p[0x5A0]);
  EXPECT_EQ(brevik[0x59C], 1);
}

TEST_F(MPInfoBlockTest, SecurityKindsAndTableIndices) {
  struct Case {
    int32_t security;
    uint8_t kind;  // bits 0, 1, 2 and 4 of 0x300
    int enable;    // -1: unchanged
  } cases[] = {{0, 0, -1}, {1, 0x01, 1}, {2, 0x03, 1}, {3, 0x05, 0}, {7, 0x00, -1}};
  for (const Case& c : cases) {
    _TestProcedureStruct config = SampleConfig();
    config.Security = c.security;
    __SYSTEM_INI options = AllShown();
    // Keeps the pass-through out of bit 4, so the byte shows the security kind alone.
    options.ShowATAPassThrough = 0;
    const Block b = Apply(config, options);
    const Block p = PatternBlock();
    if (c.security == 0) {
      EXPECT_EQ(b[0x300], 0);
    } else {
      // A kind outside the known ones, such as 7, still clears the four bits but leaves 0x304
      // alone; kind 3 writes a 0 there.
      EXPECT_EQ(b[0x300], (p[0x300] & ~0x17) | c.kind) << c.security;
    }
    EXPECT_EQ(b[0x304], c.enable < 0 ? p[0x304] : c.enable) << c.security;
  }
  _TestProcedureStruct config = SampleConfig();
  config.Security = 0;
  // The order inside the mapping matters: clearing 0x300 after the pass-through bit was set would
  // give 0 instead of 0x10.
  EXPECT_EQ(Apply(config, AllShown())[0x300], 0x10) << "ATA pass-through set again after clearing";

  // Values 0 to 4 are stored as they are. With 5 also giving 4, the largest stored value is 4.
  for (int32_t npss = 0; npss <= 4; ++npss) {
    config.NPSS = npss;
    EXPECT_EQ(Apply(config, AllShown())[0x247], npss);
  }
  // 6, 13 and -1 lie outside their ranges; the mapping must skip such fields rather than clamp
  // them or read past a table.
  config.NPSS = 6;
  config.PS0SysClock = 13;
  config.PS0LDPCClock = -1;
  const Block outside = Apply(config, AllShown());
  EXPECT_EQ(outside[0x247], PatternBlock()[0x247]);
  EXPECT_EQ(platform::LoadLe16(outside, 0x3A0), platform::LoadLe16(PatternBlock(), 0x3A0));
  EXPECT_EQ(platform::LoadLe16(outside, 0x3A2), platform::LoadLe16(PatternBlock(), 0x3A2));
}

TEST_F(MPInfoBlockTest, ConfigurationNumbersAndOffsetsAreCheckedBeforeAnyBlock) {
  std::string refusal;
  __SYSTEM_INI options = AllShown();
  _TestProcedureStruct config = SampleConfig();
  EXPECT_TRUE(CheckConfigurationForMPInfo(config, options, refusal));

  platform::CopyToField(config.SmartTemperatureValue, "7x");
  EXPECT_FALSE(CheckConfigurationForMPInfo(config, options, refusal));
  EXPECT_EQ(refusal, "The configuration's [CID] SmartTemperatureValue \"7x\" is not a number");
  // The mapping reads the global while the check above got its options as an argument, so both
  // need the same ones for the exception to match the refusal.
  SystemIniSetting = options;
  Block block = PatternBlock();
  EXPECT_THROW(ApplyConfigToLightSwitchBlock(config, block), platform::ConvertError);
  options.ShowSmartTemperature = 0;
  EXPECT_TRUE(CheckConfigurationForMPInfo(config, options, refusal)) << "a value the block does not take";

  platform::CopyToField(config.TestBlockCnt, "");
  EXPECT_FALSE(CheckConfigurationForMPInfo(config, options, refusal));
  EXPECT_EQ(refusal, "The configuration's [RDT] TestBlockCnt \"\" is not a number");
  // The bad count stays in place; with the RDT group off it is no longer looked at.
  config.ProgramRDT = 0;
  EXPECT_TRUE(CheckConfigurationForMPInfo(config, options, refusal));

  // Authentication offsets: the loaded default of 32 zeros, and one repeat.
  options.FWAuthentication = 1;
  // Equal offsets are refused, and 32 zeros are the extreme case.
  std::memset(config.FWAuthenticationOffset, 0, 32);
  EXPECT_FALSE(CheckConfigurationForMPInfo(config, options, refusal));
  EXPECT_NE(refusal.find("[FWAuth]"), std::string::npos);
  // Gives 32 different values from 255 down to 162, which also shows that ascending order is not
  // required.
  for (uint8_t i = 0; i < 32; ++i) config.FWAuthenticationOffset[i] = static_cast<uint8_t>(255 - 3 * i);
  EXPECT_TRUE(CheckConfigurationForMPInfo(config, options, refusal));
  // One pair of equal offsets, here 255 in the first and last place, is enough for a refusal.
  config.FWAuthenticationOffset[31] = config.FWAuthenticationOffset[0];
  EXPECT_FALSE(CheckConfigurationForMPInfo(config, options, refusal));
  // The repeat is still there, but offsets count only while the configuration turns authentication
  // on.
  config.EnableFWAuth = 0;
  EXPECT_TRUE(CheckConfigurationForMPInfo(config, options, refusal));
}

TEST_F(MPInfoBlockTest, RevisionAndHexIds) {
  std::array<uint8_t, kFirmwareNameSize> name{};
  std::memcpy(name.data(), "REV0042_NAMETEXT", 16);
  // Returns the eight revision bytes as text: the start of the firmware name when the page text is
  // blank, otherwise the configured text.
  const auto revision = [&](std::string_view page, std::string_view configured) {
    std::array<uint8_t, 8> r{};
    FirmwareRevision(name, page, configured, r);
    return std::string(r.begin(), r.end());
  };
  EXPECT_EQ(revision("", "CONFIG01"), "REV0042_");
  EXPECT_EQ(revision(" \t ", "CONFIG01"), "REV0042_") << "blanks only";
  EXPECT_EQ(revision("x", "CONFIG01"), "CONFIG01");
  EXPECT_EQ(revision("AB", "AB"), "AB      ");
  // The explicit length 3 carries the zero byte into the view, where a plain literal would end at
  // "A". Zero bytes become blanks, and short texts are padded with blanks to eight.
  EXPECT_EQ(revision("x", std::string_view("A\0B", 3)), "A B     ");

  std::array<uint8_t, 3> ieee{};
  StoreHexIdReversed(ieee, "0A1B2C", 3);
  EXPECT_EQ(ieee, (std::array<uint8_t, 3>{0x2C, 0x1B, 0x0A}));
  // The buffer still holds the previous id, so the two zeros must really be written. The first
  // pair goes to the last byte whatever the text length.
  StoreHexIdReversed(ieee, "0A", 3);
  EXPECT_EQ(ieee, (std::array<uint8_t, 3>{0x00, 0x00, 0x0A})) << "pairs past the text give 0";
}

}  // namespace
