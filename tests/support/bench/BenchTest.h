#pragma once
// A test on a simulated bench: the bench is built from a description text (the INI format of
// sim/README.md) written into the test's program folder and installed as the platform's device
// backend until the test ends.

#include <memory>
#include <string>

#include "sim/Bench.h"
#include "tests/support/TestEnvironment.h"

namespace test_support {

class BenchTest : public StationFolderTest {
 protected:
  ~BenchTest() override;

  // Builds and installs the bench; a bench installed before is replaced.
  sim::Machine& UseBench(const std::string& description);
  sim::Machine& Bench() { return *machine_; }
  sim::CommandLog& Log() { return machine_->Log(); }

 private:
  std::shared_ptr<sim::Machine> machine_;
};

}  // namespace test_support
