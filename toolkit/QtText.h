#pragma once
// Texts between the toolkit's 8-bit strings and Qt. Internal to the toolkit.
//
// The station's texts are 8-bit texts of no fixed code page, so each byte keeps its own
// character: bytes below 80h are ASCII, bytes 80h to FFh are U+0080 to U+00FF (ISO 8859-1). The
// one exception is the double-byte en dash of the device-information texts, A1h 56h, shown as
// U+2013. Every text converts back to exactly its bytes; a character outside these (typed by the
// operator) becomes "?".

#include <QString>
#include <string>
#include <string_view>

namespace toolkit {

QString ToQt(std::string_view text);
std::string FromQt(const QString& text);

}  // namespace toolkit
