/*
 * Loads the station options from System.ini into one global record, picks the firmware folder,
 * measures the ISP images in it and writes single keys back. Reading is driven by two tables that
 * pair each key with a pointer to its record member, and ReadKey interprets the entries. Order
 * matters: the customer keys decide the folder, the image sizes there decide the firmware variant,
 * and the variant feeds defaults and gates in the option table. The writers change the file alone,
 * so the record in memory keeps its earlier values.
 */
#include "config/SystemIni.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "device/CommonServices.h"
#include "device/FileHelpers.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "platform/IniFile.h"

__SYSTEM_INI SystemIniSetting;
std::string FirmwareFolder;
// These lengths belong to the images in FirmwareFolder, so they have to be measured again whenever
// the folder changes.
int32_t IspImageSize = 0;
int32_t IspCore1Size = 0;
int32_t RdtIspCore0Size = 0;
int32_t RdtIspCore1Size = 0;
uint8_t DoNotPowerOff = 0;

namespace {

using Options = __SYSTEM_INI;

constexpr int32_t kLargeCore1IspSize = 0x20000;  // a core-1 image above this is "large"
constexpr int32_t kFw2CoreImageSize = 0xA0000;   // a B17 core-0 image above this is variant 2
constexpr int32_t kFw2RdtResultSize = 3424;
constexpr int32_t kMinFormatPowerOnDelay = 8000;

// Flag and Integer share int32_t fields and differ in that a Flag is reduced to 0 or 1. Text
// fields are recognised by the pointer type in OptionKey::field, not by this value.
enum class Kind { Flag, Integer, Text };

// A default that depends on the firmware variant, which is known before these keys are read.
using DefaultRule = int32_t (*)(const Options&);

int32_t Fw2(const Options& s) { return s.Fw2Firmware ? 1 : 0; }
// Gives 1 when the image size reveals variant 2, but 0 when ChannelFW2 is set.
int32_t Fw2WithoutChannelFw2(const Options& s) { return s.Fw2Firmware && !s.ChannelFW2 ? 1 : 0; }
int32_t Fw2RdtResultSize(const Options& s) { return s.Fw2Firmware ? kFw2RdtResultSize : 0; }

// One table row: where the key stands, which record member receives it and which rules apply to
// the value. The modifier methods return a changed copy, so a row can be extended inside the
// table's initializer while the macros supply its common part.
struct OptionKey {
  std::string_view section;
  std::string_view name;
  // The alternative held here selects how ReadKey stores the value. The length 520 is part of the
  // type, so it has to change together with the array in the record.
  std::variant<int32_t Options::*, std::string Options::*, char (Options::*)[520]> field;
  Kind kind;
  int32_t defaultValue = 0;
  // When set, it replaces defaultValue; it sees the record as filled so far, so the members it
  // uses must be set earlier.
  DefaultRule defaultRule = nullptr;
  // Means "read only when this option is set"; it does not mark a key as write-protected.
  int32_t Options::*readOnlyWhen = nullptr;  // an option that must be set for the key to be read; else 0
  // Applied after the read, so it raises a default as well as a stored value.
  std::optional<int32_t> minimum{};

