/*
 * Converts texts byte by byte to QString and back, with one two-byte sequence treated as a single
 * character in both directions.
 */
#include "toolkit/QtText.h"

namespace toolkit {

namespace {

constexpr unsigned char kEnDashLead = 0xA1, kEnDashTrail = 0x56;
constexpr char16_t kEnDash = u'\u2013';

}  // namespace

QString ToQt(std::string_view text) {
  QString result;
  result.reserve(static_cast<qsizetype>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Both bytes must be there: 41h A1h 56h gives "A" and an en dash, while A1h at the end or
    // before another byte stays U+00A1.
    if (byte == kEnDashLead && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == kEnDashTrail) {
      result.append(QChar(kEnDash));
      ++i;
    } else {
      result.append(QChar(static_cast<char16_t>(byte)));
    }
  }
  return result;
}

std::string FromQt(const QString& text) {
  std::string result;
  result.reserve(static_cast<size_t>(text.size()));
  for (QChar character : text) {
    const char16_t code = character.unicode();
    if (code == kEnDash) {
      result.push_back(static_cast<char>(kEnDashLead));
      result.push_back(static_cast<char>(kEnDashTrail));
    } else {
      result.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
    }
  }
  return result;
}

}  // namespace toolkit
