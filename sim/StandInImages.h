#pragma once
// The project's own stand-ins of the two programs that the station carries inside itself and
// writes to disk when it needs them: the PCIe-switch bridge driver and the driver-installer tool,
// each as a build for a 32-bit and for a 64-bit system, with the sizes of the real builds. The
// build embeds these bytes into the station (make_carried_images); the simulated service manager
// and installer compare what the station wrote with them, so a wrong or damaged image does not
// start. Only sim/ and that build-time tool use this header.
//
// Layout: a 64-byte header text ("QVX stand-in image: <file name> <x86|x64>", NUL-padded),
// then a filler that is a fixed function of the header (xorshift32 seeded with its FNV-1a hash).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sim {

enum class CarriedProgram { BridgeDriver, DriverInstaller };

inline constexpr size_t kBridgeDriverImageSize32 = 32952;
inline constexpr size_t kBridgeDriverImageSize64 = 37048;
inline constexpr size_t kInstallerImageSize32 = 13824;
inline constexpr size_t kInstallerImageSize64 = 16384;
inline constexpr size_t kStandInHeaderSize = 64;

// The file name the station writes the program to.
std::string_view CarriedFileName(CarriedProgram program);
std::vector<uint8_t> StandInImage(CarriedProgram program, bool for64BitSystem);

}  // namespace sim
