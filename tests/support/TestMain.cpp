// The main of every test executable: the station clock runs fast, so that the station's
// waits of seconds cost milliseconds, and debug output is off unless a test captures it.

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  platform::SetClockSpeed(test_support::kFastClockSpeed);
  platform::DebugOutputOff();
  return RUN_ALL_TESTS();
}
