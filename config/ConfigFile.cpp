/*
 * Moves product settings between an INI file, the fields of the test record and the disk-label
 * edit, driven by one table with a row per key or numbered family. Loading walks the rows in
 * order, so a row's rule can use fields that earlier rows filled. Saving walks the same rows under
 * separate write conditions and moves some keys. The single-key functions find a row by section
 * and name and use its conversions, but leave its read and write conditions aside. Values that the
 * loader reports as unusable are collected on the way and told together after the last key.
 */
#include "config/ConfigFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>

#include "config/CapacityRule.h"
#include "config/OptionTests.h"
#include "config/ParameterLists.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "config/UnusableValueReport.h"
#include "platform/Convert.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/IniFile.h"

namespace {

using Options = __SYSTEM_INI;
using option_tests::EitherOdtOption;
using option_tests::HalvardWithoutBrevik;
using option_tests::When;

enum class Form {
  Text,         // fixed text field, cut to its width less one
  FullText,     // fixed text field that a text of its full width fills without terminator
  Integer,      // signed number; a one-byte field keeps the low 8 bits
  Flag,         // 0 or 1; any number but 0 reads as 1
  String,       // owned string of any length
  HexByte,      // hexadecimal digits without prefix, the low 8 bits kept; never written
  FormatLabel,  // the disk-label edit of the parameter page
};

// Rules act on the way in. The writer looks at the form alone, so a number that other code puts
// into the record is written without these limits. A row holds one rule; a second WithRule
// replaces the first.
enum class Rule {
  None,
  LoopCount,    // a value whose unsigned form is above 127 becomes 1
  Clamp,        // limited to [low, high]
  AsFlag,       // written as an integer, read as a flag
  SerialIndex,  // SNLEN moved to SNINDEX when missing; SerialLength follows
  Capacity,     // CapacitySectors computed once the manual size is read
};

using OptionTest = bool (*)(const Options&);
using OptionValue = int32_t (*)(const Options&);

// The value of a key that is not read: the field keeps what it holds.
constexpr OptionValue kUnchanged = nullptr;

// One key, or one numbered family of keys, of the configuration file and its record field.
struct ConfigKey {
  // The row macros fill these members by position, so their order and the macros' argument lists
  // must change together. Members after the last argument take the defaults given here.
  std::string_view section;
  std::string_view name;  // a family's stem: <name><firstNumber> to <name><firstNumber + count - 1>
  size_t offset = 0;      // of the field (of a family's first element) in TestProcedureFields
  size_t width = 0;       // of the field, or of one element of a family
  Form form = Form::Integer;
  // An owned string cannot be filled by copying bytes to an offset, so such a row names its member
  // here and leaves offset and width 0.
  std::string _TestProcedureStruct::*string = nullptr;
  int count = 1;
  int firstNumber = 0;
  int32_t defaultValue = 0;
  std::string_view defaultText{};
  OptionValue defaultBy = nullptr;    // a default that depends on the options
  OptionTest readWhen = nullptr;      // null: always read
  // Meant for single numeric fields: Read stores it once, at offset, so in a family it would reach
  // the first element only. The conditional text rows and the conditional family use kUnchanged.
  OptionValue unreadValue = kUnchanged;  // the field's value when it is not read
  OptionTest writeWhen = nullptr;     // null: always written
  bool written = true;
  // The section is not compared, only the name. The named key must itself stay in its place,
  // because a moved key is not followed by others; if no such row exists, the moved key is not
  // saved.
  std::string_view writtenAfter{};  // written right after this key instead of in its place
  Rule rule = Rule::None;
  int32_t low = 0;
  int32_t high = 0;

