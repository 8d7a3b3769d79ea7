/*
 * Checks the reading and writing of System.ini and what the reader derives from the firmware
 * folder beside it. A test lays out a program folder, calls ReadSystemIni and looks at the globals
 * it fills: SystemIniSetting, FirmwareFolder and the image sizes. AppDir has to name the program
 * folder before the call, which the fixture and OtherProgramFolder see to. The table kKeys serves
 * the tests for a missing file, missing keys and a full file, and the last tests cover the
 * functions that write a single key.
 */
#include "config/SystemIni.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "device/CommonServices.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace {

using S = __SYSTEM_INI;

// Every number and flag key of System.ini but the four customer keys, with its default in a
// System.ini that lacks the key (no firmware-variant folder present).
struct KeySpec {
  const char* section;
  const char* key;
  // A pointer to member, so that one loop can check the whole table through
  // SystemIniSetting.*spec.field.
  int32_t S::*field;
  // Holds for a System.ini that exists; without the file the field is 0, whatever stands here.
  int32_t defaultValue;
  // A flag is read as 0 or 1, so the full-file test writes the opposite of its default; other keys
  // get a number of their own.
  bool flag;
};
// The rows of a section have to stand together, because the full-file test writes a section header
// whenever the section name changes from one row to the next. A row put elsewhere would open its
// section a second time.
const KeySpec kKeys[] = {
    {"INITIAL", "IsLoadConfigFrom", &S::IsLoadConfigFrom, 0, true},
    {"RS232", "ComportIndex", &S::ComportIndex, 0, false},
    {"RS232", "EnableUART", &S::EnableUART, 0, true},
    {"RS232", "RS232Parity", &S::RS232Parity, 2, false},
    {"TCP/IP", "IPHigh", &S::IPHigh, 127, false},
    {"TCP/IP", "IPMid1", &S::IPMid1, 0, false},
    {"TCP/IP", "IPMid2", &S::IPMid2, 0, false},
    {"TCP/IP", "IPLow", &S::IPLow, 1, false},
    {"TCP/IP", "Port", &S::Port, 20000, false},
    {"FUNCTION", "ENABLENEWPSD", &S::ENABLENEWPSD, 0, true},
    {"FUNCTION", "ShowTesterDebug", &S::ShowTesterDebug, 0, true},
    {"FUNCTION", "ShowOneSlotTesterDebug", &S::ShowOneSlotTesterDebug, 0, true},
    {"FUNCTION", "SetPMIC", &S::SetPMIC, 0, true},
    {"FUNCTION", "ENABLEBARCODE", &S::ENABLEBARCODE, 0, true},
    {"FUNCTION", "SaveSHA256", &S::SaveSHA256, 0, true},
    {"FUNCTION", "ENABLECLEARSMARTFEATURE", &S::ENABLECLEARSMARTFEATURE, 0, true},
    {"FUNCTION", "UseInboxDriver", &S::UseInboxDriver, 0, true},
    {"FUNCTION", "EnableDebugLog", &S::EnableDebugLog, 1, true},
    {"FUNCTION", "ENABLENETCONNECT", &S::ENABLENETCONNECT, 0, true},
    {"FUNCTION", "AUTOCONNECTNET", &S::AUTOCONNECTNET, 0, true},
    {"FUNCTION", "DoEraseSysBlock", &S::DoEraseSysBlock, 0, true},
    {"FUNCTION", "OnlyCheckB1xSameGrade", &S::OnlyCheckB1xSameGrade, 0, true},
    {"FUNCTION", "UseBetaDataBase", &S::UseBetaDataBase, 0, true},
    {"FUNCTION", "BetaPackage", &S::BetaPackage, 0, true},
    {"FUNCTION", "UnLockReadOnly", &S::UnLockReadOnly, 0, true},
    {"FUNCTION", "EnableRestoreInfo", &S::EnableRestoreInfo, 0, true},
    {"FUNCTION", "CheckMPInfoAndInfoBlockData", &S::CheckMPInfoAndInfoBlockData, 0, true},
    {"OPTION", "SN16", &S::SN16, 0, true},
    {"OPTION", "SaveLogFile", &S::SaveLogFile, 1, true},
    {"OPTION", "ShowDoNotPowerOff", &S::ShowDoNotPowerOff, 0, true},
    {"OPTION", "ShowRDTDebugSetting", &S::ShowRDTDebugSetting, 0, true},
    {"OPTION", "UseLightSwitchPage", &S::UseLightSwitchPage, 0, true},
    {"OPTION", "ShowRepeatMP", &S::ShowRepeatMP, 0, true},
    {"OPTION", "ShowDisableTranAdj", &S::ShowDisableTranAdj, 0, true},
    {"OPTION", "DoNotEraseBad", &S::DoNotEraseBad, 0, true},
    {"OPTION", "ShowMoreIDEMA", &S::ShowMoreIDEMA, 0, true},
    {"OPTION", "ShowCHCEMap", &S::ShowCHCEMap, 0, true},
    {"OPTION", "ShowMostUsedCID", &S::ShowMostUsedCID, 1, true},
    {"OPTION", "DoNotCheckFlashConfiguration", &S::DoNotCheckFlashConfiguration, 1, true},
    {"OPTION", "FWAuthentication", &S::FWAuthentication, 0, true},
    {"OPTION", "PowerOnTimeOut", &S::PowerOnTimeOut, 0, false},
    {"OPTION", "ReadRDTThenPowerOff", &S::ReadRDTThenPowerOff, 1, false},
    {"OPTION", "ShowTestTester", &S::ShowTestTester, 0, true},
    {"OPTION", "RDTTurnOnStop", &S::RDTTurnOnStop, 1, false},
    {"OPTION", "DoClearSmart", &S::DoClearSmart, 0, true},
    {"OPTION", "SaveProductionModeBin", &S::SaveProductionModeBin, 0, true},
    {"OPTION", "ForceCutOffTimeOut", &S::ForceCutOffTimeOut, 0, false},
    {"OPTION", "EnCheckProgTime", &S::EnCheckProgTime, 0, true},
    {"OPTION", "AlwaysSimplePowerOn", &S::AlwaysSimplePowerOn, 0, true},
    {"OPTION", "EnShallowEraseChk", &S::EnShallowEraseChk, 0, true},
    {"OPTION", "ShowScanBadCount", &S::ShowScanBadCount, 0, true},
    {"OPTION", "EnModifyNPSS", &S::EnModifyNPSS, 0, true},
    {"OPTION", "ShowUseInboxDriver", &S::ShowUseInboxDriver, 0, true},
    {"OPTION", "ShowCheckPCIeLane", &S::ShowCheckPCIeLane, 0, true},
    {"OPTION", "FixedMPTitle", &S::FixedMPTitle, 0, true},
    {"OPTION", "ShowDownloadSPI", &S::ShowDownloadSPI, 0, true},
    {"OPTION", "Show4KChunk", &S::Show4KChunk, 0, true},
    {"OPTION", "ShowSpareRatio", &S::ShowSpareRatio, 0, true},
    {"OPTION", "RDTResultSize", &S::RDTResultSize, 0, false},
    {"OPTION", "ShowDisableHMB", &S::ShowDisableHMB, 0, true},
    {"OPTION", "ShowMultiNameSpace", &S::ShowMultiNameSpace, 0, true},
    {"OPTION", "ShowModifyISPCID", &S::ShowModifyISPCID, 0, true},
    {"OPTION", "ShowEraseSystemBlock", &S::ShowEraseSystemBlock, 0, true},
    {"OPTION", "CheckB1xMix", &S::CheckB1xMix, 0, true},
    {"OPTION", "ShowOnlyCheckB1xMix", &S::ShowOnlyCheckB1xMix, 0, true},
    {"OPTION", "AutoBarCode", &S::AutoBarCode, 0, true},
    {"OPTION", "ShowWholeCardSLC", &S::ShowWholeCardSLC, 0, true},
    {"OPTION", "ENABLECLEARSMARTTOOL", &S::ENABLECLEARSMARTTOOL, 0, true},
    {"OPTION", "ShowModifyVDT", &S::ShowModifyVDT, 0, true},
    {"OPTION", "ShowPreCR", &S::ShowPreCR, 0, true},
    {"OPTION", "LoadA2", &S::LoadA2, 1, true},
    {"OPTION", "ShowSLCModeSize", &S::ShowSLCModeSize, 0, true},
    {"OPTION", "UseLightSwitch5813Bin", &S::UseLightSwitch5813Bin, 0, true},
    {"OPTION", "ShowDisableODT", &S::ShowDisableODT, 0, true},
    {"OPTION", "BridgePowerOnDelay", &S::BridgePowerOnDelay, 0, false},
    {"OPTION", "FormatPowerOnDelay", &S::FormatPowerOnDelay, 8000, false},
    {"OPTION", "RepeatMPFailStop", &S::RepeatMPFailStop, 0, true},
    {"OPTION", "ShowRWODTAlwaysOn", &S::ShowRWODTAlwaysOn, 0, true},
    {"OPTION", "USBRDTResultDoNotPowerOff", &S::USBRDTResultDoNotPowerOff, 1, true},
    {"OPTION", "BypassB16SpecialID", &S::BypassB16SpecialID, 0, true},
    {"OPTION", "ShowSupportRPMB", &S::ShowSupportRPMB, 0, true},
    {"OPTION", "ShowEnableAPSTA", &S::ShowEnableAPSTA, 0, true},
    {"OPTION", "ShowATAPassThrough", &S::ShowATAPassThrough, 0, true},
    {"OPTION", "ShowIrstPassthrough", &S::ShowIrstPassthrough, 0, true},
    {"OPTION", "ShowEnableWriteProtect", &S::ShowEnableWriteProtect, 0, true},
    {"OPTION", "ShowEnableBdgScan", &S::ShowEnableBdgScan, 0, true},
    {"OPTION", "ShowBadBlockByPlane", &S::ShowBadBlockByPlane, 0, true},
    {"OPTION", "ShowFixModeEraseCntTH", &S::ShowFixModeEraseCntTH, 0, true},
    {"OPTION", "ShowBypassExtPwrDn", &S::ShowBypassExtPwrDn, 0, true},
    {"OPTION", "ShowEfuseSecurity", &S::ShowEfuseSecurity, 0, true},
    {"OPTION", "FixPortEnable", &S::FixPortEnable, 0, true},
    {"OPTION", "FormatEnable", &S::FormatEnable, 0, true},
    {"OPTION", "ManualMagTable", &S::ManualMagTable, 0, true},
    {"OPTION", "ShowCheckTProg", &S::ShowCheckTProg, 0, true},
    {"OPTION", "ShowSlcTProgSorting", &S::ShowSlcTProgSorting, 0, true},
    {"OPTION", "ShowTlcTProgSorting", &S::ShowTlcTProgSorting, 0, true},
    {"OPTION", "ShowSlcNsPercentage", &S::ShowSlcNsPercentage, 0, true},
    {"OPTION", "EnablePPID", &S::EnablePPID, 0, true},
    {"OPTION", "ShowGUID", &S::ShowGUID, 0, true},
    {"OPTION", "StatusBinSize", &S::StatusBinSize, -1, false},
    {"OPTION", "EnProductionMode", &S::EnProductionMode, 0, true},
    {"OPTION", "ForceShowPowerOnOff", &S::ForceShowPowerOnOff, 0, true},
    {"OPTION", "ShowSmartTemperature", &S::ShowSmartTemperature, 0, true},
    {"OPTION", "ShowChangeDeviceDialog", &S::ShowChangeDeviceDialog, 0, true},
    {"OPTION", "ShowOneButtonShowRDTResult", &S::ShowOneButtonShowRDTResult, 0, true},
    {"OPTION", "WendmarkMPMode", &S::WendmarkMPMode, 0, true},
    {"OPTION", "ShowRXBIST", &S::ShowRXBIST, 0, true},
    {"OPTION", "ShowFFU", &S::ShowFFU, 0, true},
    {"OPTION", "ShowSecurity", &S::ShowSecurity, 0, true},
    {"OPTION", "ShowSupportPSID", &S::ShowSupportPSID, 0, true},
    {"OPTION", "EnableLoadPSID", &S::EnableLoadPSID, 0, true},
    {"OPTION", "KMBMPMode", &S::KMBMPMode, 0, true},
    {"OPTION", "ShowTProg", &S::ShowTProg, 0, true},
    {"OPTION", "BarcodeSNRightJustify", &S::BarcodeSNRightJustify, 0, true},
    {"OPTION", "SaveSNIni", &S::SaveSNIni, 0, true},
    {"OPTION", "ShowRDTDisableThermalThrottle", &S::ShowRDTDisableThermalThrottle, 0, true},
    {"OPTION", "FlashChipODTOff", &S::FlashChipODTOff, 0, true},
    {"OPTION", "ShowRdtTestMode", &S::ShowRdtTestMode, 0, true},
    {"OPTION", "ShowRdtRetryEnable", &S::ShowRdtRetryEnable, 0, true},
    {"OPTION", "ShowRdtNandDelayMin", &S::ShowRdtNandDelayMin, 0, true},
};

