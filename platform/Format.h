#pragma once
// printf-style formatting into a std::string, for the station's fixed texts ("Port%d").

#include <cstdarg>
#include <string>

namespace platform {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

}  // namespace platform