  // Each of these calls returns a changed copy, so that a const row can be built in one
  // expression. Gate ties reading and writing to the same test; a later ReadWhen or WriteWhen in
  // the chain replaces its half.
  ConfigKey Gate(OptionTest test, OptionValue unread) const { return ReadWhen(test, unread).WriteWhen(test); }
  ConfigKey ReadWhen(OptionTest test, OptionValue unread = kUnchanged) const {
    ConfigKey key = *this;
    key.readWhen = test;
    key.unreadValue = unread;
    return key;
  }
  ConfigKey WriteWhen(OptionTest test) const {
    ConfigKey key = *this;
    key.writeWhen = test;
    return key;
  }
  // SaveConfigIni skips such a key, but WriteConfigKey does not look at this mark and still writes
  // it if its form allows, as with the VDT rows.
  ConfigKey NotWritten() const {
    ConfigKey key = *this;
    key.written = false;
    return key;
  }
  ConfigKey WrittenAfter(std::string_view other) const {
    ConfigKey key = *this;
    key.writtenAfter = other;
    return key;
  }
  ConfigKey DefaultBy(OptionValue value) const {
    ConfigKey key = *this;
    key.defaultBy = value;
    return key;
  }
  ConfigKey WithRule(Rule readRule, int32_t lowest = 0, int32_t highest = 0) const {
    ConfigKey key = *this;
    key.rule = readRule;
    key.low = lowest;
    key.high = highest;
    return key;
  }
};

// The option is a template argument, so each condition is a plain function without captured state
// and fits the function pointers of the table.
template <int32_t Options::*Option>
bool Unless(const Options& s) {
  return s.*Option == 0;
}
// Serves as the value of a key that is not read. PretestOption, for example, becomes 0 in
// production mode whatever the file says, and since its row has no write condition, the next save
// stores that 0.
template <int32_t V>
int32_t Value(const Options&) {
  return V;
}
bool SmartTemperatureShown(const Options& s) { return s.ShowSmartTemperature && !s.Halvard; }
// Narrower than the read test of the same key, which asks for Show4KChunk alone: in Brevik mode a
// shown value is read but not written back. With Show4KChunk off, the field takes BrevikFlag
// instead of the file's value.
bool Enable4KChunkWritten(const Options& s) { return s.Show4KChunk && !s.Brevik && !s.Fw2Firmware; }
int32_t BrevikFlag(const Options& s) { return s.Brevik ? 1 : 0; }
// The power and thermal defaults of the Halvard mode without Brevik, and of the others.
template <int32_t HalvardDefault, int32_t OtherDefault>
int32_t ModeDefault(const Options& s) {
  // Takes precedence over the 0 in the row: a missing MT1 reads as 33 in the Halvard mode without
  // Brevik and as 31 otherwise.
  return HalvardWithoutBrevik(s) ? HalvardDefault : OtherDefault;
}

// The key's name is the field's name turned into text. Renaming a record field therefore renames
// its key, and values in existing files are no longer found.
#define FIELD(name) #name, offsetof(TestProcedureFields, name), sizeof(TestProcedureFields::name)
// The width is that of one element, because reader and writer step through a family by it; the
// size of the whole array would put the second element behind the array.
#define ELEMENTS(name) #name, offsetof(TestProcedureFields, name), sizeof(TestProcedureFields::name[0])
#define TEXT(section, name, text) ConfigKey{section, FIELD(name), Form::Text, nullptr, 1, 0, 0, text}
#define FULL_TEXT(section, name, text) ConfigKey{section, FIELD(name), Form::FullText, nullptr, 1, 0, 0, text}
#define INTEGER(section, name, value) ConfigKey{section, FIELD(name), Form::Integer, nullptr, 1, 0, value}
#define FLAG(section, name, value) ConfigKey{section, FIELD(name), Form::Flag, nullptr, 1, 0, value}
#define INTEGERS(section, name, value) ConfigKey{section, ELEMENTS(name), Form::Integer, nullptr, 4, 0, value}
#define STRING(section, name) ConfigKey{section, #name, 0, 0, Form::String, &_TestProcedureStruct::name}

constexpr std::string_view kTp = "TESTPROCEDURE";
constexpr std::string_view kPsid = "PSID";
constexpr std::string_view kRdt = "RDT";
constexpr std::string_view kCid = "CID";
constexpr std::string_view kFwAuth = "FWAuth";
constexpr std::string_view kCopyCompare = "CopyCompare";

// Every key of the file, in read order; the writer goes the same way, with the moves that
// WrittenAfter names.
const ConfigKey kConfigKeys[] = {
    FLAG(kPsid, PSIDCheck, 0).NotWritten(),
    STRING(kPsid, PSIDInfo).NotWritten(),
    STRING(kPsid, MSIDInfo).NotWritten(),
    FLAG(kPsid, PSIDFromFile, 0).NotWritten(),

    TEXT(kTp, FlashPartNum, ""),
    TEXT(kTp, FailTimeOut, "0"),
    FLAG(kTp, DoPretest, 0),
    INTEGER(kTp, PretestOption, 0).ReadWhen(Unless<&Options::EnProductionMode>, Value<0>),
    FLAG(kTp, DisableTranAdj, 0),
    INTEGER(kTp, FormFactor, 0),
    INTEGER(kTp, FlashClock, 0),
    FLAG(kTp, EnableChCeMap, 0),
    INTEGERS(kTp, CHSelect, 1),
    INTEGERS(kTp, CESelect, 0),
    INTEGER(kTp, ScanBadCount, 1).WriteWhen(When<&Options::ShowScanBadCount>),
    FLAG(kTp, ManualDriving, 0),
    FLAG(kTp, AllCH, 0),
    INTEGER(kTp, FlashDriving, 0),
    INTEGER(kTp, FlashODT, 0),
    INTEGERS(kTp, ControlIODrivingCH, 0),
    INTEGERS(kTp, DataDrivingCH, 0),
    INTEGERS(kTp, ControllerODTCH, 0),
    INTEGERS(kTp, SchmittWindowCH, 0),
    FLAG(kTp, TestWritePerformance, 0).WriteWhen(When<&Options::EnCheckProgTime>),
    TEXT(kTp, MinProgSpeed, "50").WriteWhen(When<&Options::EnCheckProgTime>),
    FLAG(kTp, EnableEndToEnd, 0),
    FLAG(kTp, KeepRDTResult, 0),
    FLAG(kTp, Enable4KChunk, 0).ReadWhen(When<&Options::Show4KChunk>, BrevikFlag).WriteWhen(Enable4KChunkWritten),
    FLAG(kTp, EnableWholeCardSLC, 0).Gate(When<&Options::ShowWholeCardSLC>, Value<0>),
    FLAG(kTp, DisableODT, 0).Gate(EitherOdtOption, Value<0>).WrittenAfter("DownloadRXMPISP"),
    FLAG(kTp, ProgramISP, 0),
    FLAG(kTp, DownloadSPI, 0),
    FLAG(kTp, ProgramRDT, 0),
    FLAG(kTp, CheckRDTResult, 0).ReadWhen(Unless<&Options::EnProductionMode>, Value<0>),
    FLAG(kTp, DoQC, 0),
    FLAG(kTp, DoCopyCompare, 0),
    FLAG(kTp, CheckPCIeLane, 0).Gate(When<&Options::ShowCheckPCIeLane>, Value<0>),
    FLAG(kTp, CheckTProg, 0).Gate(When<&Options::ShowCheckTProg>, Value<0>),
    FLAG(kTp, SlcTProgSorting, 0).Gate(When<&Options::ShowSlcTProgSorting>, Value<0>),
    INTEGER(kTp, SLCTProgTime, 1).Gate(When<&Options::ShowSlcTProgSorting>, Value<0>),
    FLAG(kTp, TlcTProgSorting, 0).Gate(When<&Options::ShowTlcTProgSorting>, Value<0>),
    INTEGER(kTp, TLCTProgTime, 1).Gate(When<&Options::ShowTlcTProgSorting>, Value<0>),
    FLAG(kTp, SlcNsPercentageCheck, 0).Gate(When<&Options::ShowSlcNsPercentage>, Value<0>),
    INTEGER(kTp, SlcNsPercentage, 50).Gate(When<&Options::ShowSlcNsPercentage>, Value<50>),
    FLAG(kTp, DownloadRXMPISP, 0).Gate(HalvardWithoutBrevik, Value<0>),
    FULL_TEXT(kTp, ModelName, ""),
    TEXT(kTp, SERIALBEGIN, "AA000000000000000001"),
    TEXT(kTp, SERIALEND, "AA999999999999999999"),
    TEXT(kTp, SERIALMASK, "AA##################"),
    INTEGER(kTp, SNRULE, 0),
    INTEGER(kTp, SNINDEX, -1).WithRule(Rule::SerialIndex),
    FLAG(kTp, EnableAutoDateMask, 0),
    TEXT(kTp, MaskStartPos, "1"),
    TEXT(kTp, MaskEndPos, "20"),
    TEXT(kTp, HexChar, ""),
    TEXT(kTp, FWRevision, ""),
    INTEGER(kTp, CapacityMethod, 0),
    INTEGER(kTp, DiskSizeIndex, 0),
    TEXT(kTp, ManualSize, "").WithRule(Rule::Capacity),
    FLAG(kTp, EnableInternalIntlv, 0),
    INTEGER(kTp, InternalIntlvIndex, 0),
    FLAG(kTp, EnableExternalIntlv, 0),
    INTEGER(kTp, ExternalIntlvIndex, 0),
    INTEGER(kTp, SpareRatioIndex, 0),
    INTEGER(kTp, PCIeSpeedIndex, 2),
    INTEGER(kTp, PCIeLaneIndex, 2),
    TEXT(kTp, IEEE, "000000"),
    TEXT(kTp, EUI64, "0000000000000001"),
    TEXT(kTp, GUID, "00000000000000000000000000000000"),
    FLAG(kTp, FormatSet, 0),
    INTEGER(kTp, FormatFS, 2),
    ConfigKey{kTp, "FormatLabel", 0, 0, Form::FormatLabel},

    INTEGER(kRdt, RefMode, 0),
    INTEGER(kRdt, SLCLoop, 1).WithRule(Rule::LoopCount),
    INTEGER(kRdt, TLCLoop, 1).WithRule(Rule::LoopCount),
    INTEGER(kRdt, SLCECCBitTH, 30),
    INTEGER(kRdt, TLCECCBitTH, 100),
    INTEGER(kRdt, ReadWriteSeq, 0),
    FLAG(kRdt, Erase, 1),
    FLAG(kRdt, Program, 1),
    FLAG(kRdt, Read, 1),
    INTEGER(kRdt, TemperatureTH, 0),
    INTEGER(kRdt, TotalFailTH, 0),
    INTEGER(kRdt, EraseFailTH, 0),
    INTEGER(kRdt, ProgramFailTH, 0),
    INTEGER(kRdt, ReadFailTH, 0),
    FLAG(kRdt, EnableRXBIST, 0).Gate(When<&Options::ShowRXBIST>, kUnchanged),
    TEXT(kRdt, TestBlockCnt, "0").Gate(When<&Options::ShowRDTDebugSetting>, kUnchanged),
    FLAG(kRdt, SLCTProgEnable, 0).Gate(When<&Options::ShowTProg>, kUnchanged),
    FLAG(kRdt, TLCTProgEnable, 0).Gate(When<&Options::ShowTProg>, kUnchanged),
    INTEGER(kRdt, SLCBlockNum, 1).Gate(When<&Options::ShowTProg>, kUnchanged),
    INTEGER(kRdt, TLCBlockNum, 1).Gate(When<&Options::ShowTProg>, kUnchanged),
    FLAG(kRdt, DisableThermalThrottle, 0).Gate(When<&Options::ShowRDTDisableThermalThrottle>, kUnchanged),
    INTEGER(kRdt, DisableThermalThrottleTemperature, 25)
        .Gate(When<&Options::ShowRDTDisableThermalThrottle>, kUnchanged)
        .WithRule(Rule::Clamp, 25, 90),
    FLAG(kRdt, RdtTestMode, 0).Gate(When<&Options::ShowRdtTestMode>, kUnchanged),
    INTEGER(kRdt, RdtTestModeLoop, 2).Gate(When<&Options::ShowRdtTestMode>, kUnchanged).WithRule(Rule::Clamp, 2, 255),
    FLAG(kRdt, RdtRetryEnable, 0).Gate(When<&Options::ShowRdtRetryEnable>, kUnchanged),
    INTEGER(kRdt, RdtSlcDelayMin, 0).Gate(When<&Options::ShowRdtNandDelayMin>, kUnchanged),
    INTEGER(kRdt, RdtTlcDelayMin, 0).Gate(When<&Options::ShowRdtNandDelayMin>, kUnchanged),

    FLAG(kCid, EnThermalThrottle, 1),
    FLAG(kCid, EnOutputUART, 1),
    INTEGER(kCid, ASPMSupport, 2),
    FLAG(kCid, ASPM_L1_1, 1),
    FLAG(kCid, ASPM_L1_2, 1),
    FLAG(kCid, FFUKeepCID, 1),
    TEXT(kCid, PCIVendorID, "E7B5"),
    TEXT(kCid, PCIDeviceID, "5813"),
    TEXT(kCid, PCISubsystemVendorID, "5813"),
    TEXT(kCid, PCISubSystemID, "5813"),
    FLAG(kCid, EnPreCR, 0).Gate(When<&Options::ShowPreCR>, Value<0>),
    INTEGER(kCid, PS0SysClock, 0),
    INTEGER(kCid, PS0LDPCClock, 1),
    INTEGER(kCid, PS0FlashClock, 1),
    INTEGER(kCid, MT1, 0).DefaultBy(ModeDefault<33, 31>),
    INTEGER(kCid, MT2, 0).DefaultBy(ModeDefault<38, 35>),
    INTEGER(kCid, MT3, 0).DefaultBy(ModeDefault<55, 40>),
    INTEGER(kCid, NPSS, 0).Gate(When<&Options::EnModifyNPSS>, Value<0>),
    TEXT(kCid, NVMeVendorID, "E7B5"),
    TEXT(kCid, NVMeSSVID, "5813"),
    INTEGER(kCid, SmartTemperatureOption, 0).Gate(SmartTemperatureShown, kUnchanged).WrittenAfter("DisableHMB"),
    TEXT(kCid, SmartTemperatureValue, "54").Gate(SmartTemperatureShown, kUnchanged).WrittenAfter("DisableHMB"),
    FLAG(kCid, ModifyISPCID, 0).ReadWhen(When<&Options::ShowModifyISPCID>, Value<1>),
    FLAG(kCid, MultiNameSpace, 0).Gate(When<&Options::ShowMultiNameSpace>, Value<0>),
    FLAG(kCid, DisableHMB, 0).Gate(When<&Options::ShowDisableHMB>, Value<0>),
    FLAG(kCid, ModifyVDT, 0).Gate(When<&Options::ShowModifyVDT>, Value<0>),
    FLAG(kCid, ClockPowerManagement, 1),
    FLAG(kCid, WatchDog, 1).Gate(When<&Options::Halvard>, Value<0>),
    FLAG(kCid, BackgroundGC, 1).Gate(When<&Options::Halvard>, Value<0>),
    FLAG(kCid, CacheRead, 1).Gate(When<&Options::Halvard>, Value<0>),
    FLAG(kCid, CacheProgram, 1).Gate(When<&Options::Halvard>, Value<0>),
    FLAG(kCid, ReadScrub, 1).Gate(When<&Options::Halvard>, Value<0>),
    INTEGER(kCid, AsicShutdown, 70).Gate(When<&Options::Halvard>, Value<70>),
    INTEGER(kCid, Security, 0).Gate(When<&Options::ShowSecurity>, Value<0>),
    FLAG(kCid, SupportRPMB, 0).Gate(When<&Options::ShowSupportRPMB>, Value<0>),
    FLAG(kCid, EnableAPSTA, 1).Gate(When<&Options::ShowEnableAPSTA>, Value<1>),
    FLAG(kCid, SupportATAPassthrough, 0).Gate(When<&Options::ShowATAPassThrough>, Value<0>),
    FLAG(kCid, EnabledIrstPassthrough, 0).Gate(When<&Options::ShowIrstPassthrough>, Value<0>),
    FLAG(kCid, EnableWriteProtect, 1).Gate(When<&Options::ShowEnableWriteProtect>, Value<0>),
    FLAG(kCid, EnableBdgScan, 1).Gate(When<&Options::ShowEnableBdgScan>, Value<0>),
    INTEGER(kCid, FixModeEraseCntTH, 499).Gate(When<&Options::ShowFixModeEraseCntTH>, kUnchanged),
    FLAG(kCid, BypassExtPwrDn, 0).Gate(When<&Options::ShowBypassExtPwrDn>, Value<0>),
    // The VDT settings dialog alone writes these; the loader reads them so that a run uses them.
    FLAG(kCid, VDT27_23Enable, 1).NotWritten(),
    INTEGER(kCid, VDT27Level, 14).NotWritten(),
    INTEGER(kCid, VDT23Level, 13).NotWritten(),
    FLAG(kCid, VDT12Enable, 1).NotWritten(),
    INTEGER(kCid, VDT12Level, 4).NotWritten(),

    FLAG(kTp, DownloadEfuseKey, 0).Gate(When<&Options::ShowEfuseSecurity>, Value<0>),
    FLAG(kTp, ProgramEfuseKey, 0).Gate(When<&Options::ShowEfuseSecurity>, Value<0>),
    FLAG(kTp, ProgramProductionKey, 0).Gate(When<&Options::ShowEfuseSecurity>, Value<0>),

    FLAG(kFwAuth, EnableFWAuth, 0).Gate(When<&Options::FWAuthentication>, kUnchanged),
    ConfigKey{kFwAuth, ELEMENTS(FWAuthenticationOffset), Form::HexByte, nullptr, 32, 1, 0, "0"}
        .ReadWhen(When<&Options::FWAuthentication>)
        .NotWritten(),

    FLAG(kCopyCompare, ClearCopyCompare, 1),
    INTEGER(kCopyCompare, Pattern, 0),
    INTEGER(kCopyCompare, RangeType, 1).WithRule(Rule::AsFlag),
    INTEGER(kCopyCompare, Percentage, 1),
    INTEGER(kCopyCompare, MB, 50),
};

#undef FIELD
#undef ELEMENTS
#undef TEXT
#undef FULL_TEXT
#undef INTEGER
#undef FLAG
#undef INTEGERS
#undef STRING

// Either function may be empty, which sends the text to formatLabelKept instead. Each is tested on
// its own, so bind both or neither; otherwise a save would not take the label from where the load
// put it.
std::function<std::string()> formatLabelGet;
std::function<void(const std::string&)> formatLabelSet;
std::string formatLabelKept;

void SetFormatLabel(const std::string& text) {
  if (formatLabelSet) {
    formatLabelSet(text);
  } else {
    formatLabelKept = text;
  }
}

// A count of 1 means the bare name, so numbers appear only from two members up. Element 2 of
// DataDrivingCH gives DataDrivingCH2.
std::string KeyName(const ConfigKey& key, int element) {
  if (key.count == 1) return std::string(key.name);
  return std::string(key.name) + std::to_string(key.firstNumber + element);
}

// An integer or flag key as the loader reads it: its default under the options, then its rule.
int32_t ReadNumber(const platform::IniFile& ini, const ConfigKey& key, const std::string& name, const Options& options) {
  // The default goes through the steps below just like a number from the file, so it has to lie
  // within the row's own limits to be used as it stands.
  int32_t value = ini.ReadInteger(key.section, name, key.defaultBy ? key.defaultBy(options) : key.defaultValue);
  if (key.form == Form::Flag || key.rule == Rule::AsFlag) value = value != 0 ? 1 : 0;
  // The unsigned comparison catches negative numbers as well: -1 turns into 4294967295 and so
  // becomes 1, just as 128 does. 0 and 127 stay as they are.
  if (key.rule == Rule::LoopCount && static_cast<uint32_t>(value) > 127) value = 1;
  if (key.rule == Rule::Clamp) value = std::clamp(value, key.low, key.high);
  return value;
}

class ConfigReader {
 public:
  ConfigReader(const std::string& path, _TestProcedureStruct& record, const Options& options)
      : ini_(path), report_(path), record_(record), options_(options) {}

