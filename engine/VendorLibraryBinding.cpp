/*
 * Fills the typed pointers of DllEntryPoints from lists of Binding values, each joining an
 * exported name to an error number and a store function. Most groups go through BindInOrder, while
 * the step group has its own loop for switched-off and optional entries. The init group must come
 * before the step group, which may call the version entry just bound to decide whether one more
 * entry is required. The step group also reads SystemIniSetting, so the options must be loaded
 * first, and changing them later needs a new binding. A failure undoes nothing: pointers stored
 * before it remain.
 */
#include "engine/VendorLibraryBinding.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>

#include "config/SystemIni.h"
#include "engine/DllEntryPoints.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"

std::string DllBindErrorText;

namespace {

// One entry to bind: its exported name, its name as the debug text spells it, its error number
// and the pointer it fills.
struct Binding {
  const char* exportedName;
  const char* debugName;
  int errorNumber;
  void (*store)(void* address);
};

// Export name, debug spelling and target pointer are separate arguments so that one export can
// fill two pointers or be reported in another spelling. The lambda captures nothing, which lets it
// convert to the plain function pointer `store` while keeping the cast to the entry's own type.
// DLL_BINDING(QvxNVMeFormat, 72) looks up "_QvxNVMeFormat" and fills dll_QvxNVMeFormat.
#define DLL_BINDING_AS(Name, Spelled, Pointer, number)                                                \
  Binding {                                                                                           \
    "_" #Name, Spelled, number,                                                                       \
        [](void* address) { DllEntryPoints.dll_##Pointer = reinterpret_cast<Pointer##_t*>(address); } \
  }
#define DLL_BINDING(Name, number) DLL_BINDING_AS(Name, #Name, Name, number)

std::string DebugText(const Binding& binding) { return std::string("Null dll_") + binding.debugName + "\n"; }

// Looks the entry up and fills its pointer (null when missing); false when it is missing, after
// its debug text unless told to keep quiet.
bool Bind(const EntryLookup& module, const Binding& binding, bool quiet = false) {
  void* address = module(binding.exportedName);
  // Stored before the null check, so a missing entry also wipes a pointer left from an earlier
  // load.
  binding.store(address);
  if (address) return true;
  if (!quiet) platform::OutputDebugString(DebugText(binding));
  return false;
}

// Stops at the first missing entry; those listed after it are not touched and keep the pointers
// they had.
int BindInOrder(const EntryLookup& module, std::initializer_list<Binding> bindings) {
  for (const Binding& binding : bindings) {
    if (!Bind(module, binding)) return binding.errorNumber;
  }
  return 0;
}

// The date of the bound library, asked for through its version entry; 0 when the call fails.
int BoundLibraryDate() {
  // Needs the version pointer from BindPretestInitEntries. The buffer starts zeroed, so a short
  // answer is still terminated when its date is read. A result of 0 lies below any first-date
  // limit and so counts as too old.
  char version[512] = {};
  if (DllEntryPoints.dll_QVXGetHXPtestDllVersion(version, 1) != 1) return 0;
  return PretestLibraryDate(version);
}

constexpr int kRomCodeTagFirstDate = 20180713;

}  // namespace

// Only the step group writes DllBindErrorText, so for a later group the number is what identifies
// the entry: a missing QvxDataInVendorCmdReadRam gives code 45 followed by "Unknown API".
std::string BindFailureMessage(int error) {
  return platform::Format("Load DLL API fail,Error Code=%d\n\r%s", error, DllBindErrorText.c_str());
}

int PretestLibraryDate(const char* versionText) {
  // Positions 4 and 7 are skipped whatever they hold: "1234.56.78" gives 12345678. Month and day
  // are not checked for range.
  constexpr size_t kDatePositions[] = {0, 1, 2, 3, 5, 6, 8, 9};
  // A text that ends within its first 10 characters is refused here, before the fixed positions
  // are read.
  if (std::memchr(versionText, '\0', kDatePositions[7] + 1)) return 0;
  char digits[8];
  for (size_t i = 0; i < 8; ++i) digits[i] = versionText[kDatePositions[i]];
  int date = 0;
  auto [end, error] = std::from_chars(digits, digits + sizeof digits, date);
  // from_chars accepts a leading minus sign, so "-1234567" would pass the other two checks; this
  // one demands eight real digits, which always fit an int.
  bool allDigits = std::all_of(digits, digits + sizeof digits, [](char c) { return c >= '0' && c <= '9'; });
  return allDigits && error == std::errc() && end == digits + sizeof digits ? date : 0;
}

int BindPretestInitEntries(const EntryLookup& module) {
  return BindInOrder(module, {DLL_BINDING(QVXInitHXPtestDll, 1), DLL_BINDING(QVXGetHXPtestDllVersion, 2)});
}

int BindPretestStepEntries(const EntryLookup& module) {
  DllBindErrorText = "Unknown API";
  const __SYSTEM_INI& options = SystemIniSetting;
  bool plainFirmware = !options.Fw2Firmware && !options.Halvard;
  // The version is asked for only when neither Fw2Firmware nor Halvard is set; otherwise the date
  // stays 0 and the ROM code tag entry is not wanted.
  int date = plainFirmware ? BoundLibraryDate() : 0;

  // The group in binding order; an entry not wanted is not looked up, an optional one that is
  // missing does not stop the group.
  struct StepBinding {
    Binding binding;
    bool wanted = true;
    bool optional = false;
  };
  // Error numbers do not follow the position (79 stands between 20 and 21), so moving a row
  // changes which missing entry is reported first. Numbers 25 and 26 appear twice because one
  // export fills two pointers, each with its own type.
  const StepBinding steps[] = {
      {DLL_BINDING(QvxPtestGetFlashId, 3)},
      {DLL_BINDING(QvxPtestResetDrive, 4)},
      {DLL_BINDING(QvxPtestReadDriveInfo, 5)},
      {DLL_BINDING(QvxPtestCheckRunMode, 6)},
      {DLL_BINDING(QvxPtestDownloadMpisp, 7)},
      {DLL_BINDING(QvxPtestDumpSysBlock, 8)},
      {DLL_BINDING(QvxPtestSramTest, 9)},
      {DLL_BINDING(QvxPtestFlashConnectivityTest, 10)},
      {DLL_BINDING(QvxPtestSetChCeMap, 11)},
      {DLL_BINDING(QvxPtestTranDriveSettingTableToParamTable, 12)},
      {DLL_BINDING(QvxPtestSetCardMode, 13)},
      {DLL_BINDING(QvxPtestTranAdj, 15)},
      {DLL_BINDING(QVXPtestProgramDummyAll, 16)},
      {DLL_BINDING(QvxPtestScanOrgBadBlock, 17)},
      {DLL_BINDING(QvxPtestScanEraseBadBlock, 18)},
      {DLL_BINDING(QvxPtestGenBadBlockBitMap, 19)},
      {DLL_BINDING(QvxPtestCalBadBlockCnt, 20)},
      {DLL_BINDING(QvxPtestCalBadBlockCnt2, 79), options.Brevik != 0},
      {DLL_BINDING(QvxPtestCheckRDTReport, 21)},
      {DLL_BINDING(QvxPtestSetSystemBlockAndBoundaryBlock, 22)},
      {DLL_BINDING(QvxPtestGenDiffAddrTable, 23)},
      {DLL_BINDING(QvxPtestSetDiskCapacity, 24)},
      {DLL_BINDING(QvxPtestCalculateInfoBlockBufSize, 25)},
      {DLL_BINDING_AS(QvxPtestCalculateInfoBlockBufSize, "QvxPtestCalculateInfoBlockBufSize",
                      QvxPtestCalculateInfoBlockBufSize2, 25)},
      {DLL_BINDING(QvxPtestGenInfoBlockBuf, 26)},
      {DLL_BINDING_AS(QvxPtestGenInfoBlockBuf, "QvxPtestGenInfoBlockBuf", QvxPtestGenInfoBlockBuf2, 26)},
      {DLL_BINDING(QvxPtestSaveInfoBlock, 27)},
      {DLL_BINDING(QvxPtestSaveInfoBlockOnly, 0), true, true},
      {DLL_BINDING(QvxPtestDownloadIsp, 28)},
      {DLL_BINDING(QvxPtestCompareInfoCheckSum, 29)},
      {DLL_BINDING(QvxPtestWriteMpInfo, 30)},
      {DLL_BINDING(QvxPtestChkGPIOSetting, 31)},
      {DLL_BINDING(QvxPtestTranRTC, 14)},
      {DLL_BINDING(QvxPtestSetPMIC, 59)},
      {DLL_BINDING(QvxPtestReadRomVersion, 60)},
      {DLL_BINDING(QvxDataInVendorCmdReadPhysicalPageForRDT, 57)},
      {DLL_BINDING(QvxPtestRefRTLastBad, 61)},
      {DLL_BINDING(QVXPtestShallowEraseFix, 70)},
      {DLL_BINDING(QvxPtestChkProgTime, 71), options.EnCheckProgTime != 0},
      {DLL_BINDING(QvxPtestDistinguishGrade, 76), options.ShowOnlyCheckB1xMix != 0 || options.CheckB1xMix != 0},
      {DLL_BINDING(QvxPtestRomCodeTag, 78), plainFirmware && date >= kRomCodeTagFirstDate},
  };
  for (const StepBinding& step : steps) {
    // An entry not wanted holds no pointer from an earlier load, whose library may be gone.
    if (!step.wanted) {
      // The pointer is null from here on, so code that calls such an entry must honour the same
      // option.
      step.binding.store(nullptr);
      continue;
    }
    if (step.optional) {
      // The result is ignored, which is why this row can carry error number 0; returned from a
      // required row, 0 would read as success. With Halvard set, even the debug text is left out.
      Bind(module, step.binding, options.Halvard != 0);
      continue;
    }
    if (!Bind(module, step.binding)) {
      DllBindErrorText = DebugText(step.binding);
      return step.binding.errorNumber;
    }
  }
  // Reached only after every required entry was found, so the flag is set here only once
  // dll_QvxPtestRomCodeTag holds a real pointer.
  if (plainFirmware && date >= kRomCodeTagFirstDate) SystemIniSetting.RomCodeTagBound = 1;
  return 0;
}

// The numbers run from 36 to 43 and go on at 72: a missing QvxNVMeFormat returns 72 with the eight
// entries before it already bound.
int BindPretestNvmeEntries(const EntryLookup& module) {
  return BindInOrder(module, {DLL_BINDING(QvxNVMeOpenPCIeDrive, 36), DLL_BINDING(QvxNVMeClosePCIeDrive, 37),
                              DLL_BINDING(QvxNVMePassThrough, 38), DLL_BINDING(QvxNVMeReadSector, 39),
                              DLL_BINDING(QvxNVMeWriteSector, 40), DLL_BINDING(QvxNVMeIdentifyDevice, 41),
                              DLL_BINDING(QvxNVMeStopDevDriver, 42), DLL_BINDING(QvxNVMeRecoveryDevDriver, 43),
                              DLL_BINDING(QvxNVMeFormat, 72), DLL_BINDING(QvxNVMeWriteLba, 73),
                              DLL_BINDING(QvxNVMeReadLba, 74)});
}

int BindPretestDataInEntries(const EntryLookup& module) {
  return BindInOrder(module, {DLL_BINDING(QvxDataInVendorCmdReadFlashId, 44), DLL_BINDING(QvxDataInVendorCmdReadRam, 45),
                              DLL_BINDING(QvxDataInVendorCmdFlashConnectivityTest, 46),
                              DLL_BINDING(QvxDataInVendorCmdReadPhysicalPage, 47),
                              DLL_BINDING(QvxDataInVendorCmdReadDriveInfo, 48),
                              DLL_BINDING(QvxDataInVendorCmdReadGlobEraseCnt, 54)});
}

int BindPretestDataOutEntries(const EntryLookup& module) {
  return BindInOrder(module, {DLL_BINDING(QvxDataOutVendorCmdDownloadFirmware, 49),
                              DLL_BINDING(QvxDataOutVendorCmdWriteRam, 50),
                              DLL_BINDING(QvxDataOutVendorCmdWritePhysicalPage, 51),
                              DLL_BINDING(QvxDataOutVendorCmdProgSpiRom, 58)});
}

int BindPretestNonDataEntries(const EntryLookup& module) {
  return BindInOrder(module, {DLL_BINDING(QvxNonDataVendorCmdErasePhysicalBlock, 52),
                              DLL_BINDING(QvxNonDataVendorCmdResetCpu, 53)});
}

int BindPretestLibrary(const EntryLookup& module) {
  for (auto binder : {BindPretestInitEntries, BindPretestStepEntries, BindPretestNvmeEntries,
                      BindPretestDataInEntries, BindPretestDataOutEntries, BindPretestNonDataEntries}) {
    // No number is shared between groups, so the one returned here points to a single export
    // without naming its group. A new entry needs a number that is unused in the command library's
    // list too.
    if (int error = binder(module)) return error;
  }
  return 0;
}

// These exports are looked up in mixed case but mostly reported in capitals: a missing
// SetDeviceTimeOutNVMe returns 62 and writes "Null dll_SETDEVICETIMEOUTNVME". DllBindErrorText is
// not changed.
int BindCommandLibraryEntries(const EntryLookup& module) {
  return BindInOrder(module, {DLL_BINDING_AS(NVMePassThruVendor, "NVMEPASSTHRUVENDOR", NVMePassThruVendor, 55),
                              DLL_BINDING_AS(NVMePassThruVendorIOCTL, "NVMEPASSTHRUVENDORIOCTL",
                                             NVMePassThruVendorIOCTL, 56),
                              DLL_BINDING_AS(SetDeviceTimeOutNVMe, "SETDEVICETIMEOUTNVME", SetDeviceTimeOutNVMe, 62),
                              DLL_BINDING_AS(SCSICDBPassThru, "SCSICDBPASSTHRU", SCSICDBPassThru, 77),
                              DLL_BINDING(GetPhysicalId, 80)});
}

int BindCommandLibrary(const EntryLookup& module) { return BindCommandLibraryEntries(module); }
