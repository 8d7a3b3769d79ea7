/*
 * Loads a library built for the tests and drives it through function pointers looked up by name.
 * The constructor resolves every test entry before it uses one, so a missing entry shows up as an
 * exception there and not as a null call later. Faults, held calls and records live in the library
 * rather than in the object, which is why both ends of its life clear them.
 */
#include "tests/support/StandInLibraries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace test_support {

namespace {
// The error text is put into the exception, so a failed load names both the library and the
// reason.
platform::SharedLibrary LoadOrThrow(const std::string& name) {
  std::optional<platform::SharedLibrary> library = platform::SharedLibrary::Load(BuiltProgramFolder() + name);
  if (!library) throw std::runtime_error("cannot load " + name + ": " + platform::SharedLibrary::ErrorText());
  return std::move(*library);
}

template <typename Entry>
Entry* TestEntry(const platform::SharedLibrary& library, const char* name) {
  auto* entry = library.Entry<Entry*>(name);
  if (!entry) throw std::runtime_error(std::string("stand-in without ") + name);
  return entry;
}
}  // namespace

std::string BuiltProgramFolder() { return STATION_BUILT_PROGRAM_FOLDER; }

// library_ is declared before the entry pointers and so is initialised first, as the lookups need
// it. If one throws, the already built library_ is destroyed again.
StandInLibrary::StandInLibrary(const std::string& name)
    : library_(LoadOrThrow(name)),
      addFault_(TestEntry<MakerTestAddFault_t>(library_, "MakerTestAddFault")),
      clearFaults_(TestEntry<MakerTestClearFaults_t>(library_, "MakerTestClearFaults")),
      releaseHangs_(TestEntry<MakerTestReleaseHangs_t>(library_, "MakerTestReleaseHangs")),
      hangingCalls_(TestEntry<MakerTestHangingCalls_t>(library_, "MakerTestHangingCalls")),
      recordCalls_(TestEntry<MakerTestRecordCalls_t>(library_, "MakerTestRecordCalls")),
      callCount_(TestEntry<MakerTestCallCount_t>(library_, "MakerTestCallCount")),
      callAt_(TestEntry<MakerTestCallAt_t>(library_, "MakerTestCallAt")),
      clearCalls_(TestEntry<MakerTestClearCalls_t>(library_, "MakerTestClearCalls")) {
  ClearFaults();
  ReleaseHangs();
  ClearCalls();
  // Recording starts after the clearing, so the list begins with the test's own calls.
  recordCalls_(1);
}

StandInLibrary::~StandInLibrary() {
  // Recording ends first, so the list cleared below is not filled again by later calls.
  recordCalls_(0);
  ClearFaults();
  ReleaseHangs();
  ClearCalls();
}

std::vector<MakerCallRecord> StandInLibrary::Calls() const {
  // The count is read once and fixes the size; a call recorded during the copying is left for the
  // next Calls().
  std::vector<MakerCallRecord> calls(callCount_());
  for (uint32_t i = 0; i < calls.size(); ++i) callAt_(i, &calls[i]);
  return calls;
}

std::vector<std::string> StandInLibrary::CalledEntries() const {
  std::vector<std::string> entries;
  for (const MakerCallRecord& call : Calls()) entries.emplace_back(call.entry);
  return entries;
}

MakerFaultRule EntryFault(const std::string& entry, int32_t slot, MakerFaultKind kind, uint8_t status0,
                          uint8_t status1, uint32_t delayMs, uint32_t after, uint32_t times) {
  MakerFaultRule rule{};
  // The rule starts zeroed and at most sizeof - 1 characters are copied, so the name stays
  // terminated; a longer one is cut. An empty entry leaves the field all zero.
  std::strncpy(rule.entry, entry.c_str(), sizeof rule.entry - 1);
  rule.slot = slot;
  rule.kind = kind;
  rule.status0 = status0;
  rule.status1 = status1;
  rule.delayMs = delayMs;
  rule.after = after;
  rule.times = times;
  return rule;
}

}  // namespace test_support