  // A read condition is tested once per row, before its elements, so a family is read or skipped
  // as a whole. The PSID rows come first, but their check waits for the end: PSIDCheck survives
  // only with exactly 32 characters in PSIDInfo and 16 in MSIDInfo, so a missing text, which reads
  // as empty, switches it off.
  void Read() {
    const platform::IniFile::BatchedReads reads(ini_);
    for (const ConfigKey& key : kConfigKeys) {
      if (key.readWhen && !key.readWhen(options_)) {
        if (key.unreadValue) WriteRecordNumber(record_, key.offset, key.width, key.unreadValue(options_));
        continue;
      }
      for (int element = 0; element < key.count; ++element) ReadElement(key, element);
    }
    // Both texts are read whole before their lengths decide the PSID option.
    if (record_.PSIDInfo.size() != 32 || record_.MSIDInfo.size() != 16) record_.PSIDCheck = 0;
    report_.Tell();
  }

 private:
  void ReadElement(const ConfigKey& key, int element) {
    const std::string name = KeyName(key, element);
    const size_t offset = key.offset + static_cast<size_t>(element) * key.width;
    switch (key.form) {
      case Form::Text:
      case Form::FullText: {
        std::string text = ini_.ReadString(key.section, name, key.defaultText);
        // The text must be in the record before the capacity rule runs, because
        // CalcCapacitySectors takes ManualSize from the record and not from this variable.
        WriteRecordText(record_, offset, key.width, text, key.form == Form::Text);
        // The rows of CapacityMethod and DiskSizeIndex stand before ManualSize in the table and
        // must stay there, since the calculation uses them. With the manual method, 5000000000 is
        // above 4294967295, so the text is reported and CapacitySectors keeps its earlier value.
        if (key.rule == Rule::Capacity && !CalcCapacitySectors(record_, options_)) {
          report_.Add(name, text, "the capacity does not fit 32 bits and is not used");
        }
        break;
      }
      case Form::String:
        record_.*key.string = ini_.ReadString(key.section, name, key.defaultText);
        break;
      case Form::FormatLabel:
        SetFormatLabel(ini_.ReadString(key.section, name, key.defaultText));
        break;
      case Form::HexByte: {
        std::string text = ini_.ReadString(key.section, name, key.defaultText);
        // 1FF converts to 511, of which the field keeps the low 8 bits, 255, without a report.
        // Only a text that does not convert at all counts as unusable.
        std::optional<int32_t> value = FWAuthenticationOffsetValue(text);
        if (!value) {
          report_.Add(name, text, "not a hexadecimal value, " + std::string(key.defaultText) + " is used");
          // The result is used unchecked below, so the row's default text must itself convert, as
          // "0" does.
          value = FWAuthenticationOffsetValue(key.defaultText);
        }
        WriteRecordNumber(record_, offset, key.width, *value);
        break;
      }
      case Form::Integer:
      case Form::Flag: {
        int32_t value = ReadNumber(ini_, key, name, options_);
        // This has to come before the store: a missing SNINDEX arrives as its default -1, which is
        // no position in the length list.
        if (key.rule == Rule::SerialIndex) value = SerialIndex(value);
        WriteRecordNumber(record_, offset, key.width, value);
        break;
      }
    }
  }

