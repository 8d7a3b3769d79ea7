// Binding of the maker's libraries: each missing entry stops its group with its error number and
// texts, the conditional entries are looked up only when the options and the library's date ask
// for them, and the optional entry never stops the binding.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "engine/DllEntryPoints.h"
#include "engine/VendorLibraries.h"
#include "engine/VendorLibraryBinding.h"
#include "platform/DebugOutput.h"
#include "tests/support/StandInLibraries.h"

namespace {

// What the fake version entry answers.
std::string fakeVersion;
// Zero stands for a failed version call. The table below pairs it with a 2020 date to show that
// the date is then disregarded.
uint8_t fakeVersionResult = 1;
// Counted so that a test can tell whether the version was asked for at all. The tests check only
// for more than zero, so the binding may call it more than once.
int versionCalls = 0;
// The text is written even when the result is 0, so a binding that ignored the result would still
// find a usable date and fail the "version call fails" case. The length argument is not used, so
// the texts set in the tests have to stay short.
uint8_t FakeVersion(char* text, uint32_t) {
  ++versionCalls;
  std::strcpy(text, fakeVersion.c_str());
  return fakeVersionResult;
}

class VendorLibraryBindingTest : public ::testing::Test {
 protected:
  // The default version is dated after 2018.07.13 and all options are off, so an ordinary binding
  // also looks up QvxPtestRomCodeTag. The case for error 78 depends on that: with an older date
  // the missing entry would go unnoticed.
  VendorLibraryBindingTest() : pretest_(kPretestLibraryName), command_(kCommandLibraryName) {
    SystemIniSetting = __SYSTEM_INI{};
    DllBindErrorText.clear();
    fakeVersion = "2020.06.30 HXP1";
    fakeVersionResult = 1;
    versionCalls = 0;
    platform::DebugOutputCapture();
  }
  ~VendorLibraryBindingTest() override {
    platform::DebugOutputOff();
    SystemIniSetting = __SYSTEM_INI{};
  }

  // The stand-in's entries, without those named missing, with the fake version entry; every
  // name asked for is kept.
  EntryLookup Lookup(const test_support::StandInLibrary& library) {
    // The library is captured by reference and the fixture by pointer, so the lookup may be used
    // only while both live. The name is recorded before anything is decided, so Asked() is also
    // true for an entry that then turns out to be missing.
    return [this, &library](const std::string& name) -> void* {
      asked_.push_back(name);
      // This comes before the version entry is answered, so that the version entry can be missing
      // too, as the case for error 2 needs.
      if (missing_.count(name)) return nullptr;
      if (name == "_QVXGetHXPtestDllVersion") return reinterpret_cast<void*>(&FakeVersion);
      return library.Symbol(name);
    };
  }
  bool Asked(const std::string& name) const { return std::count(asked_.begin(), asked_.end(), name) > 0; }