  OptionKey DefaultBy(DefaultRule rule) const {
    OptionKey key = *this;
    key.defaultRule = rule;
    return key;
  }
  OptionKey ReadOnlyWhen(int32_t Options::*option) const {
    OptionKey key = *this;
    key.readOnlyWhen = option;
    return key;
  }
  OptionKey AtLeast(int32_t value) const {
    OptionKey key = *this;
    key.minimum = value;
    return key;
  }
};

// The key text is made from the member's name by #name, so renaming a record member also changes
// the key looked up in System.ini.
#define FLAG(section, name, def) OptionKey{section, #name, &Options::name, Kind::Flag, def}
#define NUMBER(section, name, def) OptionKey{section, #name, &Options::name, Kind::Integer, def}
#define TEXT(section, name) OptionKey{section, #name, &Options::name, Kind::Text}

constexpr auto kOption = kSystemIniOption;
constexpr auto kInitial = kSystemIniInitial;
constexpr auto kRs232 = kSystemIniRs232;
constexpr auto kTcpIp = kSystemIniTcpIp;
constexpr auto kFunction = kSystemIniFunction;

// The sections INITIAL, RS232, TCP/IP and FUNCTION, in read order.
const OptionKey kStationKeys[] = {
    TEXT(kInitial, IniName),
    FLAG(kInitial, IsLoadConfigFrom, 0),
    TEXT(kInitial, LoadConfigName),
    TEXT(kInitial, ConfigFromPath),
    NUMBER(kRs232, ComportIndex, 0),
    FLAG(kRs232, EnableUART, 0),
    NUMBER(kRs232, RS232Parity, 2),
    NUMBER(kTcpIp, IPHigh, 127),
    NUMBER(kTcpIp, IPMid1, 0),
    NUMBER(kTcpIp, IPMid2, 0),
    NUMBER(kTcpIp, IPLow, 1),
    NUMBER(kTcpIp, Port, 20000),
    FLAG(kFunction, ENABLENEWPSD, 0),
    TEXT(kFunction, NEWPASSWORDSTR),
    FLAG(kFunction, ShowTesterDebug, 0),
    FLAG(kFunction, ShowOneSlotTesterDebug, 0),
    FLAG(kFunction, SetPMIC, 0),
    FLAG(kFunction, ENABLEBARCODE, 0),
    FLAG(kFunction, SaveSHA256, 0),
    FLAG(kFunction, ENABLECLEARSMARTFEATURE, 0),
    FLAG(kFunction, UseInboxDriver, 0),
    FLAG(kFunction, EnableDebugLog, 1),
    FLAG(kFunction, ENABLENETCONNECT, 0),
    FLAG(kFunction, AUTOCONNECTNET, 0),
    FLAG(kFunction, DoEraseSysBlock, 0),
    FLAG(kFunction, OnlyCheckB1xSameGrade, 0),
    FLAG(kFunction, UseBetaDataBase, 0),
    FLAG(kFunction, BetaPackage, 0),
    FLAG(kFunction, UnLockReadOnly, 0),
    FLAG(kFunction, EnableRestoreInfo, 0),
    FLAG(kFunction, CheckMPInfoAndInfoBlockData, 0),
};

// The OPTION keys other than the four customer keys, in record order; ShowCheckTProg comes
// before the two keys it gates.
const OptionKey kOptionKeys[] = {
    FLAG(kOption, SN16, 0),
    FLAG(kOption, SaveLogFile, 1),
    FLAG(kOption, ShowDoNotPowerOff, 0),
    FLAG(kOption, ShowRDTDebugSetting, 0),
    FLAG(kOption, UseLightSwitchPage, 0),
    FLAG(kOption, ShowRepeatMP, 0),
    FLAG(kOption, ShowDisableTranAdj, 0),
    FLAG(kOption, DoNotEraseBad, 0),
    FLAG(kOption, ShowMoreIDEMA, 0),
    FLAG(kOption, ShowCHCEMap, 0),
    FLAG(kOption, ShowMostUsedCID, 1),
    FLAG(kOption, DoNotCheckFlashConfiguration, 1),
    FLAG(kOption, FWAuthentication, 0),
    NUMBER(kOption, PowerOnTimeOut, 0),
    NUMBER(kOption, ReadRDTThenPowerOff, 1),
    FLAG(kOption, ShowTestTester, 0),
    NUMBER(kOption, RDTTurnOnStop, 1),
    FLAG(kOption, DoClearSmart, 0),
    FLAG(kOption, SaveProductionModeBin, 0),
    NUMBER(kOption, ForceCutOffTimeOut, 0),
    FLAG(kOption, EnCheckProgTime, 0),
    FLAG(kOption, AlwaysSimplePowerOn, 0),
    FLAG(kOption, EnShallowEraseChk, 0),
    FLAG(kOption, ShowScanBadCount, 0),
    FLAG(kOption, EnModifyNPSS, 0),
    FLAG(kOption, ShowUseInboxDriver, 0),
    FLAG(kOption, ShowCheckPCIeLane, 0),
    FLAG(kOption, FixedMPTitle, 0),
    FLAG(kOption, ShowDownloadSPI, 0),
    FLAG(kOption, Show4KChunk, 0),
    FLAG(kOption, ShowSpareRatio, 0),
    NUMBER(kOption, RDTResultSize, 0).DefaultBy(Fw2RdtResultSize),
    FLAG(kOption, ShowDisableHMB, 0).DefaultBy(Fw2),
    FLAG(kOption, ShowMultiNameSpace, 0).DefaultBy(Fw2WithoutChannelFw2),
    FLAG(kOption, ShowModifyISPCID, 0).DefaultBy(Fw2),
    FLAG(kOption, ShowEraseSystemBlock, 0),
    FLAG(kOption, CheckB1xMix, 0),
    FLAG(kOption, ShowOnlyCheckB1xMix, 0),
    FLAG(kOption, AutoBarCode, 0),
    FLAG(kOption, ShowWholeCardSLC, 0),
    FLAG(kOption, ENABLECLEARSMARTTOOL, 0),
    FLAG(kOption, ShowModifyVDT, 0),
    FLAG(kOption, ShowPreCR, 0),
    FLAG(kOption, LoadA2, 1),
    FLAG(kOption, ShowSLCModeSize, 0),
    FLAG(kOption, UseLightSwitch5813Bin, 0),
    FLAG(kOption, ShowDisableODT, 0),
    NUMBER(kOption, BridgePowerOnDelay, 0),
    NUMBER(kOption, FormatPowerOnDelay, 0).AtLeast(kMinFormatPowerOnDelay),
    FLAG(kOption, RepeatMPFailStop, 0),
    FLAG(kOption, ShowRWODTAlwaysOn, 0),
    FLAG(kOption, USBRDTResultDoNotPowerOff, 1),
    FLAG(kOption, BypassB16SpecialID, 0),
    FLAG(kOption, ShowSupportRPMB, 0),
    FLAG(kOption, ShowEnableAPSTA, 0),
    FLAG(kOption, ShowATAPassThrough, 0),
    FLAG(kOption, ShowIrstPassthrough, 0),
    FLAG(kOption, ShowEnableWriteProtect, 0).DefaultBy(Fw2),
    FLAG(kOption, ShowEnableBdgScan, 0).DefaultBy(Fw2),
    FLAG(kOption, ShowBadBlockByPlane, 0),
    FLAG(kOption, ShowFixModeEraseCntTH, 0),
    FLAG(kOption, ShowBypassExtPwrDn, 0),
    FLAG(kOption, ShowEfuseSecurity, 0),
    FLAG(kOption, FixPortEnable, 0),
    FLAG(kOption, FormatEnable, 0),
    FLAG(kOption, ManualMagTable, 0),
    FLAG(kOption, ShowCheckTProg, 0),
    FLAG(kOption, ShowSlcTProgSorting, 0).ReadOnlyWhen(&Options::ShowCheckTProg),
    FLAG(kOption, ShowTlcTProgSorting, 0).ReadOnlyWhen(&Options::ShowCheckTProg),
    FLAG(kOption, ShowSlcNsPercentage, 0).ReadOnlyWhen(&Options::Fw2Firmware),
    FLAG(kOption, EnablePPID, 0),
    FLAG(kOption, ShowGUID, 0),
    NUMBER(kOption, StatusBinSize, -1),
    FLAG(kOption, EnProductionMode, 0),
    FLAG(kOption, ForceShowPowerOnOff, 0),
    FLAG(kOption, ShowSmartTemperature, 0),
    FLAG(kOption, ShowChangeDeviceDialog, 0),
    FLAG(kOption, ShowOneButtonShowRDTResult, 0),
    FLAG(kOption, WendmarkMPMode, 0),
    FLAG(kOption, ShowRXBIST, 0),
    FLAG(kOption, ShowFFU, 0),
    FLAG(kOption, ShowSecurity, 0),
    FLAG(kOption, ShowSupportPSID, 0),
    FLAG(kOption, EnableLoadPSID, 0),
    FLAG(kOption, KMBMPMode, 0),
    FLAG(kOption, ShowTProg, 0),
    FLAG(kOption, BarcodeSNRightJustify, 0),
    FLAG(kOption, SaveSNIni, 0),
    FLAG(kOption, ShowRDTDisableThermalThrottle, 0),
    FLAG(kOption, FlashChipODTOff, 0),
    FLAG(kOption, ShowRdtTestMode, 0),
    FLAG(kOption, ShowRdtRetryEnable, 0),
    FLAG(kOption, ShowRdtNandDelayMin, 0),
};
// With Halvard, Halvard2, Brevik and ChannelFW2, read while the firmware folder is chosen.
static_assert(std::size(kOptionKeys) + 4 == 97);

#undef FLAG
#undef NUMBER
#undef TEXT

void ReadKey(const platform::IniFile& ini, const OptionKey& key, Options& s) {
  if (auto* number = std::get_if<int32_t Options::*>(&key.field)) {
    // Tests the record and not the file, so the gating member must be filled before this row is
    // reached; a gate placed later in the table would still be 0.
    if (key.readOnlyWhen && !(s.*key.readOnlyWhen)) {
      // A closed gate overrides the file: with ShowCheckTProg=0 and ShowSlcTProgSorting=1 the
      // second option still becomes 0.
      s.**number = 0;
      return;
    }
    // The default counts when the key gives no value: with Fw2Firmware at 1 and no RDTResultSize
    // key, the rule yields 3424.
    int32_t value = ini.ReadInteger(key.section, key.name, key.defaultRule ? key.defaultRule(s) : key.defaultValue);
    // Reduces other non-zero numbers to 1, so a flag stored as 5 is held as 1.
    if (key.kind == Kind::Flag) value = value != 0 ? 1 : 0;
    // For FormatPowerOnDelay, 3000 becomes 8000, 12000 stays, and a missing key with its default 0
    // also ends at 8000.
    if (key.minimum) value = std::max(value, *key.minimum);
    // The expression parses as s.*(*number): number points to the member pointer inside the
    // variant, and that pointer selects the field.
    s.**number = value;
  } else if (auto* text = std::get_if<std::string Options::*>(&key.field)) {
    s.**text = ini.ReadString(key.section, key.name, "");
  } else {
    // The character array is the one alternative left, so std::get cannot throw here.
    platform::CopyToField(s.*std::get<char (Options::*)[520]>(key.field), ini.ReadString(key.section, key.name, ""));
  }
}

bool ReadOptionFlag(const platform::IniFile& ini, std::string_view name) {
  return ini.ReadInteger(kOption, name, 0) != 0;
}

// The order of the list is the order of preference, and the first folder that exists wins. An
// empty result tells the caller that none does.
std::string FirstExistingFolder(std::initializer_list<const char*> relatives) {
  for (const char* relative : relatives) {
    std::string folder = AppDir + relative;
    if (platform::DirectoryExists(folder)) return folder;
  }
  return {};
}

// The customer mode picks the firmware folder; without one the first family folder present
// is taken, and without those the variant-2 families.
void ChooseFirmwareFolder(const platform::IniFile& ini, Options& s) {
  s.Brevik = ReadOptionFlag(ini, "Brevik");
  // Brevik outranks the other customer keys: they are not read on this path, and Halvard2 and
  // ChannelFW2 keep the 0 from the reset.
  if (s.Brevik) {
    // Set without reading its own key, so that code testing Halvard also covers Brevik.
    s.Halvard = 1;
    FirmwareFolder = AppDir + "Firmware/TSB/BiCS4/";
    return;
  }
  s.Halvard2 = ReadOptionFlag(ini, "Halvard2");
  // Halvard2 implies Halvard, whose own key is then not looked at.
  s.Halvard = s.Halvard2 ? 1 : ReadOptionFlag(ini, "Halvard");
  if (s.Halvard) {
    // A customer folder is taken without checking that it exists; if it is missing, its images
    // measure 0.
    FirmwareFolder = AppDir + "Firmware/RX/BiCS3/";
    return;
  }
  FirmwareFolder = FirstExistingFolder({"Firmware/RX/BiCS3/", "Firmware/TSB/BiCS3/", "Firmware/SamsungV4/"});
  if (!FirmwareFolder.empty()) return;
  // Read just on this path: when a customer mode or one of the folders above has decided, the key
  // has no effect and the field stays 0.
  s.ChannelFW2 = ReadOptionFlag(ini, "ChannelFW2");
  FirmwareFolder = FirstExistingFolder({"Firmware/B17/", "Firmware/B16/"});
  // The last resort is not tested for existence, so FirmwareFolder is not empty after this
  // function.
  if (FirmwareFolder.empty()) FirmwareFolder = AppDir + "Firmware/B27A/";
}

// The image's byte length from its folder entry (the file is not opened); 0 when there is no
// such file.
int32_t ImageSize(const char* name) {
  // Clamping ahead of the cast keeps a length above INT32_MAX from wrapping and turns a negative
  // result into 0. The name is appended directly because FirmwareFolder ends in "/".
  return static_cast<int32_t>(std::clamp<int64_t>(platform::FileSize(FirmwareFolder + name), 0, INT32_MAX));
}

// Needs FirmwareFolder and ChannelFW2 to be settled. The two RDT sizes are only recorded here; the
// layout flags follow from the normal images.
void MeasureIspImages(Options& s) {
  RdtIspCore0Size = ImageSize("ISP5813RN_RDT_core0.bin");
  RdtIspCore1Size = ImageSize("ISP5813RN_RDT_core1.bin");
  IspCore1Size = ImageSize("ISP5813RN_core1.bin");
  IspImageSize = ImageSize("ISP5813RN_core0.bin");
  const IspImageLayout layout = IspImageLayoutOf(FirmwareFolder, IspImageSize, IspCore1Size, s.ChannelFW2 != 0);
  s.LargeCore1Isp = layout.LargeCore1Isp ? 1 : 0;
  s.Fw2Firmware = layout.Fw2Firmware ? 1 : 0;
  s.Fw2LargeCore1 = layout.Fw2LargeCore1 ? 1 : 0;
}

// Holds the existence check that the single-key writers share, because opening and writing an
// absent file would create it. The file is opened anew for each call.
template <typename Write>
void WriteWhenPresent(Write write) {
  const std::string path = SystemIniPath();
  if (!platform::FileExists(path)) return;
  platform::IniFile ini(path);
  write(ini);
}

}  // namespace