  // A file without SNINDEX gets it from the old length key SNLEN, which it then loses. A length
  // the page does not offer (4 to 20) is refused and the nearest one is used, so no serial
  // number outgrows its field.
  int32_t SerialIndex(int32_t value) {
    if (value < 0) {
      const int32_t snlen = ini_.ReadInteger("TESTPROCEDURE", "SNLEN", 0);
      // An SNLEN of 5 becomes position 11, which means 15 characters when the shortest serial
      // number has 4. A file with neither key gets position 6. The sum is made in 64 bits because
      // an SNLEN near the 32-bit maximum would overflow.
      const int64_t migrated = int64_t{snlen} + 6;
      value = static_cast<int32_t>(std::clamp<int64_t>(migrated, 0, kMaxSnIndex));
      if (migrated != value) RefuseSerialLength("SNLEN", snlen, value);
      try {
        // Both changes share one commit, so the old key does not disappear without the new one
        // taking its place. Once stored, SNINDEX is no longer negative and later loads skip this
        // branch.
        platform::IniFile::DeferredWrites writes(ini_);
        ini_.DeleteKey("TESTPROCEDURE", "SNLEN");
        ini_.WriteInteger("TESTPROCEDURE", "SNINDEX", value);
        writes.Commit();
      } catch (const platform::IniWriteError& error) {
        // A failed write does not stop the load: the position still counts for this run, and the
        // next load tries the move again.
        report_.Add("SNLEN", std::to_string(snlen), std::string("SNINDEX is used but cannot be stored: ") + error.what());
      }
    } else if (value > kMaxSnIndex) {
      RefuseSerialLength("SNINDEX", value, kMaxSnIndex);
      value = kMaxSnIndex;
    }
    // SerialLength has no key of its own. It is set here, after all limits, so that it agrees with
    // the position returned.
    record_.SerialLength = value + kMinSerialLength;
    return value;
  }

