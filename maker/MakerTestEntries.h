#pragma once
// Test entries of both stand-ins: exported beside the maker's entries, never bound by the
// station. Through them a test injects entry faults and reads the calls that the library
// recorded. Each library keeps its own faults and calls; it records calls only while a test has
// asked for them, so a station that runs all day keeps none.

#include <cstdint>

// What a faulty entry does.
enum MakerFaultKind : uint32_t {
  kMakerFaultFail = 0,  // returns 0 with the status bytes of the rule
  kMakerFaultHang = 1,  // blocks until its drive is switched off or removed, or the test releases it; then fails
  kMakerFaultSlow = 2,  // waits delayMs of station time, then does its work
};

// One fault rule: an entry ("QvxPtestSramTest", without the underscore; empty: every entry) on a
// slot (the library drive index; -1: any), after `after` matching calls pass, for `times` calls
// (0: all later ones).
struct MakerFaultRule {
  char entry[64];
  int32_t slot;
  uint32_t kind;
  uint8_t status0, status1;
  uint32_t delayMs;
  uint32_t after;
  uint32_t times;
};

inline constexpr uint32_t kMakerMaxRecordedArguments = 32;

// One recorded call: the entry, the slot (the library drive index; -1 for an entry without one)
// and its arguments as passed, pointers as their addresses.
struct MakerCallRecord {
  char entry[64];
  int32_t slot;
  uint32_t argumentCount;
  uint64_t arguments[kMakerMaxRecordedArguments];
};

// The exported test entries (plain C names).
#define MAKER_TEST_ENTRIES(X)                                   \
  X(MakerTestAddFault, void, (const MakerFaultRule* rule))      \
  X(MakerTestClearFaults, void, ())                             \
  X(MakerTestReleaseHangs, void, ())                            \
  X(MakerTestHangingCalls, uint32_t, ())                        \
  X(MakerTestRecordCalls, void, (uint8_t on))                  \
  X(MakerTestCallCount, uint32_t, ())                           \
  X(MakerTestCallAt, uint8_t, (uint32_t index, MakerCallRecord* record)) \
  X(MakerTestClearCalls, void, ())

#define MAKER_DECLARE_TEST_ENTRY_TYPE(Name, Result, Parameters) using Name##_t = Result Parameters;
MAKER_TEST_ENTRIES(MAKER_DECLARE_TEST_ENTRY_TYPE)
#undef MAKER_DECLARE_TEST_ENTRY_TYPE
