#pragma once
// The decisions of the worker's device display that depend on data alone.

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/PortRunDisplay.h"

// The identity comes from the drive when the pretest library's version read answered 1 with a
// text that names a customer build ("HALVARD", "MARLO", "BREVIK") or whose date (characters
// 0-3, 5-6 and 8-9, yyyymmdd) is 20170908 or later; otherwise from the run's own data.
bool IdentityFromDrive(uint8_t versionResult, std::string_view versionText);

// The run-mode button of the device lines: 0 "ROM" and 1 "MPISP" on grey, 2 "RDT" on blue when
// the drive information marks the RDT firmware, else "ISP" on black, any other "Unknown".
DeviceInformation::RunMode RunModeDisplay(uint8_t runMode, std::span<const uint8_t> driveInfo);
