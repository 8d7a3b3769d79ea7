#pragma once
// The end of a test whose runs may have left a worker behind in a hanging library call: the
// stand-ins' hangs are released and the worker is waited for, so that it ends on what its test
// set up and not on what the next test sets up. Header only: the executables that link the
// engine use it.

#include <gtest/gtest.h>

#include "engine/PortWorkerEnd.h"
#include "engine/VendorLibraries.h"
#include "platform/Clock.h"
#include "tests/support/StandInLibraries.h"

namespace test_support {

inline void EndAbandonedWorkers() {
  if (!AbandonedWorkerRunning()) return;
  // Loading a stand-in for the test releases its hangs (and clears its faults).
  for (const char* library : {kPretestLibraryName, kCommandLibraryName}) StandInLibrary{library};
  constexpr uint32_t kLongestEndMs = 60000;
  const uint32_t start = platform::GetTickCount();
  while (AbandonedWorkerRunning()) {
    if (platform::GetTickCount() - start > kLongestEndMs) {
      ADD_FAILURE() << "a worker left behind by a run did not end";
      return;
    }
    platform::Sleep(10);
  }
}

}  // namespace test_support
