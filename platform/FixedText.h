#pragma once
// Fixed-size, NUL-terminated text fields of the station's records: copies into a field are
// cut at the field and always terminated, never written past it.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

// Copies at most N - 1 characters of the text (up to its first NUL) and terminates the field;
// the rest of the field is zeroed.
template <size_t N>
void CopyToField(char (&field)[N], std::string_view text) {
  static_assert(N > 0);
  size_t length = std::min(text.size(), N - 1);
  if (const void* nul = std::memchr(text.data(), '\0', length)) {
    length = static_cast<size_t>(static_cast<const char*>(nul) - text.data());
  }
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, N - length);
}

// The text of a field, up to its first NUL or its end.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  const void* nul = std::memchr(field, '\0', N);
  return std::string_view(field, nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : N);
}

// The same for a byte field (identity strings read from a device).
inline std::string_view FieldText(const void* field, size_t size) {
  const char* text = static_cast<const char*>(field);
  const void* nul = std::memchr(text, '\0', size);
  return std::string_view(text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size);
}

}  // namespace platform