  void RefuseSerialLength(std::string_view key, int32_t asked, int32_t usedIndex) {
    report_.Add(key, std::to_string(asked),
                "serial numbers have " + std::to_string(kMinSerialLength) + " to " + std::to_string(kMaxSerialLength) +
                    " characters, " + std::to_string(usedIndex + kMinSerialLength) + " are used");
  }

  platform::IniFile ini_;
  UnusableValueReport report_;
  _TestProcedureStruct& record_;
  const Options& options_;
};

size_t ElementOffset(const ConfigKey& key, int element) { return key.offset + static_cast<size_t>(element) * key.width; }

// Does not ask whether the key should be written. WriteKey decides that for a whole save, while
// WriteConfigKey comes here directly.
void WriteElement(platform::IniFile& ini, const ConfigKey& key, int element, const _TestProcedureStruct& record) {
  const std::string name = KeyName(key, element);
  const size_t offset = ElementOffset(key, element);
  switch (key.form) {
    case Form::Text:
    case Form::FullText:
      ini.WriteString(key.section, name, ReadRecordText(record, offset, key.width));
      break;
    case Form::FormatLabel:
      ini.WriteString(key.section, name, FormatLabelText());
      break;
    case Form::Integer:
      ini.WriteInteger(key.section, name, ReadRecordNumber(record, offset, key.width));
      break;
    case Form::Flag:
      ini.WriteBool(key.section, name, ReadRecordNumber(record, offset, key.width) != 0);
      break;
    case Form::String:
    case Form::HexByte:
      break;  // written by the PSID panel and the authentication dialog
  }
}

void WriteKey(platform::IniFile& ini, const ConfigKey& key, const _TestProcedureStruct& record, const Options& options) {
  if (!key.written || (key.writeWhen && !key.writeWhen(options))) return;
  for (int element = 0; element < key.count; ++element) WriteElement(ini, key, element, record);
}

// One key of the table by its section and full name, with its element in a family.
struct SingleKey {
  const ConfigKey& key;
  int element;
};

// A name matches a row either whole or as a family's stem plus a number. CHSelect3 gives element 3
// of CHSelect; CHSelect4 lies outside the family and ends in the exception, as does a bare stem or
// a known key whose form the caller does not accept.
SingleKey FindSingleKey(std::string_view section, std::string_view name, std::span<const Form> forms) {
  for (const ConfigKey& key : kConfigKeys) {
    if (key.section != section || !name.starts_with(key.name)) continue;
    int element = 0;
    if (key.count > 1) {
      const std::string_view number = name.substr(key.name.size());
      std::optional<int32_t> value = number.empty() || !std::isdigit(static_cast<unsigned char>(number[0]))
                                         ? std::nullopt
                                         : platform::TryStrToInt(number);
      if (!value || *value < key.firstNumber || *value >= key.firstNumber + key.count) continue;
      element = *value - key.firstNumber;
    } else if (name.size() != key.name.size()) {
      // A matching start is not enough for a single key: RdtTestModeLoop also starts with
      // RdtTestMode, whose row comes first, and without this test it would be taken for that flag.
      continue;
    }
    if (std::find(forms.begin(), forms.end(), key.form) == forms.end()) break;
    return SingleKey{key, element};
  }
  throw std::invalid_argument("no single " + std::string(section) + " key " + std::string(name) + " of that form");
}

// These lists decide which rows the single-key functions accept. String and FormatLabel are in
// none of them, because their rows have offset and width 0 and a store by offset would not reach
// their text.
constexpr Form kNumberForms[] = {Form::Integer, Form::Flag};
constexpr Form kTextForms[] = {Form::Text, Form::FullText};
constexpr Form kWrittenForms[] = {Form::Integer, Form::Flag, Form::Text, Form::FullText};

}  // namespace

