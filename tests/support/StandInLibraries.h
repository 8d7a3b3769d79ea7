#pragma once
// The maker stand-ins of the build's program folder, loaded for a test, with their test entries:
// the fault rules and the calls each library recorded. Faults, hangs and calls are cleared when
// one is loaded and again when it goes; the library records calls while one lives.

#include <cstdint>
#include <string>
#include <vector>

#include "maker/MakerTestEntries.h"
#include "platform/SharedLibrary.h"

namespace test_support {

// The build's program folder, with its trailing "/".
std::string BuiltProgramFolder();

class StandInLibrary {
 public:
  // `name` below the program folder ("HXPretestDll/HXPtest.so").
  explicit StandInLibrary(const std::string& name);
  ~StandInLibrary();
  StandInLibrary(const StandInLibrary&) = delete;
  StandInLibrary& operator=(const StandInLibrary&) = delete;

  void* Symbol(const std::string& exportedName) const { return library_.Symbol(exportedName); }

  void AddFault(const MakerFaultRule& rule) const { addFault_(&rule); }
  void ClearFaults() const { clearFaults_(); }
  void ReleaseHangs() const { releaseHangs_(); }
  uint32_t HangingCalls() const { return hangingCalls_(); }
  std::vector<MakerCallRecord> Calls() const;
  // The entries called, in order.
  std::vector<std::string> CalledEntries() const;
  void ClearCalls() const { clearCalls_(); }

 private:
  platform::SharedLibrary library_;
  MakerTestAddFault_t* addFault_;
  MakerTestClearFaults_t* clearFaults_;
  MakerTestReleaseHangs_t* releaseHangs_;
  MakerTestHangingCalls_t* hangingCalls_;
  MakerTestRecordCalls_t* recordCalls_;
  MakerTestCallCount_t* callCount_;
  MakerTestCallAt_t* callAt_;
  MakerTestClearCalls_t* clearCalls_;
};

// A fault rule of an entry (empty: every entry) on a slot (-1: any).
MakerFaultRule EntryFault(const std::string& entry, int32_t slot, MakerFaultKind kind, uint8_t status0 = 0,
                          uint8_t status1 = 0, uint32_t delayMs = 0, uint32_t after = 0, uint32_t times = 0);

}  // namespace test_support