std::string SystemIniPath() { return GetExeFolder() + "System.ini"; }

// Decides from its arguments alone, so it can judge a folder other than the one in FirmwareFolder.
// Both size limits are exclusive: a core-1 image of exactly 131072 bytes is not large.
IspImageLayout IspImageLayoutOf(std::string_view folder, int64_t core0Size, int64_t core1Size, bool channelFw2) {
  IspImageLayout layout;
  layout.LargeCore1Isp = core1Size > kLargeCore1IspSize;
  // Size counts only together with "B17" in the folder text. With such a folder, core 0 at 700000
  // bytes (limit 655360), core 1 at 140000 and channelFw2 off, all three flags are true.
  const bool fw2BySize = folder.find("B17") != std::string_view::npos && core0Size > kFw2CoreImageSize;
  layout.Fw2Firmware = channelFw2 || fw2BySize;
  // With channelFw2 on, the same sizes leave this flag false while the other two stay true.
  layout.Fw2LargeCore1 = !channelFw2 && fw2BySize && layout.LargeCore1Isp;
  return layout;
}

IspImageLayout IspImageLayoutOf(const __SYSTEM_INI& options) {
  // The values fill the struct by position, so they must follow the member order of
  // IspImageLayout.
  return {options.LargeCore1Isp != 0, options.Fw2Firmware != 0, options.Fw2LargeCore1 != 0};
}

