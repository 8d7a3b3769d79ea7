// The station's program entry.

#include <cstdio>

#include "platform/Paths.h"

int main() {
  std::printf("NVMe production station, program folder %s\n", platform::ProgramFolder().c_str());
  return 0;
}