class SystemIniTest : public test_support::StationFolderTest {
 protected:
  // Runs after the base fixture's constructor. The expected firmware paths are built from AppDir
  // too, so reader and tests start from the same folder.
  SystemIniTest() { AppDir = GetExeFolder(); }
  ~SystemIniTest() override { AppDir.clear(); }

  void WriteSystemIni(const std::string& text) { WriteFile("System.ini", text); }
};

// Runs the reader in a program folder of its own, for cases that lay out different folders.
class OtherProgramFolder {
 public:
  OtherProgramFolder() {
    // Both are switched together: the program folder of the platform layer and the global AppDir,
    // from which the expected firmware paths are built.
    platform::SetProgramFolder(folder_.Path());
    AppDir = folder_.Path();
  }
  ~OtherProgramFolder() {
    // The destructor's body runs before the members are destroyed, so both settings point away
    // from the temporary folder by the time it goes.
    platform::SetProgramFolder(previous_);
    AppDir = previous_;
  }
  std::string operator/(const std::string& relative) const { return folder_ / relative; }

 private:
  // Initialized before the constructor's body changes the program folder, so it holds the folder
  // that was in force until then.
  std::string previous_ = platform::ProgramFolder();
  test_support::TemporaryFolder folder_;
};

TEST_F(SystemIniTest, MissingFileLeavesEverythingZero) {
  // Values left from an earlier read, one for each kind of global: a setting, the folder and an
  // image size. The reader has to clear them even though it finds no file.
  SystemIniSetting.Port = 5;
  FirmwareFolder = "stale";
  IspImageSize = 7;
  ReadSystemIni();
  // Zero also applies to keys with another default: Port is 0 here and not 20000, StatusBinSize 0
  // and not -1.
  for (const KeySpec& spec : kKeys) EXPECT_EQ(SystemIniSetting.*spec.field, 0) << spec.key;
  EXPECT_EQ(SystemIniSetting.Halvard, 0);
  EXPECT_EQ(SystemIniSetting.IniName, "");
  EXPECT_EQ(SystemIniSetting.ConfigFromPath[0], '\0');
  EXPECT_EQ(FirmwareFolder, "");
  EXPECT_EQ(IspImageSize, 0);
}

