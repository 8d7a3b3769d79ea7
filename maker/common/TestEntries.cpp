// The test entries of MakerTestEntries.h, over the library's own recorder and faults.

#include "maker/MakerTestEntries.h"
#include "maker/common/LibraryServices.h"

#define MAKER_DECLARE_TEST_EXPORT(Name, Result, Parameters) \
  extern "C" __attribute__((visibility("default"))) Result Name Parameters;
// The definitions below take their C linkage and visibility from these declarations, so their
// signatures must agree with the list.
MAKER_TEST_ENTRIES(MAKER_DECLARE_TEST_EXPORT)

using maker::Services;

// A null rule is ignored; another one joins the faults that BeginEntry matches.
void MakerTestAddFault(const MakerFaultRule* rule) {
  if (rule) Services().faults.Add(*rule);
}
void MakerTestClearFaults() { Services().faults.Clear(); }
void MakerTestReleaseHangs() { Services().faults.ReleaseHangs(); }
uint32_t MakerTestHangingCalls() { return Services().faults.HangingCalls(); }
void MakerTestRecordCalls(uint8_t on) { Services().calls.SetRecording(on != 0); }
uint32_t MakerTestCallCount() { return Services().calls.Count(); }
uint8_t MakerTestCallAt(uint32_t index, MakerCallRecord* record) {
  // The null test comes first, because record is dereferenced for the call to At.
  return record && Services().calls.At(index, *record) ? 1 : 0;
}
void MakerTestClearCalls() { Services().calls.Clear(); }
