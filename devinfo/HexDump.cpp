/*
 * Formats a buffer as hex-dump lines and, for a memo, joins them into one text.
 */
#include "devinfo/HexDump.h"

#include <algorithm>

#include "platform/Format.h"

std::vector<std::string> HexDumpLines(std::span<const uint8_t> data) {
  std::vector<std::string> lines;
  for (size_t offset = 0; offset < data.size(); offset += 16) {
    const auto bytes = data.subspan(offset, std::min<size_t>(16, data.size() - offset));
    std::string line = platform::Format("%04zX", offset);
    for (uint8_t byte : bytes) line += platform::Format(" %02X", byte);
    line += "   ";
    for (uint8_t byte : bytes) line += byte < 0x20 || byte > 0x7F ? '.' : static_cast<char>(byte);
    lines.push_back(std::move(line));
  }
  return lines;
}

void Buf2Memo(const uint8_t* buffer, size_t length, toolkit::Memo& memo) {
  std::string text;
  for (const std::string& line : HexDumpLines({buffer, length})) {
    // The break goes between lines only, so an empty buffer gives an empty text.
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  memo.SetText(text);
}
