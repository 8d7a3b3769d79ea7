#pragma once
// The byte-packed layouts of drive data (Identify, log pages, the controller's vendor blocks)
// meet byte buffers here: a layout is read into as bytes, and a buffer that holds a layout is
// copied into one rather than looked at through a cast, since the buffer holds no such object.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

// The bytes of a layout, for a read that fills it.
template <typename Layout>
std::span<uint8_t, sizeof(Layout)> LayoutBytes(Layout& layout) {
  static_assert(std::is_trivially_copyable_v<Layout>);
  return std::span<uint8_t, sizeof(Layout)>(reinterpret_cast<uint8_t*>(&layout), sizeof(Layout));
}
template <typename Layout>
std::span<const uint8_t, sizeof(Layout)> LayoutBytes(const Layout& layout) {
  static_assert(std::is_trivially_copyable_v<Layout>);
  return std::span<const uint8_t, sizeof(Layout)>(reinterpret_cast<const uint8_t*>(&layout), sizeof(Layout));
}

// The layout held at the start of `bytes`; the bytes past the end of a shorter buffer read as
// zeros.
template <typename Layout>
Layout LayoutFrom(std::span<const uint8_t> bytes) {
  static_assert(std::is_trivially_copyable_v<Layout>);
  Layout layout{};
  if (!bytes.empty()) std::memcpy(&layout, bytes.data(), std::min(bytes.size(), sizeof layout));
  return layout;
}