TEST_F(SystemIniTest, MissingKeysTakeTheirDefaults) {
  // One empty section is enough for the file to count as present, which is what turns the zeros of
  // the previous test into defaults.
  WriteSystemIni("[OPTION]\r\n");
  ReadSystemIni();
  for (const KeySpec& spec : kKeys) EXPECT_EQ(SystemIniSetting.*spec.field, spec.defaultValue) << spec.key;
  EXPECT_EQ(SystemIniSetting.NEWPASSWORDSTR, "");
  // With no firmware folder present, the reader still settles on a path, that of its last choice.
  EXPECT_EQ(FirmwareFolder, AppDir + "Firmware/B27A/");
}

TEST_F(SystemIniTest, FullFileFillsEveryField) {
  // The text keys, which the table of numbers cannot hold. They are written directly under the
  // header of their section.
  const std::map<std::string, std::string> textKeys = {
      {"INITIAL", "IniName=Product A\r\nLoadConfigName=Outside\r\nConfigFromPath=/media/stick/Outside.ini\r\n"},
      {"FUNCTION", "NEWPASSWORDSTR=secret\r\n"}};
  std::string text;
  std::string section;
  std::vector<int32_t> expected;
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    const KeySpec& spec = kKeys[i];
    // Each value differs from the default, so a key that is not read shows up. The numbers also
    // differ from one another, which exposes mixed-up keys: ComportIndex, row 1, gets 9001 and
    // RS232Parity, row 3, gets 9003. Starting at 9000 keeps FormatPowerOnDelay above its lower
    // limit of 8000. The flags that default to 0 are all switched on, among them ShowCheckTProg,
    // without which the two TProg sorting flags would read as 0.
    int32_t value = spec.flag ? !spec.defaultValue : static_cast<int32_t>(9000 + i);
    // The first row of a section writes its header; section starts empty, so the very first row
    // does so too.
    if (spec.section != section) {
      section = spec.section;
      text += "[" + section + "]\r\n";
      if (textKeys.contains(section)) text += textKeys.at(section);
    }
    text += std::string(spec.key) + "=" + std::to_string(value) + "\r\n";
    expected.push_back(value);
  }
  WriteSystemIni(text);
  ReadSystemIni();
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    int32_t value = expected[i];
    // Read only with the firmware variant 2, which this folder choice does not give.
    if (std::string_view(kKeys[i].key) == "ShowSlcNsPercentage") value = 0;
    EXPECT_EQ(SystemIniSetting.*kKeys[i].field, value) << kKeys[i].key;
  }
  EXPECT_EQ(SystemIniSetting.IniName, "Product A");
  EXPECT_EQ(SystemIniSetting.LoadConfigName, "Outside");
  EXPECT_STREQ(SystemIniSetting.ConfigFromPath, "/media/stick/Outside.ini");
  EXPECT_EQ(SystemIniSetting.NEWPASSWORDSTR, "secret");
}

