#pragma once
// Tests of the station options that decide whether a configuration key is read and written and
// whether its control on the parameter page is in use; the file and the page share them.

#include <cstdint>

#include "config/SystemIni.h"

namespace option_tests {

template <int32_t __SYSTEM_INI::*Option>
bool When(const __SYSTEM_INI& options) {
  return options.*Option != 0;
}
// The ODT keys are in use under either of their two options.
inline bool EitherOdtOption(const __SYSTEM_INI& options) {
  return options.ShowDisableODT || options.ShowRWODTAlwaysOn;
}
inline bool HalvardWithoutBrevik(const __SYSTEM_INI& options) { return options.Halvard && !options.Brevik; }

}  // namespace option_tests
