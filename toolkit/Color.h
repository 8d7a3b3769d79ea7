#pragma once
// Colours of controls and their texts: a plain RGB value, one of the desktop's own colours
// (which follow the platform's palette) or the default of the control.

#include <cstdint>
#include <optional>
#include <string_view>

class QColor;

namespace toolkit {

class Color {
 public:
  enum class System : uint8_t { ButtonFace, WindowText, Window, Highlight, HighlightText, Menu, ButtonText };

  constexpr Color() = default;  // the control's default
  static constexpr Color Rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return Color(Kind::Rgb, uint32_t{red} << 16 | uint32_t{green} << 8 | blue);
  }
  static constexpr Color Of(System system) { return Color(Kind::System, static_cast<uint32_t>(system)); }

  // A name of a layout file: "red", "buttonFace", "#RRGGBB"; nullopt for an unknown name.
  static std::optional<Color> FromName(std::string_view name);

  constexpr bool IsDefault() const { return kind_ == Kind::Default; }
  // The colour to draw with (the platform palette for desktop colours); invalid for the default.
  QColor ToQColor() const;

  constexpr bool operator==(const Color&) const = default;

 private:
  enum class Kind : uint8_t { Default, Rgb, System };
  constexpr Color(Kind kind, uint32_t value) : kind_(kind), value_(value) {}

  Kind kind_ = Kind::Default;
  uint32_t value_ = 0;
};

// How far two colours stand apart as text and background: the ratio of their relative
// luminances (each plus 0.05), from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// The contrast from which a text reads on its background.
inline constexpr double kLegibleContrast = 3.0;

namespace colors {
inline constexpr Color Black = Color::Rgb(0, 0, 0);
inline constexpr Color White = Color::Rgb(255, 255, 255);
inline constexpr Color Red = Color::Rgb(255, 0, 0);
inline constexpr Color Maroon = Color::Rgb(128, 0, 0);
inline constexpr Color Purple = Color::Rgb(128, 0, 128);
inline constexpr Color Green = Color::Rgb(0, 128, 0);
inline constexpr Color Lime = Color::Rgb(0, 255, 0);
inline constexpr Color Blue = Color::Rgb(0, 0, 255);
inline constexpr Color Navy = Color::Rgb(0, 0, 128);
inline constexpr Color Teal = Color::Rgb(0, 128, 128);
inline constexpr Color Olive = Color::Rgb(128, 128, 0);
inline constexpr Color Yellow = Color::Rgb(255, 255, 0);
inline constexpr Color Gray = Color::Rgb(128, 128, 128);
inline constexpr Color Silver = Color::Rgb(192, 192, 192);
inline constexpr Color ButtonFace = Color::Of(Color::System::ButtonFace);
inline constexpr Color ButtonText = Color::Of(Color::System::ButtonText);
inline constexpr Color WindowText = Color::Of(Color::System::WindowText);
inline constexpr Color Window = Color::Of(Color::System::Window);
inline constexpr Color Highlight = Color::Of(Color::System::Highlight);
inline constexpr Color HighlightText = Color::Of(Color::System::HighlightText);
inline constexpr Color Menu = Color::Of(Color::System::Menu);
}  // namespace colors

}  // namespace toolkit
