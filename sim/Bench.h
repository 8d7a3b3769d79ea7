#pragma once
// The bench description: an INI file that lists the simulated machine's disks, the faults to
// inject and the system's version (the format is in sim/README.md). LoadBench builds the
// machine it describes; the program entry and the test fixtures install it as the platform's
// device backend.

#include <memory>
#include <string>

#include "sim/Machine.h"

namespace sim {

// BenchError for a description that names an unknown kind, layer or effect, or a bad number.
std::shared_ptr<Machine> LoadBench(const std::string& path);

}  // namespace sim
