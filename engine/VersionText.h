#pragma once
// The version texts that every port's MP info block carries: of the MPISP and boot ISP images,
// the pretest library and the station; 16 bytes each.

#include <cstddef>

inline constexpr size_t kVersionTextSize = 16;
