#pragma once
// The hex dump of a buffer: per 16 bytes one line of the offset ("%04X"), the bytes (" %02X"
// each), three blanks and the bytes as characters ("." for a byte below 20h or above 7Fh).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "toolkit/TextControls.h"

std::vector<std::string> HexDumpLines(std::span<const uint8_t> data);

// Replaces the memo's text with the dump of `length` bytes of the buffer.
void Buf2Memo(const uint8_t* buffer, size_t length, toolkit::Memo& memo);
