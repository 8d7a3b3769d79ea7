#pragma once
// Fixed-size, NUL-terminated text fields of the station's records: copies into a field are
// cut at the field and always terminated, never written past it.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

// Copies at most size characters of the text (up to its first NUL) into the field of size bytes
// and zeroes the rest of it. With terminated, at most size - 1 characters, so the field always
// ends in a NUL; without, a text of size characters fills the field with no terminator.
inline void CopyToField(char* field, size_t size, std::string_view text, bool terminated = true) {
  if (size == 0) return;
  size_t length = std::min(text.size(), terminated ? size - 1 : size);
  if (length == 0) {
    std::memset(field, 0, size);  // an empty view may have no data pointer at all
    return;
  }
  if (const void* nul = std::memchr(text.data(), '\0', length)) {
    length = static_cast<size_t>(static_cast<const char*>(nul) - text.data());
  }
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, size - length);
}

// Copies at most N - 1 characters of the text (up to its first NUL) and terminates the field;
// the rest of the field is zeroed.
template <size_t N>
void CopyToField(char (&field)[N], std::string_view text) {
  static_assert(N > 0);
  CopyToField(field, N, text);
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
