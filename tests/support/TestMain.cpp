// The main of every test executable: the station clock is stepped, so that the station's waits
// of seconds cost nothing and its own work costs no station time, and debug output is captured
// only by a test that asks for it (and written where STATION_DEBUG_OUTPUT names, when it is set).

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  platform::SetClockSpeed(test_support::kFastClockSpeed);
  platform::SetClockMode(platform::ClockMode::Stepped);
  platform::DebugOutputOff();
  return RUN_ALL_TESTS();
}
