#pragma once
// The images that the station carries inside itself and writes to disk when it needs them: the
// PCIe-switch bridge driver and the driver-installer tool, each as a build for a 32-bit and for
// a 64-bit system. The build generates their definitions (make_carried_images).

#include <cstdint>
#include <span>

std::span<const uint8_t> PlxDriverImage(bool for64BitSystem);
std::span<const uint8_t> HwSetupImage(bool for64BitSystem);
