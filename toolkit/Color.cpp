/*
 * Translates layout names into Color values and Color values into the QColor that Qt draws with,
 * and measures how well two colours contrast. FromName tries the table of names first and then the
 * "#RRGGBB" form. Desktop colours stay symbolic until ToQColor looks them up in the application's
 * palette.
 */
#include "toolkit/Color.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace toolkit {

namespace {

// Names match exactly, including case. The array size must equal the number of entries: a spare
// slot would hold an empty name and match one.
constexpr std::array<std::pair<std::string_view, Color>, 21> kNames{{
    {"black", colors::Black},
    {"white", colors::White},
    {"red", colors::Red},
    {"maroon", colors::Maroon},
    {"purple", colors::Purple},
    {"green", colors::Green},
    {"lime", colors::Lime},
    {"blue", colors::Blue},
    {"navy", colors::Navy},
    {"teal", colors::Teal},
    {"olive", colors::Olive},
    {"yellow", colors::Yellow},
    {"gray", colors::Gray},
    {"silver", colors::Silver},
    {"buttonFace", colors::ButtonFace},
    {"buttonText", colors::ButtonText},
    {"windowText", colors::WindowText},
    {"window", colors::Window},
    {"highlight", colors::Highlight},
    {"highlightText", colors::HighlightText},
    {"menu", colors::Menu},
}};

// The value 0 to 15 of a digit in either case, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The luminance of a colour as the eye weighs its channels, from their linear light.
double RelativeLuminance(const QColor& colour) {
  auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

}  // namespace

// The order of the arguments does not matter, as the lighter one is always divided by the darker.
// Mid grey (128) on white gives 1.05 / 0.266, about 3.9.
double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<Color> Color::FromName(std::string_view name) {
  for (const auto& [known, color] : kNames) {
    if (known == name) return color;
  }
  if (name.size() == 7 && name[0] == '#') {
    uint32_t value = 0;
    for (char c : name.substr(1)) {
      int digit = HexDigit(c);
      if (digit < 0) return std::nullopt;
      // Each digit shifts the earlier ones up by four bits: "#FF8000" ends as 0xFF8000, which
      // splits into 255, 128 and 0.
      value = value << 4 | static_cast<uint32_t>(digit);
    }
    return Rgb(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
  }
  return std::nullopt;
}

QColor Color::ToQColor() const {
  switch (kind_) {
    case Kind::Default:
      return QColor();
    case Kind::Rgb:
      return QColor(static_cast<int>(value_ >> 16 & 0xFF), static_cast<int>(value_ >> 8 & 0xFF),
                    static_cast<int>(value_ & 0xFF));
    case Kind::System:
      break;
  }
  // Fetched on each call, so a changed palette shows the next time a colour is converted.
  const QPalette palette = QApplication::palette();
  switch (static_cast<System>(value_)) {
    case System::ButtonFace:
      return palette.color(QPalette::Button);
    case System::ButtonText:
      return palette.color(QPalette::ButtonText);
    case System::WindowText:
      return palette.color(QPalette::WindowText);
    // Window is the background of entry fields and lists, Qt's Base; Qt's own Window role serves
    // Menu below.
    case System::Window:
      return palette.color(QPalette::Base);
    case System::Highlight:
      return palette.color(QPalette::Highlight);
    case System::HighlightText:
      return palette.color(QPalette::HighlightedText);
    case System::Menu:
      return palette.color(QPalette::Window);
  }
  return QColor();
}

}  // namespace toolkit
