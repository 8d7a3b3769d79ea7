/*
 * Builds the bytes of a carried program from nothing but its kind and the system's bitness, so two
 * calls with the same arguments give identical images.
 */
#include "sim/StandInImages.h"

#include <algorithm>
#include <string>

namespace sim {

std::string_view CarriedFileName(CarriedProgram program) {
  return program == CarriedProgram::BridgeDriver ? "Plx8748Drv.sys" : "HwSetup.exe";
}

std::vector<uint8_t> StandInImage(CarriedProgram program, bool for64BitSystem) {
  size_t size = program == CarriedProgram::BridgeDriver
                    ? (for64BitSystem ? kBridgeDriverImageSize64 : kBridgeDriverImageSize32)
                    : (for64BitSystem ? kInstallerImageSize64 : kInstallerImageSize32);
  std::string header = "QVX stand-in image: " + std::string(CarriedFileName(program)) +
                       (for64BitSystem ? " x64" : " x86");
  std::vector<uint8_t> bytes(size);
  // The longest header is 20 + 14 + 4 = 38 characters, so it ends before the filler at byte 64;
  // the zero-filled vector supplies the padding between.
  std::copy(header.begin(), header.end(), bytes.begin());
  uint32_t state = 2166136261u;
  for (char c : header) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
  for (size_t i = kStandInHeaderSize; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    bytes[i] = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

}  // namespace sim