TEST_F(SystemIniTest, ReadRulesOfSingleKeys) {
  // A text that is no number gives the default, so "abc" leaves EnableDebugLog at 1. Hexadecimal
  // is read, 0x4E21 being 20001. Section and key names ignore case, and a flag of 7 becomes 1.
  // FormatPowerOnDelay has a floor: 100 and -5 become 8000, while 9000 stays. A sorting flag
  // counts only with ShowCheckTProg on.
  struct Case {
    const char* lines;
    int32_t S::*field;
    int32_t expected;
  } cases[] = {
      {"[FUNCTION]\r\nEnableDebugLog=abc\r\n", &S::EnableDebugLog, 1},
      {"[FUNCTION]\r\nEnableDebugLog=0x0\r\n", &S::EnableDebugLog, 0},
      {"[function]\r\nenabledebuglog=7\r\n", &S::EnableDebugLog, 1},
      {"[TCP/IP]\r\nPort=0x4E21\r\n", &S::Port, 20001},
      {"[OPTION]\r\nFormatPowerOnDelay=100\r\n", &S::FormatPowerOnDelay, 8000},
      {"[OPTION]\r\nFormatPowerOnDelay=-5\r\n", &S::FormatPowerOnDelay, 8000},
      {"[OPTION]\r\nFormatPowerOnDelay=9000\r\n", &S::FormatPowerOnDelay, 9000},
      {"[OPTION]\r\nShowCheckTProg=0\r\nShowSlcTProgSorting=1\r\n", &S::ShowSlcTProgSorting, 0},
      {"[OPTION]\r\nShowCheckTProg=1\r\nShowTlcTProgSorting=1\r\n", &S::ShowTlcTProgSorting, 1},
      {"[OPTION]\r\nStatusBinSize=2\r\n", &S::StatusBinSize, 2},
  };
  for (const Case& c : cases) {
    // Replaces the file of the round before, so each case is read with its own keys and defaults
    // for the rest.
    WriteSystemIni(c.lines);
    ReadSystemIni();
    EXPECT_EQ(SystemIniSetting.*c.field, c.expected) << c.lines;
  }
}

