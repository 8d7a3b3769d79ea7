#include "devinfo/EraseCountPrint.h"

#include <algorithm>

#include "platform/Format.h"

void EraseCountPrint(std::span<const uint8_t> table, int count, IdTableRows& rows) {
  const int blocks = std::min<int>(count, static_cast<int>(table.size() / 2));
  for (int block = 0; block < blocks; ++block) {
    const uint16_t entry = static_cast<uint16_t>(table[2 * block] | table[2 * block + 1] << 8);
    AddFieldRow(rows, platform::Format("Block %d", block),
                entry == 0xFFFF ? std::string("Marked Bad or no exist") : platform::Format("%d", entry & 0x7FFF));
  }
}