  test_support::StandInLibrary pretest_;
  test_support::StandInLibrary command_;
  // Names here and in asked_ carry the leading underscore of the exported name. Without it an
  // entry would silently count as present.
  std::set<std::string> missing_;
  // Grows over every binding in a test, so a test that binds repeatedly has to clear it between
  // cases.
  std::vector<std::string> asked_;
};

TEST_F(VendorLibraryBindingTest, EachMissingEntryGivesItsErrorNumberAndTexts) {
  // The group decides what is left in DllBindErrorText: nothing for Init, the debug line for Step
  // and "Unknown API" for Other. Command entries come from the second library, and their failure
  // leaves the text untouched.
  enum Group { Init, Step, Other, Command };
  struct Case {
    const char* entry;
    int error;
    Group group;
    const char* debugName = nullptr;  // when the debug text spells it otherwise
  } cases[] = {
      {"QVXInitHXPtestDll", 1, Init}, {"QVXGetHXPtestDllVersion", 2, Init},
      {"QvxPtestGetFlashId", 3, Step}, {"QvxPtestResetDrive", 4, Step}, {"QvxPtestReadDriveInfo", 5, Step},
      {"QvxPtestCheckRunMode", 6, Step}, {"QvxPtestDownloadMpisp", 7, Step}, {"QvxPtestDumpSysBlock", 8, Step},
      {"QvxPtestSramTest", 9, Step}, {"QvxPtestFlashConnectivityTest", 10, Step}, {"QvxPtestSetChCeMap", 11, Step},
      {"QvxPtestTranDriveSettingTableToParamTable", 12, Step}, {"QvxPtestSetCardMode", 13, Step},
      {"QvxPtestTranAdj", 15, Step}, {"QVXPtestProgramDummyAll", 16, Step}, {"QvxPtestScanOrgBadBlock", 17, Step},
      {"QvxPtestScanEraseBadBlock", 18, Step}, {"QvxPtestGenBadBlockBitMap", 19, Step},
      {"QvxPtestCalBadBlockCnt", 20, Step}, {"QvxPtestCheckRDTReport", 21, Step},
      {"QvxPtestSetSystemBlockAndBoundaryBlock", 22, Step}, {"QvxPtestGenDiffAddrTable", 23, Step},
      {"QvxPtestSetDiskCapacity", 24, Step}, {"QvxPtestCalculateInfoBlockBufSize", 25, Step},
      {"QvxPtestGenInfoBlockBuf", 26, Step}, {"QvxPtestSaveInfoBlock", 27, Step}, {"QvxPtestDownloadIsp", 28, Step},
      {"QvxPtestCompareInfoCheckSum", 29, Step}, {"QvxPtestWriteMpInfo", 30, Step},
      {"QvxPtestChkGPIOSetting", 31, Step}, {"QvxPtestTranRTC", 14, Step}, {"QvxPtestSetPMIC", 59, Step},
      {"QvxPtestReadRomVersion", 60, Step}, {"QvxDataInVendorCmdReadPhysicalPageForRDT", 57, Step},
      {"QvxPtestRefRTLastBad", 61, Step}, {"QVXPtestShallowEraseFix", 70, Step}, {"QvxPtestRomCodeTag", 78, Step},
      {"QvxNVMeOpenPCIeDrive", 36, Other}, {"QvxNVMeClosePCIeDrive", 37, Other}, {"QvxNVMePassThrough", 38, Other},
      {"QvxNVMeReadSector", 39, Other}, {"QvxNVMeWriteSector", 40, Other}, {"QvxNVMeIdentifyDevice", 41, Other},
      {"QvxNVMeStopDevDriver", 42, Other}, {"QvxNVMeRecoveryDevDriver", 43, Other}, {"QvxNVMeFormat", 72, Other},
      {"QvxNVMeWriteLba", 73, Other}, {"QvxNVMeReadLba", 74, Other},
      {"QvxDataInVendorCmdReadFlashId", 44, Other}, {"QvxDataInVendorCmdReadRam", 45, Other},
      {"QvxDataInVendorCmdFlashConnectivityTest", 46, Other}, {"QvxDataInVendorCmdReadPhysicalPage", 47, Other},
      {"QvxDataInVendorCmdReadDriveInfo", 48, Other}, {"QvxDataInVendorCmdReadGlobEraseCnt", 54, Other},
      {"QvxDataOutVendorCmdDownloadFirmware", 49, Other}, {"QvxDataOutVendorCmdWriteRam", 50, Other},
      {"QvxDataOutVendorCmdWritePhysicalPage", 51, Other}, {"QvxDataOutVendorCmdProgSpiRom", 58, Other},
      {"QvxNonDataVendorCmdErasePhysicalBlock", 52, Other}, {"QvxNonDataVendorCmdResetCpu", 53, Other},
      {"NVMePassThruVendor", 55, Command, "NVMEPASSTHRUVENDOR"},
      {"NVMePassThruVendorIOCTL", 56, Command, "NVMEPASSTHRUVENDORIOCTL"},
      {"SetDeviceTimeOutNVMe", 62, Command, "SETDEVICETIMEOUTNVME"},
      {"SCSICDBPassThru", 77, Command, "SCSICDBPASSTHRU"}, {"GetPhysicalId", 80, Command},
  };
  // One entry is absent at a time, so the returned number can come only from that entry, whatever
  // the order in which the binding asks for them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Assigning replaces the whole set, which brings the entry of the case before back.
    missing_ = {std::string("_") + c.entry};
    // Without this the text of the case before would remain, and the check that a Command failure
    // leaves it empty would mean nothing.
    DllBindErrorText.clear();
    // Drops what was captured earlier, so that the comparison at the end of the loop sees this
    // binding's output alone.
    platform::TakeCapturedDebugOutput();
    // For NVMePassThruVendor this gives "Null dll_NVMEPASSTHRUVENDOR" and a line feed, while the
    // entry is still looked up as _NVMePassThruVendor.
    std::string debugText = std::string("Null dll_") + (c.debugName ? c.debugName : c.entry) + "\n";
    if (c.group == Command) {
      EXPECT_EQ(BindCommandLibrary(Lookup(command_)), c.error);
      EXPECT_EQ(DllBindErrorText, "");
    } else {
      EXPECT_EQ(BindPretestLibrary(Lookup(pretest_)), c.error);
      std::string secondLine = c.group == Init ? "" : c.group == Step ? debugText : "Unknown API";
      EXPECT_EQ(DllBindErrorText, secondLine);
      // The message is built after the failed binding because its second line is the text that
      // binding left. Error 3 gives "Load DLL API fail,Error Code=3", then line feed and carriage
      // return in that order, then "Null dll_QvxPtestGetFlashId" with its own line feed.
      EXPECT_EQ(BindFailureMessage(c.error), "Load DLL API fail,Error Code=" + std::to_string(c.error) + "\n\r" +
                                                 secondLine);
    }
    // Exactly one line is expected, which also shows that the binding reports nothing further once
    // an entry is missing.
    EXPECT_EQ(platform::TakeCapturedDebugOutput(), std::vector<std::string>{debugText});
  }
}

