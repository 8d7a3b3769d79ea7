/*
 * Writes the description to the test folder's Bench.ini, loads it and keeps the machine as device
 * backend until the fixture's destructor uninstalls it.
 */
#include "tests/support/bench/BenchTest.h"

#include "platform/DeviceIo.h"

namespace test_support {

BenchTest::~BenchTest() { platform::InstallDeviceBackend(nullptr); }

sim::Machine& BenchTest::UseBench(const std::string& description) {
  WriteFile("Bench.ini", description);
  machine_ = sim::LoadBench(InFolder("Bench.ini"));
  platform::InstallDeviceBackend(machine_);
  return *machine_;
}

}  // namespace test_support
