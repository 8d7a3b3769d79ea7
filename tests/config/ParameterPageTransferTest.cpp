#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/ConfigFile.h"
#include "config/ParameterPage.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "platform/FixedText.h"
#include "platform/IniFile.h"
#include "tests/config/MainWindowPagesTest.h"
#include "toolkit/Operator.h"

namespace {

using platform::CopyToField;
using platform::FieldText;

void NoOptions(__SYSTEM_INI&) {}

// Every option that shows a gated control, in the Halvard mode, with the longer lists.
void EveryGate(__SYSTEM_INI& s) {
  s.Halvard = 1;
  for (int32_t __SYSTEM_INI::*option :
       {&__SYSTEM_INI::ShowScanBadCount,       &__SYSTEM_INI::Show4KChunk,           &__SYSTEM_INI::ShowWholeCardSLC,
        &__SYSTEM_INI::ShowDisableODT,         &__SYSTEM_INI::ShowCheckPCIeLane,     &__SYSTEM_INI::ShowCheckTProg,
        &__SYSTEM_INI::ShowSlcTProgSorting,    &__SYSTEM_INI::ShowTlcTProgSorting,   &__SYSTEM_INI::ShowSlcNsPercentage,
        &__SYSTEM_INI::ShowPreCR,              &__SYSTEM_INI::EnModifyNPSS,          &__SYSTEM_INI::ShowModifyISPCID,
        &__SYSTEM_INI::ShowMultiNameSpace,     &__SYSTEM_INI::ShowDisableHMB,        &__SYSTEM_INI::ShowModifyVDT,
        &__SYSTEM_INI::ShowSecurity,           &__SYSTEM_INI::ShowSupportRPMB,       &__SYSTEM_INI::ShowEnableAPSTA,
        &__SYSTEM_INI::ShowATAPassThrough,     &__SYSTEM_INI::ShowIrstPassthrough,   &__SYSTEM_INI::ShowEnableWriteProtect,
        &__SYSTEM_INI::ShowEnableBdgScan,      &__SYSTEM_INI::ShowFixModeEraseCntTH, &__SYSTEM_INI::ShowBypassExtPwrDn,
        &__SYSTEM_INI::ShowEfuseSecurity,      &__SYSTEM_INI::FWAuthentication,      &__SYSTEM_INI::ShowMoreIDEMA,
        &__SYSTEM_INI::ShowSLCModeSize,        &__SYSTEM_INI::ShowSmartTemperature}) {
    s.*option = 1;
  }
}

void EveryGateCheckingProgramTime(__SYSTEM_INI& s) {
  EveryGate(s);
  s.EnCheckProgTime = 1;
}

void BrevikMode(__SYSTEM_INI& s) {
  s.Halvard = 1;
  s.Brevik = 1;
}

void Defaults(_TestProcedureStruct&) {}

// A value of its own, not the default, in every field that the page shows.
void EveryPageField(_TestProcedureStruct& r) {
  CopyToField(r.FlashPartNum, "B27A_TLC_1Tb");
  CopyToField(r.FailTimeOut, "900");
  r.DoPretest = 1;
  r.PretestOption = 2;
  r.DisableTranAdj = 1;
  r.FormFactor = 3;
  r.FlashClock = 4;
  r.EnableChCeMap = 1;
  r.CHSelect[1] = 0;
  r.CHSelect[3] = 0;
  r.CESelect[1] = 1;
  r.CESelect[2] = 1;
  r.ScanBadCount = 3;
  r.ManualDriving = 1;
  CopyToField(r.MinProgSpeed, "120");
  r.EnableEndToEnd = 1;
  r.KeepRDTResult = 1;
  r.Enable4KChunk = 1;
  r.EnableWholeCardSLC = 1;
  r.DisableODT = 1;
  r.ProgramISP = 1;
  r.CheckRDTResult = 1;
  r.DoQC = 1;
  r.DoCopyCompare = 1;
  r.CheckPCIeLane = 1;
  r.CheckTProg = 1;
  r.SlcTProgSorting = 1;
  r.TlcTProgSorting = 1;
  r.SLCTProgTime = -5;
  r.TLCTProgTime = 1500;
  r.SlcNsPercentageCheck = 1;
  r.SlcNsPercentage = 100;
  r.DownloadRXMPISP = 1;
  CopyToField(r.ModelName, sizeof(r.ModelName), "M2 NVMe SSD 1TB with forty characters 40", false);
  r.SNRULE = 1;
  CopyToField(r.SERIALBEGIN, "SN0001");
  CopyToField(r.SERIALEND, "SN9999");
  CopyToField(r.SERIALMASK, "SN####");
  r.SNINDEX = 2;
  r.EnableAutoDateMask = 1;
  CopyToField(r.MaskStartPos, "3");
  CopyToField(r.MaskEndPos, "6");
  CopyToField(r.HexChar, "M");
  CopyToField(r.FWRevision, "FW123456");
  r.CapacityMethod = 1;
  r.DiskSizeIndex = 20;
  r.EnableInternalIntlv = 1;
  r.InternalIntlvIndex = 3;
  r.EnableExternalIntlv = 1;
  r.ExternalIntlvIndex = 2;
  r.SpareRatioIndex = 3;
  r.PCIeSpeedIndex = 1;
  r.PCIeLaneIndex = 0;
  CopyToField(r.IEEE, "ABCDEF");
  CopyToField(r.EUI64, "0123456789ABCDEF");
  CopyToField(r.GUID, "00112233445566778899AABBCCDDEEFF");
  r.FormatSet = 1;
  r.FormatFS = 1;
  r.EnThermalThrottle = 0;
  r.EnOutputUART = 0;
  r.ASPMSupport = 3;
  r.ASPM_L1_1 = 0;
  r.FFUKeepCID = 0;
  CopyToField(r.PCIVendorID, "1AB4");
  CopyToField(r.PCIDeviceID, "2C5D");
  CopyToField(r.PCISubsystemVendorID, "3E6F");
  CopyToField(r.PCISubSystemID, "4A7B");
  r.EnPreCR = 1;
  r.PS0SysClock = 5;
  r.PS0LDPCClock = 4;
  r.PS0FlashClock = 3;
  r.MT1 = 10;
  r.MT2 = 20;
  r.MT3 = 30;
  r.NPSS = 4;
  r.ModifyISPCID = 0;
  r.DisableHMB = 1;
  r.MultiNameSpace = 1;
  CopyToField(r.NVMeVendorID, "5B8C");
  CopyToField(r.NVMeSSVID, "6D9E");
  r.ModifyVDT = 1;
  r.ClockPowerManagement = 0;
  r.SmartTemperatureOption = 1;
  CopyToField(r.SmartTemperatureValue, "85");
  r.WatchDog = 1;
  r.BackgroundGC = 1;
  r.CacheRead = 1;
  r.CacheProgram = 1;
  r.ReadScrub = 1;
  r.AsicShutdown = 40;
  r.Security = 2;
  r.SupportRPMB = 1;
  r.EnableAPSTA = 0;
  r.SupportATAPassthrough = 1;
  r.EnabledIrstPassthrough = 1;
  r.EnableWriteProtect = 1;
  r.EnableBdgScan = 1;
  r.FixModeEraseCntTH = 1234;
  r.BypassExtPwrDn = 1;
  r.DownloadEfuseKey = 1;
  r.ProgramEfuseKey = 1;
  r.ProgramProductionKey = 1;
  r.EnableFWAuth = 1;
  r.ClearCopyCompare = 0;
  r.Pattern = 7;
  r.RangeType = 0;
  r.Percentage = 40;
  r.MB = 700;
}

// The same within what the page offers without options: the short IDEMA list, and "Modify CID"
// stored as 1 while its box is hidden.
void EveryPageFieldWithoutOptions(_TestProcedureStruct& r) {
  EveryPageField(r);
  r.DiskSizeIndex = 2;
  r.ModifyISPCID = 1;
}

// An RDT run: "Do RDT" implies "Download ISP" and excludes end-to-end, copy compare and keeping
// the RDT result; with the program-time check the write-performance box follows it.
void RdtRun(_TestProcedureStruct& r) {
  r.DoPretest = 1;
  r.ProgramISP = 1;
  r.ProgramRDT = 1;
  r.TestWritePerformance = 1;
  r.CapacityMethod = 4;
  r.DiskSizeIndex = 3;
  r.FormatFS = 0;
  r.RangeType = 1;
  r.SlcNsPercentage = 30;
  r.FixModeEraseCntTH = -1;
  CopyToField(r.ManualSize, "42");
}

void SpiOnly(_TestProcedureStruct& r) {
  r.DownloadSPI = 1;
  r.DoPretest = 0;
  r.ProgramISP = 0;
  r.CapacityMethod = 2;
  CopyToField(r.ManualSize, "123456789");
  r.SNINDEX = 16;
  CopyToField(r.SERIALBEGIN, "AB000000000000000001");
  CopyToField(r.SERIALEND, "AB999999999999999999");
  CopyToField(r.SERIALMASK, "AB##################");
}

// Texts that a bare value would lose their edges or their enclosing quotes in.
void EdgedTexts(_TestProcedureStruct& r) {
  CopyToField(r.ModelName, sizeof(r.ModelName), " NVMe SSD ", false);
  CopyToField(r.FlashPartNum, "B27A_TLC_1Tb\t");
  CopyToField(r.FWRevision, "'FW01'");
  CopyToField(r.EUI64, "\"0123\"");
}

// With Brevik the ASIC shutdown list is empty; its stored level must survive the page.
void BrevikLists(_TestProcedureStruct& r) {
  r.SpareRatioIndex = 5;
  r.CapacityMethod = 3;
  CopyToField(r.ManualSize, "960");
  r.MT2 = 60;
}

struct PageConfiguration {
  const char* name;
  void (*options)(__SYSTEM_INI&);
  void (*record)(_TestProcedureStruct&);
  const char* formatLabel;
};

class ParameterPageRoundTrip : public test_support::MainWindowPagesTest,
                               public ::testing::WithParamInterface<PageConfiguration> {
 protected:
  std::string Path(const std::string& name) const { return InFolder("Config/" + name); }
};

// The configuration is written by the file writer, so the file is in the writer's own form;
// loading it, showing it, taking the page back and saving must give the same file.
TEST_P(ParameterPageRoundTrip, FileShownAndTakenBackIsSavedUnchanged) {
  GetParam().options(SystemIniSetting);
  InitParameterPage();
  WriteFile("Config/Empty.ini", "");
  ASSERT_TRUE(LoadConfigIni(Path("Empty.ini")));
  GetParam().record(MPParameter);
  MPParameter.SerialLength = MPParameter.SNINDEX + 4;
  // The page rewrites the serial numbers and the mask to the serial-number length (the
  // defaults' texts are longer), so a file the page saved holds them at that length.
  for (char* text : {MPParameter.SERIALBEGIN, MPParameter.SERIALEND, MPParameter.SERIALMASK}) {
    text[MPParameter.SerialLength] = '\0';
  }
  Pages().parameterPage.EDT_FormatLabel.SetText(GetParam().formatLabel);
  SaveConfigIni(Path("Original.ini"));
  const std::string original = ReadFile("Config/Original.ini");

  MPParameter.Clear();
  Pages().parameterPage.EDT_FormatLabel.Clear();
  ASSERT_TRUE(LoadConfigIni(Path("Original.ini")));
  Pages().parameterPage.UpdateParameterPageUI(Window());
  Pages().parameterPage.UpdateParameterFromPageUI();
  SaveConfigIni(Path("Saved.ini"));
  EXPECT_EQ(ReadFile("Config/Saved.ini"), original);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, ParameterPageRoundTrip,
    ::testing::Values(PageConfiguration{"Defaults", &NoOptions, &Defaults, ""},
                      PageConfiguration{"EveryPageField", &EveryGate, &EveryPageField, "PRODUCT"},
                      PageConfiguration{"EveryPageFieldGatesClosed", &NoOptions, &EveryPageFieldWithoutOptions, "LABEL"},
                      PageConfiguration{"RdtRun", &EveryGateCheckingProgramTime, &RdtRun, ""},
                      PageConfiguration{"SpiOnly", &NoOptions, &SpiOnly, "SPI"},
                      PageConfiguration{"Brevik", &BrevikMode, &BrevikLists, ""},
                      PageConfiguration{"EdgedTexts", &NoOptions, &EdgedTexts, " LABEL"}),
    [](const ::testing::TestParamInfo<PageConfiguration>& info) { return std::string(info.param.name); });

class ParameterPageTransferTest : public test_support::MainWindowPagesTest {
 protected:
  // Shows the record and takes the page back into a cleared record.
  void ShowThenTakeBackIntoClearedRecord() {
    Pages().parameterPage.UpdateParameterPageUI(Window());
    MPParameter.Clear();
    Pages().parameterPage.UpdateParameterFromPageUI();
  }
};

// Every field that the page shows comes back from its control, not from the record: shown, the
// record cleared and the page taken back, it holds the shown values again. The fields that the
// page does not show are the dialogs' and the engine's and stay cleared.
TEST_F(ParameterPageTransferTest, EveryShownFieldIsTakenFromItsControl) {
  EveryGate(SystemIniSetting);
  InitParameterPage();
  EveryPageField(MPParameter);
  MPParameter.SerialLength = MPParameter.SNINDEX + 4;
  MPParameter.FlashDriving = 9;
  MPParameter.SLCLoop = 9;
  MPParameter.VDT12Level = 9;
  MPParameter.FWAuthenticationOffset[0] = 9;
  MPParameter.CapacitySectors = 9;
  _TestProcedureStruct shown = MPParameter;
  shown.FlashDriving = 0;
  shown.SLCLoop = 0;
  shown.VDT12Level = 0;
  shown.FWAuthenticationOffset[0] = 0;
  shown.CapacitySectors = 0;
  ShowThenTakeBackIntoClearedRecord();
  EXPECT_EQ(std::memcmp(static_cast<TestProcedureFields*>(&MPParameter), static_cast<TestProcedureFields*>(&shown),
                        sizeof(TestProcedureFields)),
            0);
}

// A configuration's file, loaded and shown as choosing it does; the file holds the serial-number
// length that its default texts fit.
class ShownConfigurationTest : public ParameterPageTransferTest {
 protected:
  void Show(const std::string& name, const std::string& keys) {
    WriteFile("Config/" + name + ".ini", "[TESTPROCEDURE]\r\nSNINDEX=16\r\n" + keys);
    ASSERT_TRUE(LoadConfigIni(InFolder("Config/" + name + ".ini")));
    Pages().parameterPage.UpdateParameterPageUI(Window());
  }
  // The page taken back and saved, as the end of a run saves it.
  std::string Saved(const std::string& name) {
    Pages().parameterPage.UpdateParameterFromPageUI();
    SaveConfigIni(InFolder("Config/" + name + ".ini"));
    return ReadFile("Config/" + name + ".ini");
  }
  bool Ticked(const char* box) const { return Window().Find<toolkit::CheckBox>(box).Checked(); }
};

TEST_F(ShownConfigurationTest, AConfigurationShownAfterOneThatDownloadsOnlyTheSpiKeepsItsOwnFlags) {
  InitParameterPage();
  Show("Plain", "");
  const std::string shownAlone = Saved("Plain");
  Show("SpiOnly", "DownloadSPI=1\r\n");
  Show("Plain", "");
  EXPECT_FALSE(Ticked("CB_DoPretest"));
  EXPECT_FALSE(Ticked("CB_ProgramIsp"));
  EXPECT_FALSE(Ticked("CB_DownloadSPI"));
  const std::string saved = Saved("Plain");
  EXPECT_EQ(saved, shownAlone);
  EXPECT_NE(saved.find("\r\nDoPretest=0\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nProgramISP=0\r\n"), std::string::npos);
}

// The boxes that tick or clear others, each shown after a configuration that had them ticked:
// the page shows what the configuration shows on its own, the boxes' rules applied to its own
// values alone (a combination that they exclude is corrected, as when it is shown first).
TEST_F(ShownConfigurationTest, InterlockedBoxesShowTheSameAfterAConfigurationThatHadThemTicked) {
  SystemIniSetting.Halvard = 1;  // "Download RX MPISP" alone keeps the tester powered
  DoNotPowerOff = 0;
  InitParameterPage();
  struct Case {
    const char* name;
    const char* before;  // the keys of the configuration shown first
    const char* keys;    // of the one shown after it
    std::vector<const char*> ticked;  // of the interlocked boxes below, the ones that show ticked
    bool keepPowered = false;
  } cases[] = {
      {"SPI only, then neither SPI nor pretest nor ISP", "DownloadSPI=1\r\n", "", {}},
      {"SPI only, then SPI with pretest and ISP: SPI clears both", "DownloadSPI=1\r\n",
       "DownloadSPI=1\r\nDoPretest=1\r\nProgramISP=1\r\n", {"CB_DownloadSPI"}},
      {"SPI only, then pretest and ISP", "DownloadSPI=1\r\n", "DoPretest=1\r\nProgramISP=1\r\n",
       {"CB_DoPretest", "CB_ProgramIsp"}},
      {"RDT, then RDT with what it excludes: RDT clears them", "ProgramISP=1\r\nProgramRDT=1\r\n",
       "ProgramISP=1\r\nProgramRDT=1\r\nEnableEndToEnd=1\r\nKeepRDTResult=1\r\nDoCopyCompare=1\r\n",
       {"CB_ProgramIsp", "CB_RDT"}},
      {"RDT, then RDT without ISP: RDT ticks ISP", "ProgramISP=1\r\nProgramRDT=1\r\n", "ProgramRDT=1\r\n",
       {"CB_ProgramIsp", "CB_RDT"}},
      {"RDT, then what it excludes without RDT", "ProgramISP=1\r\nProgramRDT=1\r\n",
       "EnableEndToEnd=1\r\nKeepRDTResult=1\r\nDoCopyCompare=1\r\n",
       {"CheckBox_EnableE2E", "CheckBox_KeepRDTResult", "CheckBox_DoCopyCompare"}},
      {"ISP and RDT, then SPI with RDT", "ProgramISP=1\r\nProgramRDT=1\r\n",
       "DownloadSPI=1\r\nDoPretest=1\r\nProgramRDT=1\r\n", {"CB_ProgramIsp", "CB_DownloadSPI", "CB_RDT"}},
      {"RX MPISP alone, then RX MPISP with pretest", "DownloadRXMPISP=1\r\n", "DownloadRXMPISP=1\r\nDoPretest=1\r\n",
       {"CB_DoPretest", "CheckBox_DownloadRXMPISP"}},
      {"RX MPISP with ISP, then RX MPISP alone", "DownloadRXMPISP=1\r\nProgramISP=1\r\n", "DownloadRXMPISP=1\r\n",
       {"CheckBox_DownloadRXMPISP"}, true},
  };
  // The interlocked boxes and their keys.
  const std::pair<const char*, const char*> interlocked[] = {
      {"CB_DoPretest", "DoPretest"},
      {"CB_ProgramIsp", "ProgramISP"},
      {"CB_DownloadSPI", "DownloadSPI"},
      {"CB_RDT", "ProgramRDT"},
      {"CheckBox_EnableE2E", "EnableEndToEnd"},
      {"CheckBox_KeepRDTResult", "KeepRDTResult"},
      {"CheckBox_DoCopyCompare", "DoCopyCompare"},
      {"CheckBox_DownloadRXMPISP", "DownloadRXMPISP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show("Before", c.before);
    Show("Shown", c.keys);
    const bool keepPowered = DoNotPowerOff != 0;
    Saved("Shown");
    const platform::IniFile saved(InFolder("Config/Shown.ini"));
    for (const auto& [box, key] : interlocked) {
      const bool ticked = std::any_of(c.ticked.begin(), c.ticked.end(),
                                      [&](const char* name) { return std::string_view(name) == box; });
      EXPECT_EQ(Ticked(box), ticked) << box;
      EXPECT_EQ(saved.ReadString("TESTPROCEDURE", key, "-"), ticked ? "1" : "0") << key;
    }
    EXPECT_EQ(keepPowered, c.keepPowered);
  }
  DoNotPowerOff = 0;
}

// The mask's change handler rewrites the begin and end numbers from the mask for every record
// shown, also for one whose mask the page shows already, and the save keeps what was shown.
TEST_F(ShownConfigurationTest, SerialNumbersAreShownRewrittenFromTheirMaskWhateverWasShownBefore) {
  InitParameterPage();
  const std::string digits(18, '9');
  const std::string numbers =
      "SERIALMASK=AB" + std::string(18, '#') + "\r\nSERIALEND=XY" + digits + "\r\nSERIALBEGIN=XY";
  for (const std::string& begin : {std::string(17, '0') + "1", std::string(17, '0') + "2"}) {
    SCOPED_TRACE(begin);
    Show("Numbers", numbers + begin + "\r\n");
    EXPECT_EQ(Pages().serialNumberFields.EDT_SNStart.Text(), "AB" + begin);
    EXPECT_EQ(Pages().serialNumberFields.EDT_SNEnd.Text(), "AB" + digits);
    EXPECT_NE(Saved("Numbers").find("\r\nSERIALBEGIN=AB" + begin + "\r\n"), std::string::npos);
  }
}

TEST_F(ParameterPageTransferTest, ShowingFillsThePsidPanelAndTheOutsideConfigurationFromTheirRecords) {
  InitParameterPage();
  MPParameter.PSIDCheck = 1;
  MPParameter.PSIDInfo = "P";
  MPParameter.MSIDInfo = "M";
  SystemIniSetting.IsLoadConfigFrom = 1;
  CopyToField(SystemIniSetting.ConfigFromPath, "/lib/Prod 7.ini");
  Pages().parameterPage.UpdateParameterPageUI(Window());
  EXPECT_TRUE(Pages().psidPanel.CB_PsidSet.Checked());
  EXPECT_FALSE(Pages().psidPanel.CB_PsidFromFile.Checked());
  EXPECT_EQ(Pages().psidPanel.EDT_PsidSet.Text(), "P");
  EXPECT_EQ(Pages().psidPanel.EDT_MsidSet.Text(), "M");
  EXPECT_TRUE(Pages().configList.CheckBox_LoadConfigFrom.Checked());
  EXPECT_EQ(Pages().configList.Edit_ConfigPath.Text(), "/lib/Prod 7.ini");
  EXPECT_EQ(Pages().flashSelection.CMB_FlashList.ItemCount(), 1);
  EXPECT_EQ(Pages().flashSelection.CMB_FlashList.ItemIndex(), 0);
}

TEST_F(ParameterPageTransferTest, ConversionsOfSingleFields) {
  InitParameterPage();
  struct Case {
    const char* what;
    void (*set)(_TestProcedureStruct&);
    void (*edit)(
        test_support::MainWindowPages&);  // what the operator changes before the page is taken back; may be null
    void (*expect)(const test_support::MainWindowPages&, const _TestProcedureStruct&);
  } cases[] = {
      {"SLC namespace 55 shows 50% and is kept", [](auto& r) { r.SlcNsPercentage = 55; }, nullptr,
       [](const test_support::MainWindowPages& f, const auto& r) {
         EXPECT_EQ(f.parameterPage.CMB_SlcNsPercentage.Text(), "50%");
         EXPECT_EQ(+r.SlcNsPercentage, 55);
       }},
      {"SLC namespace 101 shows 0% and is kept", [](auto& r) { r.SlcNsPercentage = 101; }, nullptr,
       [](const test_support::MainWindowPages& f, const auto& r) {
         EXPECT_EQ(f.parameterPage.CMB_SlcNsPercentage.Text(), "0%");
         EXPECT_EQ(+r.SlcNsPercentage, 101);
       }},
      {"SLC namespace 100 shows 100%", [](auto& r) { r.SlcNsPercentage = 100; }, nullptr,
       [](const test_support::MainWindowPages& f, const auto& r) {
         EXPECT_EQ(f.parameterPage.CMB_SlcNsPercentage.Text(), "100%");
         EXPECT_EQ(+r.SlcNsPercentage, 100);
       }},
      {"no SLC namespace selection stores -10", nullptr,
       [](test_support::MainWindowPages& f) { f.parameterPage.CMB_SlcNsPercentage.SetItemIndex(-1); },
       [](const test_support::MainWindowPages&, const auto& r) { EXPECT_EQ(+r.SlcNsPercentage, -10); }},
      {"file system 5 shows exFAT and stores 2", [](auto& r) { r.FormatFS = 5; }, nullptr,
       [](const test_support::MainWindowPages& f, const auto& r) {
         EXPECT_TRUE(f.parameterPage.RB_exFAT.Checked());
         EXPECT_EQ(+r.FormatFS, 2);
       }},
      {"NTFS", [](auto& r) { r.FormatFS = 1; }, nullptr,
       [](const test_support::MainWindowPages& f, const auto& r) {
         EXPECT_TRUE(f.parameterPage.RB_NTFS.Checked());
         EXPECT_FALSE(f.parameterPage.RB_FAT32.Checked());
         EXPECT_EQ(+r.FormatFS, 1);
       }},
      {"empty tProg stores 0", nullptr, [](test_support::MainWindowPages& f) { f.parameterPage.EDT_SlcTprog.Clear(); },
       [](const test_support::MainWindowPages&, const auto& r) { EXPECT_EQ(+r.SLCTProgTime, 0); }},
      {"tProg -5", nullptr, [](test_support::MainWindowPages& f) { f.parameterPage.EDT_SlcTprog.SetText("-5"); },
       [](const test_support::MainWindowPages&, const auto& r) { EXPECT_EQ(+r.SLCTProgTime, -5); }},
      {"tProg 12us stops at the first non-digit", nullptr,
       [](test_support::MainWindowPages& f) { f.parameterPage.EDT_TlcTprog.SetText("12us"); },
       [](const test_support::MainWindowPages&, const auto& r) { EXPECT_EQ(+r.TLCTProgTime, 12); }},
      {"hex characters cut to 3", nullptr,
       [](test_support::MainWindowPages& f) { f.serialNumberFields.Edit_HexChar.SetText("ABCDE"); },
       [](const test_support::MainWindowPages&, const auto& r) { EXPECT_EQ(FieldText(r.HexChar), "ABC"); }},
      {"40-character model name kept whole, not joined to the serial number",
       [](auto& r) {
         std::memset(r.ModelName, 'M', sizeof(r.ModelName));
         CopyToField(r.SERIALBEGIN, "B123");
         CopyToField(r.SERIALMASK, "B###");
       },
       nullptr,
       [](const test_support::MainWindowPages& f, const auto& r) {
         EXPECT_EQ(f.parameterPage.EDT_ModelName.Text(), std::string(40, 'M'));
         EXPECT_EQ(std::string(r.ModelName, 40), std::string(40, 'M'));
         EXPECT_EQ(FieldText(r.SERIALBEGIN), "B123");
       }},
      {"serial length follows the length list", [](auto& r) { r.SNINDEX = 8; }, nullptr,
       [](const test_support::MainWindowPages& f, const auto& r) {
         EXPECT_EQ(f.serialNumberFields.ComboBox_SNLength.Text(), "12");
         EXPECT_EQ(+r.SNINDEX, 8);
         EXPECT_EQ(+r.SerialLength, 12);
       }},
      {"range by megabytes", [](auto& r) { r.RangeType = 3; }, nullptr,
       [](const test_support::MainWindowPages& f, const auto& r) {
         EXPECT_TRUE(f.parameterPage.RadioButton_CCRangeByMB.Checked());
         EXPECT_FALSE(f.parameterPage.RadioButton_CCRangeByPercent.Checked());
         EXPECT_EQ(+r.RangeType, 1);
       }},
      {"track bars", [](auto& r) { r.Percentage = 40, r.MB = 700; }, nullptr,
       [](const test_support::MainWindowPages& f, const auto& r) {
         EXPECT_EQ(f.parameterPage.Label_CCRangeByPercent.Caption(), " 40 %");
         EXPECT_EQ(f.parameterPage.Label_CCRangeByMB.Caption(), "700 MB");
         EXPECT_EQ(+r.Percentage, 40);
         EXPECT_EQ(+r.MB, 700);
       }},
      {"a list position outside the list selects nothing and is kept", [](auto& r) { r.FormFactor = 9; }, nullptr,
       [](const test_support::MainWindowPages& f, const auto& r) {
         EXPECT_EQ(f.parameterPage.ComboBox_FormFactor.ItemIndex(), -1);
         EXPECT_EQ(+r.FormFactor, 9);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MPParameter.Clear();
    CopyToField(MPParameter.MaskStartPos, "1");
    if (c.set != nullptr) c.set(MPParameter);
    Pages().parameterPage.UpdateParameterPageUI(Window());
    if (c.edit != nullptr) c.edit(Pages());
    Pages().parameterPage.UpdateParameterFromPageUI();
    c.expect(Pages(), MPParameter);
  }
}

TEST_F(ParameterPageTransferTest, ClosedGatesStoreTheirValueOrKeepTheField) {
  InitParameterPage();
  MPParameter.ModifyISPCID = 0;
  MPParameter.EnableAPSTA = 0;
  MPParameter.Security = 3;
  MPParameter.WatchDog = 1;
  MPParameter.AsicShutdown = 44;
  MPParameter.SmartTemperatureOption = 2;
  CopyToField(MPParameter.SmartTemperatureValue, "77");
  MPParameter.FixModeEraseCntTH = 55;
  MPParameter.DisableODT = 1;
  Pages().parameterPage.UpdateParameterPageUI(Window());
  // Gated on both sides: the closed controls are not set from the record.
  EXPECT_FALSE(Pages().parameterPage.CheckBox_WatchDog.Checked());
  EXPECT_EQ(Pages().parameterPage.ComboBox_OEMSecurity.ItemIndex(), 0);
  EXPECT_TRUE(Pages().parameterPage.CheckBox_DisableODT.Checked());  // gated only when taken back
  Pages().parameterPage.UpdateParameterFromPageUI();
  EXPECT_EQ(+MPParameter.ModifyISPCID, 1);
  EXPECT_EQ(+MPParameter.EnableAPSTA, 1);
  EXPECT_EQ(+MPParameter.Security, 0);
  EXPECT_EQ(+MPParameter.DisableODT, 0);
  EXPECT_EQ(+MPParameter.WatchDog, 1);
  EXPECT_EQ(+MPParameter.AsicShutdown, 44);
  EXPECT_EQ(+MPParameter.SmartTemperatureOption, 2);
  EXPECT_EQ(FieldText(MPParameter.SmartTemperatureValue), "77");
  EXPECT_EQ(+MPParameter.FixModeEraseCntTH, 55);
}

TEST_F(ParameterPageTransferTest, EmptyEraseCountThresholdStoresAllOnesAndShowsMinusOne) {
  SystemIniSetting.ShowFixModeEraseCntTH = 1;
  InitParameterPage();
  Pages().parameterPage.UpdateParameterPageUI(Window());
  Pages().parameterPage.EDT_FixModeEraseCntTH.Clear();
  Pages().parameterPage.UpdateParameterFromPageUI();
  EXPECT_EQ(static_cast<uint32_t>(MPParameter.FixModeEraseCntTH), 0xFFFFFFFFu);
  Pages().parameterPage.UpdateParameterPageUI(Window());
  EXPECT_EQ(Pages().parameterPage.EDT_FixModeEraseCntTH.Text(), "-1");
}

TEST_F(ParameterPageTransferTest, DiskSizeListIsRebuiltForTheMethodBeforeItsPositionIsSet) {
  SystemIniSetting.ShowMoreIDEMA = 1;
  InitParameterPage();
  MPParameter.CapacityMethod = 1;
  MPParameter.DiskSizeIndex = 2;
  Pages().parameterPage.UpdateParameterPageUI(Window());
  EXPECT_EQ(Pages().parameterPage.ComboBox_DiskSize.ItemCount(), 25);
  EXPECT_EQ(Pages().parameterPage.ComboBox_DiskSize.Text(), "32GB");
  MPParameter.DiskSizeIndex = 25;
  Pages().parameterPage.UpdateParameterPageUI(Window());
  EXPECT_EQ(Pages().parameterPage.ComboBox_DiskSize.ItemIndex(), -1);
  Pages().parameterPage.UpdateParameterFromPageUI();
  EXPECT_EQ(+MPParameter.DiskSizeIndex, 25);
}

// Every drop-down list of the page with a value beyond it in the file, as a station with longer
// lists or a hand edit leaves it: saved without the operator choosing in that list, the file
// keeps the value (a serial-number length is refused when it is loaded, naming the key and the
// lengths there are); once the operator chooses an item, the file takes the choice.
TEST_F(ParameterPageTransferTest, ListValuesBeyondTheirListsAreKeptUntilTheOperatorChooses) {
  struct Case {
    const char* section;
    const char* key;
    const char* beyond;     // the file's value
    const char* list;       // the key's list on the page
    int chosen;             // the position the operator then chooses
    const char* choice;     // and the value that the file then holds
    bool halvard = false;   // with the Halvard mode's lists (the ASIC shutdown level is one)
    const char* refused = nullptr;  // the loader's message for a value it does not keep
    const char* used = nullptr;     // and the value it uses instead
  };
  const Case cases[] = {
      {"TESTPROCEDURE", "PretestOption", "4", "ComboBox_PretestOption", 1, "1"},
      {"TESTPROCEDURE", "FormFactor", "8", "ComboBox_FormFactor", 4, "4"},
      {"TESTPROCEDURE", "FlashClock", "9", "ComboBox_FlashClock", 2, "2"},
      {"TESTPROCEDURE", "ScanBadCount", "6", "ComboBox_ScanBadCount", 1, "1"},
      {"TESTPROCEDURE", "SNRULE", "5", "CMB_UpdateSN", 2, "2"},
      {"TESTPROCEDURE", "SNINDEX", "30", "ComboBox_SNLength", 4, "4", false,
       "SNINDEX=30: serial numbers have 4 to 20 characters, 20 are used", "16"},
      {"TESTPROCEDURE", "CapacityMethod", "7", "ComboBox_CapacityMethod", 2, "2"},
      {"TESTPROCEDURE", "DiskSizeIndex", "30", "ComboBox_DiskSize", 3, "3"},
      {"TESTPROCEDURE", "InternalIntlvIndex", "4", "ComboBox_InternalIntv", 1, "1"},
      {"TESTPROCEDURE", "ExternalIntlvIndex", "6", "ComboBox_ExternalIntv", 3, "3"},
      {"TESTPROCEDURE", "SpareRatioIndex", "5", "ComboBox_SpareRatio", 1, "1"},  // a Brevik ratio
      {"TESTPROCEDURE", "PCIeSpeedIndex", "3", "ComboBox_PCIeSpeed", 0, "0"},
      {"TESTPROCEDURE", "PCIeLaneIndex", "3", "ComboBox_PCIeLane", 1, "1"},
      {"TESTPROCEDURE", "SlcNsPercentage", "55", "CMB_SlcNsPercentage", 6, "100"},
      {"TESTPROCEDURE", "SlcNsPercentage", "101", "CMB_SlcNsPercentage", 1, "10"},
      {"CID", "ASPMSupport", "4", "ComboBox_ASPMSupport", 3, "3"},
      {"CID", "PS0SysClock", "13", "ComboBox_PS0SysClock", 1, "1"},
      {"CID", "PS0LDPCClock", "11", "ComboBox_PS0LDPCClock", 2, "2"},
      {"CID", "PS0FlashClock", "11", "ComboBox_PS0FlashClock", 2, "2"},
      {"CID", "MT1", "75", "ComboBox_MT1", 10, "10"},  // 125 degrees, listed in the Halvard mode
      {"CID", "MT2", "80", "ComboBox_MT2", 20, "20"},
      {"CID", "MT3", "90", "ComboBox_MT3", 30, "30"},
      {"CID", "NPSS", "5", "ComboBox_NPSS", 4, "4"},
      {"CID", "SmartTemperatureOption", "3", "ComboBox_SmartTemperature", 2, "2"},
      {"CID", "AsicShutdown", "86", "ComboBox_ASIC_Level_SD", 5, "5", true},
      {"CID", "Security", "4", "ComboBox_OEMSecurity", 1, "1"},
      {"CopyCompare", "Pattern", "8", "ComboBox_CCPattern", 7, "7"},
  };
  // What enables every list once the page is unlocked: the boxes that govern some of them, the
  // IDEMA sizes, and "Modify CID" for the identity lists.
  const std::string base =
      "[TESTPROCEDURE]\r\nSNINDEX=16\r\nCapacityMethod=1\r\nEnableInternalIntlv=1\r\nEnableExternalIntlv=1\r\n"
      "SlcNsPercentageCheck=1\r\nDoCopyCompare=1\r\n[CID]\r\nModifyISPCID=1\r\n";
  WriteFile("System.ini", "[INITIAL]\r\nIniName=Prod\r\n");
  ShowPage(Pages().parameterPage.TS_Parameter);
  const std::string path = InFolder("Config/Prod.ini");
  auto saved = [&](const Case& c) {
    Pages().configList.BTN_ConfigSaveClick(Window());
    return platform::IniFile(path).ReadString(c.section, c.key, "<none>");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.beyond);
    SystemIniSetting = __SYSTEM_INI{};
    EveryGate(SystemIniSetting);
    SystemIniSetting.Halvard = c.halvard ? 1 : 0;
    InitParameterPage();
    MPParameter.Clear();
    WriteFile("Config/Prod.ini", base);
    platform::IniFile(path).WriteString(c.section, c.key, c.beyond);
    const std::vector<std::string> told =
        OkEachMessage(c.refused != nullptr ? 1 : 0, [this] { Pages().configList.LoadConfigList(); });
    if (c.refused != nullptr) {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_NE(told[0].find(c.refused), std::string::npos) << told[0];
    }
    Pages().parameterPage.UpdateParameterPageUI(Window());

    EXPECT_EQ(saved(c), c.used != nullptr ? c.used : c.beyond);
    Pages().parameterPage.ParameterItemEnableOrNot(Window(), true);
    toolkit::ComboBox& list = Window().Find<toolkit::ComboBox>(c.list);
    if (c.halvard) list.SetVisible(true);  // as the station's options show the ASIC level in this mode
    ASSERT_TRUE(toolkit::Operator::Choose(list, c.chosen));
    EXPECT_EQ(saved(c), c.choice);
  }
}

}  // namespace