// No text is moved here. A label loaded while nothing was bound stays in formatLabelKept, so bind
// before the load whose label the edit should show.
void BindFormatLabelEdit(std::function<std::string()> getText, std::function<void(const std::string&)> setText) {
  formatLabelGet = std::move(getText);
  formatLabelSet = std::move(setText);
}

std::string FormatLabelText() { return formatLabelGet ? formatLabelGet() : formatLabelKept; }

bool LoadConfigIni(const std::string& path) {
  // Tested before the reader is built, so a missing file changes neither the record nor the label.
  if (!platform::FileExists(path)) return false;
  ConfigReader(path, MPParameter, SystemIniSetting).Read();
  return true;
}

void SaveConfigIni(const std::string& path) {
  platform::IniFile ini(path);
  platform::IniFile::DeferredWrites writes(ini);
  for (const ConfigKey& key : kConfigKeys) {
    if (!key.writtenAfter.empty()) continue;
    WriteKey(ini, key, MPParameter, SystemIniSetting);
    // Followers are tried even if the key before them was left out, since they have conditions of
    // their own: DisableODT can be written without DownloadRXMPISP. Several followers of one key
    // keep their table order, SmartTemperatureOption before SmartTemperatureValue.
    for (const ConfigKey& moved : kConfigKeys) {
      if (moved.writtenAfter == key.name) WriteKey(ini, moved, MPParameter, SystemIniSetting);
    }
  }
  writes.Commit();
}

