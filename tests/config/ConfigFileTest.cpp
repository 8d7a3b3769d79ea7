/*
 * Checks how a configuration file becomes the global record MPParameter and how that record is
 * written back. A typical test sets the station options in SystemIniSetting that gate the keys,
 * writes a short INI text, loads it and compares fields; the save tests then look at the written
 * file as well. The options have to be set before the load or save they are meant to influence,
 * because both consult them while they run. Since the record and the options are globals shared
 * between tests, the fixture resets them around every test.
 */
#include "config/ConfigFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/config/ConfigGoldenFiles.h"
#include "tests/config/SettingsDialogTest.h"
#include "tests/support/toolkit/ToolkitTest.h"

namespace {

using platform::FieldText;
using test_support::SamePlainFields;

class ConfigFileTest : public test_support::ToolkitTest {
 protected:
  // Starts from zeroed options and a cleared record, so that nothing set by an earlier test
  // decides which keys are read. The format label is not part of the record: load and save reach
  // it through the two bound functions, which here stand for the window's edit and work on
  // formatLabel_.
  ConfigFileTest() {
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
    BindFormatLabelEdit([this] { return formatLabel_; }, [this](const std::string& text) { formatLabel_ = text; });
  }
  // The bound lambdas hold this fixture's address, so they are taken out before formatLabel_ is
  // destroyed; a later load would otherwise write through a dangling pointer.
  ~ConfigFileTest() override {
    BindFormatLabelEdit(nullptr, nullptr);
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
  }

  std::string Path(const std::string& name) const { return InFolder("Config/" + name); }
  // Test texts are written with plain line feeds and converted here, so a comparison with
  // ReadConfig has to expect CR LF.
  void WriteConfig(const std::string& name, std::string_view text) {
    WriteFile("Config/" + name, platform::ToCrLf(text));
  }
  std::string ReadConfig(const std::string& name) const { return ReadFile("Config/" + name); }

  // Every option that widens what the file handles, in the Halvard mode.
  static void OpenEveryGate() {
    __SYSTEM_INI& s = SystemIniSetting;
    s.Halvard = 1;
    // The list holds pointers to members, so one loop can set the options by name. A key whose
    // option is missing here is handled as if that option were off, so a new gated key in the
    // round-trip text needs its option added.
    for (int32_t __SYSTEM_INI::*option :
         {&__SYSTEM_INI::ShowScanBadCount,       &__SYSTEM_INI::EnCheckProgTime,
          &__SYSTEM_INI::Show4KChunk,            &__SYSTEM_INI::ShowWholeCardSLC,
          &__SYSTEM_INI::ShowDisableODT,         &__SYSTEM_INI::ShowCheckPCIeLane,
          &__SYSTEM_INI::ShowCheckTProg,         &__SYSTEM_INI::ShowSlcTProgSorting,
          &__SYSTEM_INI::ShowTlcTProgSorting,    &__SYSTEM_INI::ShowSlcNsPercentage,
          &__SYSTEM_INI::ShowRXBIST,             &__SYSTEM_INI::ShowRDTDebugSetting,
          &__SYSTEM_INI::ShowTProg,              &__SYSTEM_INI::ShowRDTDisableThermalThrottle,
          &__SYSTEM_INI::ShowRdtTestMode,        &__SYSTEM_INI::ShowRdtRetryEnable,
          &__SYSTEM_INI::ShowRdtNandDelayMin,    &__SYSTEM_INI::ShowPreCR,
          &__SYSTEM_INI::EnModifyNPSS,           &__SYSTEM_INI::ShowModifyISPCID,
          &__SYSTEM_INI::ShowMultiNameSpace,     &__SYSTEM_INI::ShowDisableHMB,
          &__SYSTEM_INI::ShowModifyVDT,          &__SYSTEM_INI::ShowSecurity,
          &__SYSTEM_INI::ShowSupportRPMB,        &__SYSTEM_INI::ShowEnableAPSTA,
          &__SYSTEM_INI::ShowATAPassThrough,     &__SYSTEM_INI::ShowIrstPassthrough,
          &__SYSTEM_INI::ShowEnableWriteProtect, &__SYSTEM_INI::ShowEnableBdgScan,
          &__SYSTEM_INI::ShowFixModeEraseCntTH,  &__SYSTEM_INI::ShowBypassExtPwrDn,
          &__SYSTEM_INI::ShowEfuseSecurity,      &__SYSTEM_INI::FWAuthentication}) {
      s.*option = 1;
    }
  }

  // Loads the file, answering the one message that must tell the operator about it.
  std::string LoadTellingOnce(const std::string& name) {
    // EXPECT rather than ASSERT keeps the load's result and the message count as separate
    // failures.
    std::vector<std::string> told = OkEachMessage(1, [&] { EXPECT_TRUE(LoadConfigIni(Path(name))); });
    // If no message came, an empty text is returned, so the caller's search fails cleanly instead
    // of calling front() on an empty vector.
    return told.empty() ? std::string() : told.front();
  }

