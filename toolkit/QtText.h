#pragma once
// Texts between the toolkit's 8-bit strings (UTF-8) and Qt. Internal to the toolkit.

#include <QString>
#include <string>
#include <string_view>

namespace toolkit {

inline QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQt(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace toolkit