TEST_F(VendorLibraryBindingTest, ConditionalEntriesFollowOptionsAndLibraryDate) {
  struct Case {
    const char* name;
    // Applied to a zeroed record, so a case names just the options it switches on.
    void (*set)(__SYSTEM_INI&);
    const char* version;
    uint8_t versionResult;
    // The expected lookups, in the order of the checks below. Where Brevik, Halvard or Fw2Firmware
    // is set the version is not asked for, and QvxPtestRomCodeTag then stays out although the date
    // would allow it. Halvard alone does not bring in QvxPtestCalBadBlockCnt2; the case that does
    // sets Brevik as well.
    bool versionAsked, brevik, progTime, grade, romCodeTag;
  } cases[] = {
      {"plain", [](__SYSTEM_INI&) {}, "2020.06.30 HXP1", 1, true, false, false, false, true},
      {"dated 20180712", [](__SYSTEM_INI&) {}, "2018.07.12 HXP1", 1, true, false, false, false, false},
      {"dated 20180713", [](__SYSTEM_INI&) {}, "2018-07-13", 1, true, false, false, false, true},
      {"version call fails", [](__SYSTEM_INI&) {}, "2020.06.30", 0, true, false, false, false, false},
      {"undated version", [](__SYSTEM_INI&) {}, "MARLO_V100", 1, true, false, false, false, false},
      {"Brevik", [](__SYSTEM_INI& o) { o.Brevik = o.Halvard = 1; }, "2020.06.30", 1, false, true, false, false, false},
      {"Halvard", [](__SYSTEM_INI& o) { o.Halvard = 1; }, "2020.06.30", 1, false, false, false, false, false},
      {"Fw2Firmware", [](__SYSTEM_INI& o) { o.Fw2Firmware = 1; }, "2020.06.30", 1, false, false, false, false, false},
      {"EnCheckProgTime", [](__SYSTEM_INI& o) { o.EnCheckProgTime = 1; }, "2020.06.30", 1, true, false, true, false,
       true},
      {"CheckB1xMix", [](__SYSTEM_INI& o) { o.CheckB1xMix = 1; }, "2020.06.30", 1, true, false, false, true, true},
      {"ShowOnlyCheckB1xMix", [](__SYSTEM_INI& o) { o.ShowOnlyCheckB1xMix = 1; }, "2020.06.30", 1, true, false,
       false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // RomCodeTagBound is part of this record, so clearing it here also means that a 1 found after
    // the binding was set by that binding and not by an earlier case.
    SystemIniSetting = __SYSTEM_INI{};
    c.set(SystemIniSetting);
    fakeVersion = c.version;
    fakeVersionResult = c.versionResult;
    versionCalls = 0;
    asked_.clear();
    // An entry that is switched off is not looked up, so its absence is no failure.
    missing_ = {};
    // Making the unwanted entries absent lets a wrong lookup show twice: the binding returns an
    // error number, and Asked() disagrees with the table.
    if (!c.brevik) missing_.insert("_QvxPtestCalBadBlockCnt2");
    if (!c.progTime) missing_.insert("_QvxPtestChkProgTime");
    if (!c.grade) missing_.insert("_QvxPtestDistinguishGrade");
    if (!c.romCodeTag) missing_.insert("_QvxPtestRomCodeTag");
    EXPECT_EQ(BindPretestLibrary(Lookup(pretest_)), 0);
    EXPECT_EQ(versionCalls > 0, c.versionAsked);
    EXPECT_EQ(Asked("_QvxPtestCalBadBlockCnt2"), c.brevik);
    EXPECT_EQ(Asked("_QvxPtestChkProgTime"), c.progTime);
    EXPECT_EQ(Asked("_QvxPtestDistinguishGrade"), c.grade);
    EXPECT_EQ(Asked("_QvxPtestRomCodeTag"), c.romCodeTag);
    // The flag has to agree with the lookup: 1 when the entry was bound, 0 when the date or the
    // options left it out.
    EXPECT_EQ(SystemIniSetting.RomCodeTagBound, c.romCodeTag ? 1 : 0);
  }
}

TEST_F(VendorLibraryBindingTest, MissingSaveInfoBlockOnlyLetsBindingGoOn) {
  // Both settings bind successfully; they differ only in whether the absence is reported.
  for (bool halvard : {false, true}) {
    SCOPED_TRACE(halvard);
    SystemIniSetting.Halvard = halvard;
    missing_ = {"_QvxPtestSaveInfoBlockOnly"};
    platform::TakeCapturedDebugOutput();
    EXPECT_EQ(BindPretestLibrary(Lookup(pretest_)), 0);
    // The result is 0 although this pointer is null, so a successful binding alone does not tell
    // that this entry can be called.
    EXPECT_EQ(DllEntryPoints.dll_QvxPtestSaveInfoBlockOnly, nullptr);
    std::vector<std::string> expected;
    // With Halvard off the absence still leaves its debug line; with Halvard on nothing is
    // written.
    if (!halvard) expected.push_back("Null dll_QvxPtestSaveInfoBlockOnly\n");
    EXPECT_EQ(platform::TakeCapturedDebugOutput(), expected);
  }
}

TEST_F(VendorLibraryBindingTest, InfoBlockEntriesAreBoundTwiceFromOneName) {
  // The pointers compared below have their meaning only after a complete binding, so a failure
  // ends the test here.
  ASSERT_EQ(BindPretestLibrary(Lookup(pretest_)), 0);
  void* size = pretest_.Symbol("_QvxPtestCalculateInfoBlockBufSize");
  void* build = pretest_.Symbol("_QvxPtestGenInfoBlockBuf");
  // The entry and its twin ending in 2 must both hold the address of the one exported name. A
  // lookup under a name ending in 2 would not give this address.
  EXPECT_EQ(reinterpret_cast<void*>(DllEntryPoints.dll_QvxPtestCalculateInfoBlockBufSize), size);
  EXPECT_EQ(reinterpret_cast<void*>(DllEntryPoints.dll_QvxPtestCalculateInfoBlockBufSize2), size);
  EXPECT_EQ(reinterpret_cast<void*>(DllEntryPoints.dll_QvxPtestGenInfoBlockBuf), build);
  EXPECT_EQ(reinterpret_cast<void*>(DllEntryPoints.dll_QvxPtestGenInfoBlockBuf2), build);
}

// The date is returned as one number, 2018 * 10000 + 7 * 100 + 13 = 20180713, so dates compare as
// integers. Either separator will do, but a day of one digit gives 0. As 0 lies below every real
// date, an undated library is treated like one older than 20180713.
TEST(PretestLibraryDateTest, ReadsDigitsAroundTheSeparators) {
  EXPECT_EQ(PretestLibraryDate("2018.07.13 HXP1"), 20180713);
  EXPECT_EQ(PretestLibraryDate("2018/07/12"), 20180712);
  EXPECT_EQ(PretestLibraryDate("2018.07.1"), 0);
  EXPECT_EQ(PretestLibraryDate("V1.00.0000"), 0);
  EXPECT_EQ(PretestLibraryDate(""), 0);
}

}  // namespace