std::string IspImageLayoutText(const IspImageLayout& layout) {
  return platform::Format("LargeCore1Isp=%d, Fw2Firmware=%d, Fw2LargeCore1=%d", layout.LargeCore1Isp ? 1 : 0,
                          layout.Fw2Firmware ? 1 : 0, layout.Fw2LargeCore1 ? 1 : 0);
}

// Starts from an empty record and then works in dependent steps: folder, image sizes, variant
// flags, table keys. Calling it again discards option values changed in memory since the last
// read.
bool ReadSystemIni() {
  // Also clears RomCodeTagBound, which no key restores, so whatever sets that member has to run
  // after this.
  SystemIniSetting = __SYSTEM_INI{};
  FirmwareFolder.clear();
  IspImageSize = IspCore1Size = RdtIspCore0Size = RdtIspCore1Size = 0;
  const std::string path = SystemIniPath();
  // Leaves after the reset, so a false result does not keep values from an earlier read.
  if (!platform::FileExists(path)) return false;
  const platform::IniFile ini(path);
  const platform::IniFile::BatchedReads reads(ini);
  // Comes first because the next step measures images in the folder chosen here and uses
  // ChannelFW2.
  ChooseFirmwareFolder(ini, SystemIniSetting);
  // Has to run ahead of the tables: defaults such as that of ShowDisableHMB and the gate of
  // ShowSlcNsPercentage depend on Fw2Firmware.
  MeasureIspImages(SystemIniSetting);
  for (const OptionKey& key : kStationKeys) ReadKey(ini, key, SystemIniSetting);
  for (const OptionKey& key : kOptionKeys) ReadKey(ini, key, SystemIniSetting);
  return true;
}

void WriteSystemIniFlag(std::string_view section, std::string_view key, bool value) {
  // Capturing by reference is enough, since WriteWhenPresent runs the lambda before it returns.
  WriteWhenPresent([&](platform::IniFile& ini) { ini.WriteBool(section, key, value); });
}

void WriteSystemIniInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteWhenPresent([&](platform::IniFile& ini) { ini.WriteInteger(section, key, value); });
}

void WriteSystemIniString(std::string_view section, std::string_view key, std::string_view value) {
  WriteWhenPresent([&](platform::IniFile& ini) { ini.WriteString(section, key, value); });
}

// Bypasses WriteWhenPresent, which would skip a missing file. Once the file exists, the next
// ReadSystemIni applies the key defaults, so SaveLogFile, for one, becomes 1 where it was 0
// without a file. SystemIniSetting.IniName is not updated here.
void SaveIniNameToSystemIni(std::string_view name) {
  // Writing creates the file when it is missing.
  platform::IniFile(SystemIniPath()).WriteString(kSystemIniInitial, "IniName", StripFileExt(ExtractFileName(name)));
}