bool ClearReadOnlyAndSaveConfig(const std::string& path) {
  if (platform::FileExists(path)) platform::SetReadOnly(path, false);
  SaveConfigIni(path);
  return true;
}

std::optional<int32_t> FWAuthenticationOffsetValue(std::string_view text) {
  // The prefix makes the conversion hexadecimal: 1F becomes 0x1F, which is 31. A text that brings
  // its own prefix turns into 0x0x1F and gives nullopt.
  return platform::TryStrToInt("0x" + std::string(text));
}

int32_t ReadConfigNumber(const platform::IniFile& ini, std::string_view section, std::string_view key) {
  SingleKey single = FindSingleKey(section, key, kNumberForms);
  // ReadNumber alone would return -1 for a file without SNINDEX, because the step from SNLEN
  // belongs to ConfigReader. Other keys are read even when their read condition is not met.
  if (single.key.rule == Rule::SerialIndex) throw std::invalid_argument("SNINDEX is read with the whole file");
  return ReadNumber(ini, single.key, std::string(key), SystemIniSetting);
}

std::string ReadConfigText(const platform::IniFile& ini, std::string_view section, std::string_view key) {
  SingleKey single = FindSingleKey(section, key, kTextForms);
  return ini.ReadString(section, key, single.key.defaultText);
}