TEST_F(SystemIniTest, OverlongOutsidePathIsCutToItsField) {
  WriteSystemIni("[INITIAL]\r\nConfigFromPath=" + std::string(600, 'p') + "\r\n");
  ReadSystemIni();
  // The view ends at the first zero byte, so the comparison checks both that 519 of the 600
  // characters were kept and that the field is terminated right after them.
  EXPECT_EQ(std::string_view(SystemIniSetting.ConfigFromPath), std::string(519, 'p'));
}

// The customer keys come first and fix the folder whether it exists or not. Without them the
// folders present decide, in a fixed order: RX/BiCS3, TSB/BiCS3, SamsungV4, then B17 and B16, with
// B27A when none is there.
TEST_F(SystemIniTest, CustomerModeAndFolderChoice) {
  struct Case {
    const char* name;
    const char* option;
    std::vector<const char*> folders;
    const char* folder;
    // The expected settings after the read, which can differ from the keys in the file. Brevik=1
    // with Halvard2=1 gives Halvard 1 and Halvard2 0; Halvard2=1 sets Halvard to 1 even against
    // Halvard=0. ChannelFW2=1 falls back to 0 when a customer key or one of the first three
    // folders decides, and sets Fw2Firmware when it stays.
    int32_t halvard, halvard2, brevik, channelFw2, fw2;
  } cases[] = {
      {"Brevik alone", "Brevik=1\r\nHalvard2=1\r\nChannelFW2=1\r\n", {}, "TSB/BiCS4/", 1, 0, 1, 0, 0},
      {"Halvard2 overrides Halvard", "Halvard2=1\r\nHalvard=0\r\n", {}, "RX/BiCS3/", 1, 1, 0, 0, 0},
      {"Halvard without a test", "Halvard=1\r\n", {"B17/"}, "RX/BiCS3/", 1, 0, 0, 0, 0},
      {"first family present", "ChannelFW2=1\r\n", {"RX/BiCS3/", "SamsungV4/"}, "RX/BiCS3/", 0, 0, 0, 0, 0},
      {"second family present", "", {"SamsungV4/", "TSB/BiCS3/"}, "TSB/BiCS3/", 0, 0, 0, 0, 0},
      {"third family present", "", {"SamsungV4/", "B17/"}, "SamsungV4/", 0, 0, 0, 0, 0},
      {"variant-2 folder B17", "", {"B16/", "B17/"}, "B17/", 0, 0, 0, 0, 0},
      {"variant-2 folder B16", "ChannelFW2=1\r\n", {"B16/"}, "B16/", 0, 0, 0, 1, 1},
      {"no folder at all", "ChannelFW2=1\r\n", {}, "B27A/", 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    // A new folder for each case, since a firmware folder left by the case before would take part
    // in the choice.
    OtherProgramFolder folder;
    platform::WriteTextFile(folder / "System.ini", std::string("[OPTION]\r\n") + c.option);
    for (const char* relative : c.folders) platform::CreateDirectories(folder / ("Firmware/" + std::string(relative)));
    ReadSystemIni();
    EXPECT_EQ(FirmwareFolder, AppDir + "Firmware/" + c.folder) << c.name;
    EXPECT_EQ(SystemIniSetting.Halvard, c.halvard) << c.name;
    EXPECT_EQ(SystemIniSetting.Halvard2, c.halvard2) << c.name;
    EXPECT_EQ(SystemIniSetting.Brevik, c.brevik) << c.name;
    EXPECT_EQ(SystemIniSetting.ChannelFW2, c.channelFw2) << c.name;
    EXPECT_EQ(SystemIniSetting.Fw2Firmware, c.fw2) << c.name;
    // No case here has image files, and this flag depends on their sizes.
    EXPECT_EQ(SystemIniSetting.Fw2LargeCore1, 0) << c.name;
  }
}

// ChannelFW2=1 without any folder leads to variant 2, where several defaults change: the four
// flags expected as 1 and RDTResultSize, 3424, would all be 0 otherwise. ShowSlcNsPercentage is
// read from the file in this variant, unlike in the full-file test.
TEST_F(SystemIniTest, VariantTwoBySettingGivesItsDefaults) {
  WriteSystemIni("[OPTION]\r\nChannelFW2=1\r\nShowSlcNsPercentage=1\r\n");
  ReadSystemIni();
  EXPECT_EQ(SystemIniSetting.Fw2Firmware, 1);
  EXPECT_EQ(SystemIniSetting.ShowModifyISPCID, 1);
  EXPECT_EQ(SystemIniSetting.ShowDisableHMB, 1);
  EXPECT_EQ(SystemIniSetting.ShowEnableWriteProtect, 1);
  EXPECT_EQ(SystemIniSetting.ShowEnableBdgScan, 1);
  EXPECT_EQ(SystemIniSetting.ShowMultiNameSpace, 0);
  EXPECT_EQ(SystemIniSetting.RDTResultSize, 3424);
  EXPECT_EQ(SystemIniSetting.ShowSlcNsPercentage, 1);
}

TEST_F(SystemIniTest, ImageSizesAndTheFlagsTheyDecide) {
  // The limits are 655360 bytes for core 0 and 131072 for core 1, and a size has to exceed its
  // limit. In B17, 655361 with 131073 sets all four flags. With core 0 at exactly 655360 only
  // LargeCore1Isp remains, as it looks at core 1 alone; with core 1 at exactly 131072 Fw2Firmware
  // and ShowMultiNameSpace remain. In B16 the size of core 0 does not lead to variant 2.
  struct Case {
    const char* folder;
    const char* option;
    size_t core0, core1;
    int32_t largeCore1, fw2, fw2LargeCore1, showMultiNameSpace;
  } cases[] = {
      {"B17/", "", 655361, 131073, 1, 1, 1, 1},
      {"B17/", "", 655360, 131073, 1, 0, 0, 0},
      {"B17/", "", 655361, 131072, 0, 1, 0, 1},
      {"B16/", "", 655361, 131073, 1, 0, 0, 0},
      // Variant 2 by setting: the size test does not run, so Fw2LargeCore1 stays 0.
      {"B17/", "ChannelFW2=1\r\n", 655361, 131073, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    OtherProgramFolder folder;
    platform::WriteTextFile(folder / "System.ini", std::string("[OPTION]\r\n") + c.option);
    std::string images = folder / ("Firmware/" + std::string(c.folder));
    platform::CreateDirectories(images);
    auto write = [&](const char* name, size_t size) {
      // The sizes alone are checked, so the content is a filler byte.
      platform::WriteFileBytes(images + name, std::vector<uint8_t>(size, 0xA5));
    };
    write("ISP5813RN_core0.bin", c.core0);
    write("ISP5813RN_core1.bin", c.core1);
    // Its core 1 counterpart is not written, so that a missing image is seen to give the size 0
    // while the others are measured.
    write("ISP5813RN_RDT_core0.bin", 1000);
    ReadSystemIni();
    // Names the folder, option and sizes in a failure message, since two rows can share a folder
    // and differ by a single byte.
    std::string label = std::string(c.folder) + c.option + std::to_string(c.core0) + "/" + std::to_string(c.core1);
    EXPECT_EQ(IspImageSize, static_cast<int32_t>(c.core0)) << label;
    EXPECT_EQ(IspCore1Size, static_cast<int32_t>(c.core1)) << label;
    EXPECT_EQ(RdtIspCore0Size, 1000) << label;
    EXPECT_EQ(RdtIspCore1Size, 0) << label;
    EXPECT_EQ(SystemIniSetting.LargeCore1Isp, c.largeCore1) << label;
    EXPECT_EQ(SystemIniSetting.Fw2Firmware, c.fw2) << label;
    EXPECT_EQ(SystemIniSetting.Fw2LargeCore1, c.fw2LargeCore1) << label;
    EXPECT_EQ(SystemIniSetting.ShowMultiNameSpace, c.showMultiNameSpace) << label;
  }
}

// Each read takes System.ini and the images as they are then: a file without any section is
// a System.ini all the same, a key or an image changed since the last read is seen, and a file
// removed since reads as missing.
TEST_F(SystemIniTest, EachReadSeesTheFilesAsTheyAreThen) {
  OtherProgramFolder folder;
  // The return value tells an empty file from a missing one: true here, with the default port, and
  // false at the end of the test, with port 0.
  platform::WriteTextFile(folder / "System.ini", "");
  EXPECT_TRUE(ReadSystemIni());
  EXPECT_EQ(SystemIniSetting.Port, 20000);

  const std::string images = folder / "Firmware/B17/";
  platform::CreateDirectories(images);
  platform::WriteFileBytes(images + "ISP5813RN_core0.bin", std::vector<uint8_t>(655361, 0));
  // Exactly at the limit for core 1, so LargeCore1Isp is 0 at first. The second read finds one
  // byte more, 131073, and turns it on.
  platform::WriteFileBytes(images + "ISP5813RN_core1.bin", std::vector<uint8_t>(131072, 0));
  platform::WriteTextFile(folder / "System.ini", "[TCP/IP]\r\nPort=1\r\n");
  EXPECT_TRUE(ReadSystemIni());
  EXPECT_EQ(SystemIniSetting.Port, 1);
  EXPECT_EQ(SystemIniSetting.LargeCore1Isp, 0);

  // A reader that took an unchanged file size to mean unchanged content would still report port 1.
  platform::WriteTextFile(folder / "System.ini", "[TCP/IP]\r\nPort=2\r\n");  // of the same size
  platform::WriteFileBytes(images + "ISP5813RN_core1.bin", std::vector<uint8_t>(131073, 0));
  EXPECT_TRUE(ReadSystemIni());
  EXPECT_EQ(SystemIniSetting.Port, 2);
  EXPECT_EQ(IspCore1Size, 131073);
  EXPECT_EQ(SystemIniSetting.LargeCore1Isp, 1);
  // Follows from both images: core 0 was already above its limit in B17, and core 1 now is as
  // well.
  EXPECT_EQ(SystemIniSetting.Fw2LargeCore1, 1);

  // The settings of the last successful read must not survive the file: the port goes from 2 to 0.
  platform::DeleteFile(folder / "System.ini");
  EXPECT_FALSE(ReadSystemIni());
  EXPECT_EQ(SystemIniSetting.Port, 0);
}

TEST_F(SystemIniTest, SingleKeyWritersWriteOnlyIntoAnExistingFile) {
  // With no System.ini these calls have no effect; in particular they do not create a file holding
  // one key, after which the reader would use defaults in place of zeros.
  WriteSystemIniFlag(kSystemIniOption, "SaveLogFile", true);
  WriteSystemIniInteger(kSystemIniRs232, "ComportIndex", 3);
  WriteSystemIniString(kSystemIniInitial, "LoadConfigName", "Outside");
  EXPECT_FALSE(platform::FileExists(SystemIniPath()));

  // The comment and the unknown key have to survive the writes, and two of the sections written to
  // are not there yet.
  WriteSystemIni("[OPTION]\r\nSN16=1\r\n; kept\r\n[FUNCTION]\r\nUnknownKey=x\r\n");
  WriteSystemIniFlag(kSystemIniFunction, "DoNotPowerOff", true);
  WriteSystemIniFlag(kSystemIniOption, "SaveLogFile", false);
  WriteSystemIniInteger(kSystemIniTcpIp, "Port", 20001);
  WriteSystemIniString(kSystemIniInitial, "LoadConfigName", "Outside");
  // The whole text is compared, which fixes the places too. A new key goes to the end of its
  // section, so SaveLogFile follows the comment in [OPTION]; a new section goes to the end of the
  // file, in the order of the calls.
  EXPECT_EQ(ReadFile("System.ini"),
            "[OPTION]\r\nSN16=1\r\n; kept\r\nSaveLogFile=0\r\n[FUNCTION]\r\nUnknownKey=x\r\nDoNotPowerOff=1\r\n"
            "[TCP/IP]\r\nPort=20001\r\n[INITIAL]\r\nLoadConfigName=Outside\r\n");
}

TEST_F(SystemIniTest, IniNameIsStoredAsTheBareConfigurationName) {
  // Unlike the single-key writers above, this function creates System.ini when there is none. The
  // folder and the extension are taken off the name.
  SaveIniNameToSystemIni("C:\\Station\\Config\\Product A.ini");
  EXPECT_EQ(ReadFile("System.ini"), "[INITIAL]\r\nIniName=Product A\r\n");
  struct Case {
    const char* name;
    // The last extension alone is removed, so A.B.ini gives A.B. A folder may be written with
    // either kind of slash, and a bare drive prefix goes as well: C:Plain gives Plain.
    const char* stored;
  } cases[] = {{"Default.ini", "Default"}, {"/opt/station/Config/A.B.ini", "A.B"}, {"C:Plain", "Plain"}};
  for (const Case& c : cases) {
    SaveIniNameToSystemIni(c.name);
    // The fallback "?" is none of the expected names, so a key that was not written fails the
    // comparison.
    EXPECT_EQ(platform::IniFile(SystemIniPath()).ReadString("INITIAL", "IniName", "?"), c.stored) << c.name;
  }
}

}  // namespace