  std::string formatLabel_;
};

// Goes from file to record, to a second file, and back to a record. The byte comparison catches a
// key that is lost, reordered or formatted differently, the record comparison one that is read
// back differently, and the named fields a pair of keys swapped in both directions, which neither
// comparison would notice.
TEST_F(ConfigFileTest, EveryKeyRoundTripsThroughTheRecord) {
  OpenEveryGate();
  WriteConfig("Full.ini", kEveryKeyConfig);
  ASSERT_TRUE(LoadConfigIni(Path("Full.ini")));  // with nothing to tell: a message box fails the test
  // A few fields by name, so that key and field are known to belong together.
  EXPECT_EQ(FieldText(MPParameter.FlashPartNum), "TLC-512Gbit-A");
  // The unary plus passes the assertion a promoted temporary instead of a reference to the field,
  // and makes a character-sized field print as a number.
  EXPECT_EQ(+MPParameter.FlashODT, 32);
  EXPECT_EQ(+MPParameter.SchmittWindowCH[3], 73);
  EXPECT_EQ(+MPParameter.SNINDEX, 14);
  // The length follows from the index: 14 + 4 = 18.
  EXPECT_EQ(+MPParameter.SerialLength, 18);
  EXPECT_EQ(+MPParameter.CapacitySectors, 1875385008u);
  EXPECT_EQ(+MPParameter.FormatFS, 1);
  EXPECT_EQ(+MPParameter.RdtTlcDelayMin, 14);
  EXPECT_EQ(+MPParameter.AsicShutdown, 80);
  EXPECT_EQ(+MPParameter.MB, 700);
  EXPECT_EQ(formatLabel_, "PRODUCT");

  ASSERT_TRUE(ClearReadOnlyAndSaveConfig(Path("Copy.ini")));
  EXPECT_EQ(ReadConfig("Copy.ini"), platform::ToCrLf(kEveryKeyConfig));

  // The copy is taken before the record is cleared. The label must be cleared separately because
  // it lives outside the record; otherwise the last check would pass on the old text.
  _TestProcedureStruct first = MPParameter;
  MPParameter.Clear();
  formatLabel_.clear();
  ASSERT_TRUE(LoadConfigIni(Path("Copy.ini")));
  EXPECT_TRUE(SamePlainFields(MPParameter, first));
  EXPECT_EQ(formatLabel_, "PRODUCT");
}

// With Halvard off, the temperature keys are handled through their own option, while WatchDog=1 in
// the file is neither loaded nor saved. The search text spans several keys, so it also fixes where
// the two temperature keys stand in the saved section.
TEST_F(ConfigFileTest, SmartTemperatureKeysOutsideTheHalvardMode) {
  SystemIniSetting.ShowSmartTemperature = 1;
  SystemIniSetting.ShowDisableHMB = 1;
  WriteConfig("A.ini", "[CID]\nSmartTemperatureOption=2\nSmartTemperatureValue=60\nMT1=9\nWatchDog=1\n");
  ASSERT_TRUE(LoadConfigIni(Path("A.ini")));
  EXPECT_EQ(+MPParameter.SmartTemperatureOption, 2);
  EXPECT_EQ(FieldText(MPParameter.SmartTemperatureValue), "60");
  EXPECT_EQ(+MPParameter.WatchDog, 0);
  SaveConfigIni(Path("B.ini"));
  std::string saved = ReadConfig("B.ini");
  EXPECT_NE(saved.find("DisableHMB=0\r\nSmartTemperatureOption=2\r\nSmartTemperatureValue=60\r\nClockPowerManagement=1\r\n"),
            std::string::npos);
  EXPECT_EQ(saved.find("WatchDog"), std::string::npos);
}

// The value 5 set beforehand shows that a failed load does not even clear the record, and the last
// check that trying to read a file does not create it.
TEST_F(ConfigFileTest, MissingFileChangesNothing) {
  MPParameter.FlashDriving = 5;
  EXPECT_FALSE(LoadConfigIni(Path("Missing.ini")));
  EXPECT_EQ(+MPParameter.FlashDriving, 5);
  EXPECT_FALSE(platform::FileExists(Path("Missing.ini")));
}

// An empty file is a valid configuration: the load succeeds and keys take their defaults. The
// saved text is compared whole, so changing a default or the set of ungated keys means changing
// kDefaultConfig too.
TEST_F(ConfigFileTest, FileWithoutKeysGivesTheDefaults) {
  WriteConfig("Empty.ini", "");
  ASSERT_TRUE(LoadConfigIni(Path("Empty.ini")));
  EXPECT_EQ(+MPParameter.SerialLength, 10);
  EXPECT_EQ(+MPParameter.PSIDCheck, 0);
  EXPECT_EQ(MPParameter.PSIDInfo, "");
  SaveConfigIni(Path("Saved.ini"));
  EXPECT_EQ(ReadConfig("Saved.ini"), platform::ToCrLf(kDefaultConfig));

  // Keys that the options leave unwritten have defaults and values of their own.
  struct Case {
    const char* name;
    int64_t value;
    int64_t expected;
  } cases[] = {
      {"Enable4KChunk", MPParameter.Enable4KChunk, 0},
      {"ModifyISPCID", MPParameter.ModifyISPCID, 1},
      {"EnableAPSTA", MPParameter.EnableAPSTA, 1},
      {"AsicShutdown", MPParameter.AsicShutdown, 70},
      {"WatchDog", MPParameter.WatchDog, 0},
      {"EnableWriteProtect", MPParameter.EnableWriteProtect, 0},
      {"SlcNsPercentage", MPParameter.SlcNsPercentage, 50},
      {"SLCTProgTime", MPParameter.SLCTProgTime, 0},
      {"VDT27_23Enable", MPParameter.VDT27_23Enable, 1},
      {"VDT27Level", MPParameter.VDT27Level, 14},
      {"VDT23Level", MPParameter.VDT23Level, 13},
      {"VDT12Enable", MPParameter.VDT12Enable, 1},
      {"VDT12Level", MPParameter.VDT12Level, 4},
      {"FixModeEraseCntTH", MPParameter.FixModeEraseCntTH, 0},
      {"ScanBadCount", MPParameter.ScanBadCount, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(FieldText(MPParameter.MinProgSpeed), "50");
}

// The counterpart of the previous test with the options on. Several defaults depend on them:
// WatchDog goes from 0 to 1, FixModeEraseCntTH from 0 to 499, and ModifyISPCID from 1 to 0.
TEST_F(ConfigFileTest, DefaultsOfGatedKeysWithTheirOptionsOn) {
  OpenEveryGate();
  WriteConfig("Empty.ini", "");
  ASSERT_TRUE(LoadConfigIni(Path("Empty.ini")));
  struct Case {
    const char* name;
    int64_t value;
    int64_t expected;
  } cases[] = {
      {"SLCTProgTime", MPParameter.SLCTProgTime, 1},
      {"TLCTProgTime", MPParameter.TLCTProgTime, 1},
      {"SlcNsPercentage", MPParameter.SlcNsPercentage, 50},
      {"MT1", MPParameter.MT1, 33},
      {"MT2", MPParameter.MT2, 38},
      {"MT3", MPParameter.MT3, 55},
      {"WatchDog", MPParameter.WatchDog, 1},
      {"ReadScrub", MPParameter.ReadScrub, 1},
      {"AsicShutdown", MPParameter.AsicShutdown, 70},
      {"EnableAPSTA", MPParameter.EnableAPSTA, 1},
      {"EnableWriteProtect", MPParameter.EnableWriteProtect, 1},
      {"EnableBdgScan", MPParameter.EnableBdgScan, 1},
      {"FixModeEraseCntTH", MPParameter.FixModeEraseCntTH, 499},
      {"SLCBlockNum", MPParameter.SLCBlockNum, 1},
      {"DisableThermalThrottleTemperature", MPParameter.DisableThermalThrottleTemperature, 25},
      {"RdtTestModeLoop", MPParameter.RdtTestModeLoop, 2},
      {"ModifyISPCID", MPParameter.ModifyISPCID, 0},
      {"EnableFWAuth", MPParameter.EnableFWAuth, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(FieldText(MPParameter.TestBlockCnt), "0");
}

// Some modes overrule the file. With these three options on, the written 1, 2 and 0 load as 0, 0
// and 1. The modes also shift defaults: MT1 is 33 with Halvard alone but 31 here.
TEST_F(ConfigFileTest, ModeDependentDefaultsAndForcedValues) {
  WriteConfig("A.ini", "[TESTPROCEDURE]\nCheckRDTResult=1\nPretestOption=2\nEnable4KChunk=0\n");
  SystemIniSetting.Halvard = 1;
  SystemIniSetting.Brevik = 1;
  SystemIniSetting.EnProductionMode = 1;
  ASSERT_TRUE(LoadConfigIni(Path("A.ini")));
  EXPECT_EQ(+MPParameter.CheckRDTResult, 0);
  EXPECT_EQ(+MPParameter.PretestOption, 0);
  EXPECT_EQ(+MPParameter.Enable4KChunk, 1);  // Brevik without the 4K-chunk option
  EXPECT_EQ(+MPParameter.MT1, 31);
  EXPECT_EQ(+MPParameter.DownloadRXMPISP, 0);
  EXPECT_EQ(+MPParameter.WatchDog, 1);
}

TEST_F(ConfigFileTest, NumbersAndFlagsAsTheFileWritesThem) {
  SystemIniSetting.ShowRDTDisableThermalThrottle = 1;
  SystemIniSetting.ShowRdtTestMode = 1;
  struct Case {
    const char* section;
    const char* key;
    const char* text;
    // A function instead of a value, because the field has to be read after each row's own load.
    // Lambdas without captures convert to this pointer type, and the record is a global, so they
    // need none.
    int64_t (*field)();
    int64_t expected;
  } cases[] = {
      {"TESTPROCEDURE", "FlashDriving", "0x1F", [] { return int64_t{MPParameter.FlashDriving}; }, 31},
      {"TESTPROCEDURE", "FlashDriving", "0XfF", [] { return int64_t{MPParameter.FlashDriving}; }, 255},
      {"TESTPROCEDURE", "FlashDriving", "-7", [] { return int64_t{MPParameter.FlashDriving}; }, -7},
      {"TESTPROCEDURE", "FlashDriving", "12abc", [] { return int64_t{MPParameter.FlashDriving}; }, 0},
      {"TESTPROCEDURE", "PCIeSpeedIndex", "fast", [] { return int64_t{MPParameter.PCIeSpeedIndex}; }, 2},
      {"TESTPROCEDURE", "DoPretest", "yes", [] { return int64_t{MPParameter.DoPretest}; }, 0},
      {"CID", "EnOutputUART", "yes", [] { return int64_t{MPParameter.EnOutputUART}; }, 1},
      {"TESTPROCEDURE", "DoPretest", "5", [] { return int64_t{MPParameter.DoPretest}; }, 1},
      {"TESTPROCEDURE", "FormatFS", "300", [] { return int64_t{MPParameter.FormatFS}; }, 44},
      {"TESTPROCEDURE", "FormatFS", "-1", [] { return int64_t{MPParameter.FormatFS}; }, -1},
      {"CopyCompare", "RangeType", "2", [] { return int64_t{MPParameter.RangeType}; }, 1},
      {"CopyCompare", "RangeType", "0", [] { return int64_t{MPParameter.RangeType}; }, 0},
      {"RDT", "SLCLoop", "127", [] { return int64_t{MPParameter.SLCLoop}; }, 127},
      {"RDT", "SLCLoop", "0", [] { return int64_t{MPParameter.SLCLoop}; }, 0},
      {"RDT", "SLCLoop", "128", [] { return int64_t{MPParameter.SLCLoop}; }, 1},
      {"RDT", "TLCLoop", "-3", [] { return int64_t{MPParameter.TLCLoop}; }, 1},
      {"RDT", "DisableThermalThrottleTemperature", "10",
       [] { return int64_t{MPParameter.DisableThermalThrottleTemperature}; }, 25},
      {"RDT", "DisableThermalThrottleTemperature", "95",
       [] { return int64_t{MPParameter.DisableThermalThrottleTemperature}; }, 90},
      {"RDT", "RdtTestModeLoop", "1", [] { return int64_t{MPParameter.RdtTestModeLoop}; }, 2},
      {"RDT", "RdtTestModeLoop", "300", [] { return int64_t{MPParameter.RdtTestModeLoop}; }, 255},
  };
  for (const Case& c : cases) {
    WriteConfig("A.ini", std::string("[") + c.section + "]\n" + c.key + "=" + c.text + "\n");
    // Cleared for each row, so that a key that was not read cannot pass on the value left by the
    // row before.
    MPParameter.Clear();
    ASSERT_TRUE(LoadConfigIni(Path("A.ini")));
    EXPECT_EQ(c.field(), c.expected) << c.key << "=" << c.text;
  }
  // Not being numbers is nothing to tell (a message box would fail the test): those keys
  // simply take their defaults.
}

// The serial length is stored as SNINDEX, which runs from 0 to 16 for lengths of 4 to 20. A file
// that has SNLEN but no SNINDEX is converted and rewritten, and an index beyond the range is held
// to the nearest end and reported.
TEST_F(ConfigFileTest, SerialLengthRuleMovesSnlenAndKeepsTheLengthOnThePage) {
  struct Case {
    const char* lines;
    int32_t snIndex;
    bool rewritten;
    const char* refused;  // the key told as asking for a length the page does not offer
  } cases[] = {
      {"SNLEN=10\n", 16, true, nullptr},    {"SNINDEX=-5\n", 6, true, nullptr}, {"SNLEN=30\n", 16, true, "SNLEN=30"},
      {"SNLEN=-9\n", 0, true, "SNLEN=-9"},  {"SNINDEX=50\n", 16, false, "SNINDEX=50"},
      {"SNINDEX=16\n", 16, false, nullptr}, {"SNINDEX=3\nSNLEN=9\n", 3, false, nullptr},
  };
  for (const Case& c : cases) {
    WriteConfig("A.ini", std::string("[TESTPROCEDURE]\nModelName=M\n") + c.lines + "[CID]\nMT1=3\n");
    std::string before = ReadConfig("A.ini");
    // An ASSERT inside the lambda leaves only the lambda, so the checks below run even after a
    // failed load. Rows without a refused key expect no message at all.
    const auto told = OkEachMessage(c.refused ? 1 : 0, [&] { ASSERT_TRUE(LoadConfigIni(Path("A.ini"))); });
    if (c.refused && !told.empty()) {
      EXPECT_THAT(told.front(), ::testing::HasSubstr(std::string(c.refused) + ": serial numbers have 4 to 20 characters, " +
                                                     std::to_string(c.snIndex + 4) + " are used"));
    }
    EXPECT_EQ(+MPParameter.SNINDEX, c.snIndex) << c.lines;
    EXPECT_EQ(+MPParameter.SerialLength, c.snIndex + 4) << c.lines;
    platform::IniFile file(Path("A.ini"));
    if (c.rewritten) {
      EXPECT_FALSE(file.ValueExists("TESTPROCEDURE", "SNLEN")) << c.lines;
      // The fallback of -99 matches no expected index, so a missing key cannot pass for a
      // rewritten one.
      EXPECT_EQ(file.ReadInteger("TESTPROCEDURE", "SNINDEX", -99), c.snIndex) << c.lines;
      // The rewrite must leave the other sections of the file alone.
      EXPECT_EQ(file.ReadInteger("CID", "MT1", 0), 3);
    } else {
      EXPECT_EQ(ReadConfig("A.ini"), before) << c.lines;
    }
  }
}

// The conversion of SNLEN wants to rewrite the file, which the read-only attribute prevents. The
// load still has to use the converted index, 16, go on to the later section with MB, and tell the
// operator which file and which setting were concerned.
TEST_F(ConfigFileTest, SerialLengthRuleOnAReadOnlyFileFinishesTheLoad) {
  WriteConfig("A.ini", "[TESTPROCEDURE]\nSNLEN=10\n[CopyCompare]\nMB=77\n");
  platform::SetReadOnly(Path("A.ini"), true);
  std::string before = ReadConfig("A.ini");
  std::string told = LoadTellingOnce("A.ini");
  EXPECT_EQ(+MPParameter.SNINDEX, 16);
  EXPECT_EQ(+MPParameter.MB, 77);
  EXPECT_EQ(ReadConfig("A.ini"), before);
  EXPECT_NE(told.find("A.ini"), std::string::npos) << told;
  EXPECT_NE(told.find("SNLEN=10"), std::string::npos) << told;
}

// PSIDCheck stays on only with exactly 32 PSID and 16 MSID characters; one too few or too many
// turns it off. The text itself is still loaded at the length it has, and PSIDFromFile is not
// affected.
TEST_F(ConfigFileTest, PsidNeedsBothTextsAtTheirLengths) {
  struct Case {
    size_t psid, msid;
    uint32_t check;
  } cases[] = {{32, 16, 1}, {31, 16, 0}, {32, 17, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    WriteConfig("A.ini", "[PSID]\nPSIDCheck=1\nPSIDInfo=" + std::string(c.psid, 'P') +
                             "\nMSIDInfo=" + std::string(c.msid, 'M') + "\nPSIDFromFile=1\n");
    ASSERT_TRUE(LoadConfigIni(Path("A.ini")));
    EXPECT_EQ(+MPParameter.PSIDCheck, c.check) << c.psid << "/" << c.msid;
    EXPECT_EQ(MPParameter.PSIDInfo.size(), c.psid);
    EXPECT_EQ(+MPParameter.PSIDFromFile, 1u);
  }
}

// Keys count from 1 and the array from 0, so Offset1 fills element 0 and Offset32 element 31.
// Values are hexadecimal without a prefix and only the low byte is kept: 10 loads as 0x10 and 1FF
// as 0xFF.
TEST_F(ConfigFileTest, AuthenticationOffsetsAreHexBytesAndABadOneIsToldNotFatal) {
  SystemIniSetting.FWAuthentication = 1;
  WriteConfig("A.ini",
              "[FWAuth]\nEnableFWAuth=1\nFWAuthenticationOffset1=10\nFWAuthenticationOffset3=1FF\n"
              "FWAuthenticationOffset4=1G\nFWAuthenticationOffset5=\nFWAuthenticationOffset32=ab\n"
              "[CopyCompare]\nMB=123\n");
  // A nonzero start value shows that the unreadable 1G sets its element to 0 instead of leaving it
  // as it was.
  MPParameter.FWAuthenticationOffset[3] = 9;
  std::string told = LoadTellingOnce("A.ini");
  EXPECT_EQ(MPParameter.FWAuthenticationOffset[0], 0x10);
  EXPECT_EQ(MPParameter.FWAuthenticationOffset[1], 0);
  EXPECT_EQ(MPParameter.FWAuthenticationOffset[2], 0xFF);
  EXPECT_EQ(MPParameter.FWAuthenticationOffset[3], 0);
  EXPECT_EQ(MPParameter.FWAuthenticationOffset[4], 0);
  EXPECT_EQ(MPParameter.FWAuthenticationOffset[31], 0xAB);
  EXPECT_EQ(+MPParameter.MB, 123);  // the sections after the offsets are read all the same
  EXPECT_NE(told.find(platform::ResolvePath(Path("A.ini")).string()), std::string::npos) << told;
  EXPECT_NE(told.find("FWAuthenticationOffset4=1G"), std::string::npos) << told;
  // Both unreadable keys appear in the one message, so a file with many bad offsets does not bring
  // up a box for each.
  EXPECT_NE(told.find("FWAuthenticationOffset5="), std::string::npos) << told;

  // Without the option the offsets and the switch keep their values.
  SystemIniSetting.FWAuthentication = 0;
  MPParameter.FWAuthenticationOffset[2] = 7;
  MPParameter.EnableFWAuth = 0;
  // The file still holds the two bad offsets, but with the option off they are not looked at, so
  // this load has nothing to tell.
  ASSERT_TRUE(LoadConfigIni(Path("A.ini")));
  EXPECT_EQ(MPParameter.FWAuthenticationOffset[2], 7);
  EXPECT_EQ(+MPParameter.EnableFWAuth, 0u);
}

// A size of 3000 would need 97696368 + 2950 * 1953504 = 5860533168 sectors, more than 32 bits
// hold, so the old 1234 stays and the message names the key. 1100 gives 2148875568, which exceeds
// the signed maximum but fits the unsigned field.
TEST_F(ConfigFileTest, CapacityThatDoesNotFitIsRefusedAndTold) {
  MPParameter.CapacitySectors = 1234;
  WriteConfig("A.ini", "[TESTPROCEDURE]\nCapacityMethod=3\nManualSize=3000\n");
  EXPECT_NE(LoadTellingOnce("A.ini").find("ManualSize=3000"), std::string::npos);
  EXPECT_EQ(+MPParameter.CapacitySectors, 1234u);

  WriteConfig("A.ini", "[TESTPROCEDURE]\nCapacityMethod=3\nManualSize=1100\n");
  ASSERT_TRUE(LoadConfigIni(Path("A.ini")));
  EXPECT_EQ(+MPParameter.CapacitySectors, 2148875568u);
}

// Longer texts are shortened without a message: 40 characters for the model name, 3 for HexChar
// and 7 for FailTimeOut.
TEST_F(ConfigFileTest, TextsAreCutToTheirFields) {
  const std::string model(40, 'M');
  WriteConfig("A.ini", "[TESTPROCEDURE]\nModelName=" + model + "XYZ\nSERIALBEGIN=S1\nHexChar=ABCDE\nFailTimeOut=123456789\nSERIALEND=\n");
  ASSERT_TRUE(LoadConfigIni(Path("A.ini")));
  EXPECT_EQ(FieldText(MPParameter.ModelName), model);
  EXPECT_EQ(FieldText(MPParameter.HexChar), "ABC");
  EXPECT_EQ(FieldText(MPParameter.FailTimeOut), "1234567");
  EXPECT_EQ(FieldText(MPParameter.SERIALEND), "");  // present but empty: not the default
  SaveConfigIni(Path("B.ini"));
  platform::IniFile saved(Path("B.ini"));
  // The name fills its field to the last character, and the save must write exactly those 40 and
  // not run on into what follows.
  EXPECT_EQ(saved.ReadString("TESTPROCEDURE", "ModelName", ""), model);
  EXPECT_EQ(saved.ReadString("TESTPROCEDURE", "SERIALBEGIN", ""), "S1");
}

// The texts of a configuration come back from its save as they were loaded, quoted in the file
// only where a bare value would lose its edges or its enclosing quotes.
TEST_F(ConfigFileTest, TextsWithEdgeBlanksOrQuotesComeBackFromTheirSave) {
  // One pair of enclosing double quotes is removed on loading, which protects the leading blank,
  // the trailing tab and the single quotes inside. The quotes in SERIALMASK do not enclose the
  // whole value, so they belong to the text and the save writes it bare.
  WriteConfig("A.ini", "[TESTPROCEDURE]\nModelName=\" NVMe SSD\"\nFlashPartNum=\"B27A_TLC\t\"\nFWRevision=\"'FW01'\"\n"
                       "SERIALMASK=SN\"##\"\n");
  ASSERT_TRUE(LoadConfigIni(Path("A.ini")));
  EXPECT_EQ(FieldText(MPParameter.ModelName), " NVMe SSD");
  EXPECT_EQ(FieldText(MPParameter.FlashPartNum), "B27A_TLC\t");
  EXPECT_EQ(FieldText(MPParameter.FWRevision), "'FW01'");
  const _TestProcedureStruct loaded = MPParameter;
  SaveConfigIni(Path("B.ini"));
  const std::string saved = ReadConfig("B.ini");
  EXPECT_NE(saved.find("\r\nModelName=\" NVMe SSD\"\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nSERIALMASK=SN\"##\"\r\n"), std::string::npos);
  // Without this the comparison could succeed on what the first load left behind.
  MPParameter.Clear();
  ASSERT_TRUE(LoadConfigIni(Path("B.ini")));
  EXPECT_EQ(FieldText(MPParameter.ModelName), FieldText(loaded.ModelName));
  EXPECT_EQ(FieldText(MPParameter.FlashPartNum), FieldText(loaded.FlashPartNum));
  EXPECT_EQ(FieldText(MPParameter.FWRevision), FieldText(loaded.FWRevision));
  EXPECT_EQ(FieldText(MPParameter.SERIALMASK), "SN\"##\"");
}

// A key whose option is off is handled in one of two ways. SLCBlockNum is skipped, so the 42 of
// the first file survives the 7 of the second; EnableAPSTA takes 1 whatever the file says. Loading
// one configuration after another can therefore carry values over.
TEST_F(ConfigFileTest, UnreadKeysKeepThePreviousConfigurationsValues) {
  SystemIniSetting.ShowTProg = 1;
  WriteConfig("On.ini", "[RDT]\nSLCBlockNum=42\n[CID]\nEnableAPSTA=0\n");
  ASSERT_TRUE(LoadConfigIni(Path("On.ini")));
  EXPECT_EQ(+MPParameter.SLCBlockNum, 42);
  SystemIniSetting.ShowTProg = 0;
  WriteConfig("Off.ini", "[RDT]\nSLCBlockNum=7\n");
  ASSERT_TRUE(LoadConfigIni(Path("Off.ini")));
  EXPECT_EQ(+MPParameter.SLCBlockNum, 42);
  EXPECT_EQ(+MPParameter.EnableAPSTA, 1u);  // not shown: forced, not kept
}

// A save updates the existing file key by key and does not replace it. The PSID section, the
// authentication offsets and the VDT27Level key are loaded but not written, while EnableFWAuth is,
// and unknown keys and the leading comment line stay in place.
TEST_F(ConfigFileTest, SaveKeepsWhatItDoesNotWrite) {
  SystemIniSetting.FWAuthentication = 1;
  const std::string kept =
      "[PSID]\nPSIDCheck=1\nPSIDInfo=" + std::string(32, 'P') + "\nMSIDInfo=" + std::string(16, 'M') +
      "\nPSIDFromFile=0\n[FWAuth]\nFWAuthenticationOffset1=2A\nEnableFWAuth=0\n[CID]\nVDT27Level=3\n"
      "VDT12Enable=0\nLegacyKey=kept\n";
  WriteConfig("A.ini", "; product A\n" + kept);
  ASSERT_TRUE(LoadConfigIni(Path("A.ini")));
  EXPECT_EQ(+MPParameter.VDT27Level, 3);
  EXPECT_EQ(+MPParameter.VDT12Enable, 0u);
  // The record is changed after the load, so a save that did write one of these keys would show up
  // as a changed value in the file.
  MPParameter.PSIDCheck = 0;
  MPParameter.FWAuthenticationOffset[0] = 0x11;
  MPParameter.VDT27Level = 9;
  MPParameter.EnableFWAuth = 1;
  SaveConfigIni(Path("A.ini"));
  platform::IniFile saved(Path("A.ini"));
  EXPECT_EQ(saved.ReadString("PSID", "PSIDCheck", ""), "1");
  EXPECT_EQ(saved.ReadString("PSID", "PSIDInfo", ""), std::string(32, 'P'));
  EXPECT_EQ(saved.ReadString("FWAuth", "FWAuthenticationOffset1", ""), "2A");
  EXPECT_EQ(saved.ReadString("FWAuth", "EnableFWAuth", ""), "1");
  EXPECT_EQ(saved.ReadString("CID", "VDT27Level", ""), "3");
  EXPECT_EQ(saved.ReadString("CID", "LegacyKey", ""), "kept");
  std::string text = ReadConfig("A.ini");
  // An rfind limited to position 0 tests whether the text starts with the comment line and the
  // first section.
  EXPECT_EQ(text.rfind("; product A\r\n[PSID]\r\n", 0), 0u);
  // The first line feed has to follow a carriage return; the next check extends this to the whole
  // file, since converting it again must change nothing.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  EXPECT_EQ(platform::ToCrLf(text), text);
}

// With its option off, ModifyISPCID is forced to 1 on loading, and the save then replaces the 0 in
// the file with that 1. Enable4KChunk is left out although its own option is on, because
// Fw2Firmware takes precedence.
TEST_F(ConfigFileTest, OptionsDecideWhatIsWritten) {
  SystemIniSetting.ShowModifyISPCID = 0;
  SystemIniSetting.Show4KChunk = 1;
  SystemIniSetting.Fw2Firmware = 1;
  WriteConfig("A.ini", "[CID]\nModifyISPCID=0\n");
  ASSERT_TRUE(LoadConfigIni(Path("A.ini")));
  EXPECT_EQ(+MPParameter.ModifyISPCID, 1u);
  SaveConfigIni(Path("A.ini"));
  platform::IniFile saved(Path("A.ini"));
  EXPECT_EQ(saved.ReadString("CID", "ModifyISPCID", ""), "1");
  EXPECT_FALSE(saved.ValueExists("TESTPROCEDURE", "Enable4KChunk"));  // not with variant 2
}

// The plain save throws on a read-only file and leaves its content as it was. The other save
// removes the attribute first, and the file stays writable afterwards.
TEST_F(ConfigFileTest, FullSaveClearsTheReadOnlyAttribute) {
  WriteConfig("A.ini", "[TESTPROCEDURE]\nSERIALBEGIN=OLD\n");
  platform::SetReadOnly(Path("A.ini"), true);
  platform::CopyToField(MPParameter.SERIALBEGIN, "NEW");
  EXPECT_THROW(SaveConfigIni(Path("A.ini")), platform::IniWriteError);
  EXPECT_EQ(ReadConfig("A.ini"), "[TESTPROCEDURE]\r\nSERIALBEGIN=OLD\r\n");

  EXPECT_TRUE(ClearReadOnlyAndSaveConfig(Path("A.ini")));
  EXPECT_FALSE(platform::IsReadOnly(Path("A.ini")));
  EXPECT_EQ(platform::IniFile(Path("A.ini")).ReadString("TESTPROCEDURE", "SERIALBEGIN", ""), "NEW");
}

// With no edit bound, the loaded label is held elsewhere: FormatLabelText returns it and the next
// save writes it, so a configuration can pass through without a window.
TEST_F(ConfigFileTest, UnboundFormatLabelIsKeptForTheNextSave) {
  BindFormatLabelEdit(nullptr, nullptr);
  WriteConfig("A.ini", "[TESTPROCEDURE]\nFormatLabel=DATA\n");
  ASSERT_TRUE(LoadConfigIni(Path("A.ini")));
  EXPECT_EQ(FormatLabelText(), "DATA");
  SaveConfigIni(Path("B.ini"));
  EXPECT_EQ(platform::IniFile(Path("B.ini")).ReadString("TESTPROCEDURE", "FormatLabel", ""), "DATA");
}

// The settings dialogs read and write single keys with the loader's defaults and rules.
TEST_F(ConfigFileTest, SingleKeysFollowTheKeyTable) {
  WriteConfig("A.ini", "[RDT]\nSLCLoop=200\nRdtTestModeLoop=300\nErase=7\n[CID]\n");
  const platform::IniFile ini(Path("A.ini"));
  // The single-key reader applies the loader's limits: 200 is outside 0 to 127 and gives 1, 300 is
  // held to 255, and the flag Erase turns 7 into 1.
  EXPECT_EQ(ReadConfigNumber(ini, "RDT", "SLCLoop"), 1);
  EXPECT_EQ(ReadConfigNumber(ini, "RDT", "RdtTestModeLoop"), 255);
  EXPECT_EQ(ReadConfigNumber(ini, "RDT", "Erase"), 1);
  EXPECT_EQ(ReadConfigNumber(ini, "RDT", "TLCECCBitTH"), 100);
  EXPECT_EQ(ReadConfigNumber(ini, "TESTPROCEDURE", "CHSelect3"), 1);  // a family's default
  EXPECT_EQ(ReadConfigNumber(ini, "CID", "MT1"), 31);
  // The default is worked out at each read, so the same open file gives another MT1 once the
  // option changes.
  SystemIniSetting.Halvard = 1;
  EXPECT_EQ(ReadConfigNumber(ini, "CID", "MT1"), 33);  // a default of the options
  EXPECT_EQ(ReadConfigText(ini, "RDT", "TestBlockCnt"), "0");
  // These must be refused instead of quietly yielding a default: a name too long or too short, a
  // key in the wrong section, a family member with an index that is too high, missing or signed, a
  // text key read as a number, and keys such as SNINDEX that are not offered as plain numbers.
  for (auto [section, key] : std::vector<std::pair<const char*, const char*>>{
           {"RDT", "SLCLoops"}, {"RDT", "SLCLoo"}, {"CID", "SLCLoop"}, {"TESTPROCEDURE", "CHSelect4"},
           {"TESTPROCEDURE", "CHSelect"}, {"TESTPROCEDURE", "CHSelect+1"}, {"RDT", "TestBlockCnt"},
           {"TESTPROCEDURE", "SNINDEX"}, {"FWAuth", "FWAuthenticationOffset1"}}) {
    EXPECT_THROW(ReadConfigNumber(ini, section, key), std::invalid_argument) << section << " " << key;
  }
  EXPECT_THROW(ReadConfigText(ini, "RDT", "SLCLoop"), std::invalid_argument);

  _TestProcedureStruct record;
  // Setting a value follows the same rules as loading. The family index counts from 0, so CH2 is
  // element 2; the flag Read stores 5 as 1; and the text is cut to seven characters.
  SetConfigNumber(record, "TESTPROCEDURE", "SchmittWindowCH2", 3);
  SetConfigNumber(record, "RDT", "Read", 5);
  SetConfigText(record, "RDT", "TestBlockCnt", "123456789");
  EXPECT_EQ(+record.SchmittWindowCH[2], 3);
  EXPECT_EQ(+record.Read, 1u);
  EXPECT_EQ(FieldText(record.TestBlockCnt), "1234567");
  platform::IniFile out(Path("B.ini"));
  for (const char* key : {"SchmittWindowCH2", "ManualDriving"}) WriteConfigKey(out, record, "TESTPROCEDURE", key);
  for (const char* key : {"Read", "TestBlockCnt"}) WriteConfigKey(out, record, "RDT", key);
  // The file is read while the writer still exists, so each key must already be on disk when
  // WriteConfigKey returns. ManualDriving shows that a field left at 0 is written too.
  EXPECT_EQ(ReadConfig("B.ini"),
            "[TESTPROCEDURE]\r\nSchmittWindowCH2=3\r\nManualDriving=0\r\n[RDT]\r\nRead=1\r\nTestBlockCnt=1234567\r\n");
}

// The converter accepts hexadecimal digits only, in either case, and refuses an empty text, a
// prefix, a sign, a blank and nine digits. It returns 0x1FF in full; the cut to one byte happens
// when the loader stores the value.
TEST_F(ConfigFileTest, AuthenticationOffsetsConvertAsHexadecimalDigitsWithoutPrefix) {
  const std::vector<std::pair<std::string_view, std::optional<int32_t>>> cases = {
      {"A5", 0xA5}, {"a5", 0xA5}, {"5", 5}, {"0a5", 0xA5}, {"1FF", 0x1FF},
      {"", std::nullopt}, {"G1", std::nullopt}, {"0x44", std::nullopt}, {"-5", std::nullopt},
      {"A 5", std::nullopt}, {"123456789", std::nullopt}};
  for (const auto& [text, value] : cases) EXPECT_EQ(FWAuthenticationOffsetValue(text), value) << text;
}

}  // namespace
