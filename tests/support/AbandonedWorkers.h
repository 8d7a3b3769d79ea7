#pragma once
// The end of a test whose runs may have left a worker behind in a hanging library call: the
// stand-ins' hangs are released and the worker is waited for, so that it ends on what its test
// set up and not on what the next test sets up; so is a fixture-board request left behind, once
// the test has released its bench's hangs. Header only: the executables that link the engine use
// it.

#include <gtest/gtest.h>

#include "device/BoardRequest.h"
#include "engine/PortWorkerEnd.h"
#include "engine/VendorLibraries.h"
#include "platform/Clock.h"
#include "tests/support/StandInLibraries.h"

namespace test_support {

inline void EndAbandonedWorkers() {
  constexpr uint32_t kLongestEndMs = 60000;
  const uint32_t start = platform::GetTickCount();
  while (BoardRequestsUnanswered()) {
    if (platform::GetTickCount() - start > kLongestEndMs) {
      ADD_FAILURE() << "a fixture-board request left behind was not answered";
      break;
    }
    platform::Sleep(10);
  }
  if (!AbandonedWorkerRunning()) return;
  // Loading a stand-in for the test releases its hangs (and clears its faults).
  for (const char* library : {kPretestLibraryName, kCommandLibraryName}) StandInLibrary{library};
  while (AbandonedWorkerRunning()) {
    if (platform::GetTickCount() - start > kLongestEndMs) {
      ADD_FAILURE() << "a worker left behind by a run did not end";
      return;
    }
    platform::Sleep(10);
  }
}

}  // namespace test_support