void SetConfigNumber(_TestProcedureStruct& record, std::string_view section, std::string_view key, int32_t value) {
  SingleKey single = FindSingleKey(section, key, kNumberForms);
  // Loop-count and clamp limits are not applied here, so the caller passes a number that already
  // keeps them, such as one from ReadConfigNumber.
  if (single.key.form == Form::Flag) value = value != 0 ? 1 : 0;
  WriteRecordNumber(record, ElementOffset(single.key, single.element), single.key.width, value);
}

// Only the named field changes. Storing ManualSize does not compute CapacitySectors anew, so a
// caller that needs the new capacity runs CalcCapacitySectors afterwards.
void SetConfigText(_TestProcedureStruct& record, std::string_view section, std::string_view key, std::string_view text) {
  SingleKey single = FindSingleKey(section, key, kTextForms);
  WriteRecordText(record, ElementOffset(single.key, single.element), single.key.width, text,
                  single.key.form == Form::Text);
}

void WriteConfigKey(platform::IniFile& ini, const _TestProcedureStruct& record, std::string_view section,
                    std::string_view key) {
  // Opens no DeferredWrites of its own, so a caller that stores several keys decides how they are
  // grouped.
  SingleKey single = FindSingleKey(section, key, kWrittenForms);
  WriteElement(ini, single.key, single.element, record);
}
