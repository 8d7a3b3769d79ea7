#pragma once
// The main window's controls that station options show: each row's controls are shown when any
// of its options is set and hidden otherwise, applied in one pass when the window is created
// (TMainForm::DependSystemIniToUpdateUIorOption, whose other options' rules follow the pass).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "config/SystemIni.h"

struct ShownByOption {
  std::vector<int32_t __SYSTEM_INI::*> Options;
  std::vector<std::string_view> Controls;
};

std::span<const ShownByOption> ControlsShownByOptions();
