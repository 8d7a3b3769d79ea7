/*
 * Decodes a raw erase-count table into list rows, stopping at whichever is smaller, the requested
 * count or the whole entries in the table.
 */
#include "devinfo/EraseCountPrint.h"

#include <algorithm>

#include "platform/ByteOrder.h"
#include "platform/Format.h"

void EraseCountPrint(std::span<const uint8_t> table, int count, IdTableRows& rows) {
  const int blocks = std::min<int>(count, static_cast<int>(table.size() / 2));
  for (int block = 0; block < blocks; ++block) {
    const uint16_t entry = platform::LoadLe16(table, 2 * static_cast<size_t>(block));
    // FFFFh is tested before bit 15 is masked off, so 7FFFh still shows as 32767 and 8005h as 5.
    AddFieldRow(rows, platform::Format("Block %d", block),
                entry == 0xFFFF ? std::string("Marked Bad or no exist") : platform::Format("%d", entry & 0x7FFF));
  }
}
