#pragma once
// Searches, bit counts, the flag tests of a drive-information block and the run-length
// encoder of the info block, over caller-owned buffers.

#include <cstddef>
#include <cstdint>
#include <span>

// First position p with start <= p <= size - pattern size where the pattern matches, or null.
// Matching stops early, as a match, where both sides hold a zero byte at the same place.
const uint8_t* MemorySearch(std::span<const uint8_t> buffer, size_t start, std::span<const uint8_t> pattern);
int FindDwordIndex(std::span<const uint32_t> values, uint32_t value);
// Index of the first record of recordSize bytes (at most 512) equal to the key's first bytes, or -1.
int FindRecordIndex(const void* table, int count, const void* key, int recordSize);

// Ones (or zeros below the highest set bit) of a value; both 0 for the value 0.
int CountBits(uint32_t value, bool ones);
int CountByteBits(uint8_t value, bool ones);

// Tests of a drive-information block (device/DriveInfoBlock.h); a shorter buffer reads as
// zeros past its end. The firmware version text marks the RDT firmware; the GPIO check flags
// are bits 0 and 3 of their byte.
bool IsRdtDriveInfo(std::span<const uint8_t> block);
bool DriveInfoFlag208Bit0(std::span<const uint8_t> block);
bool DriveInfoFlag208Bit3(std::span<const uint8_t> block);

// Encodes the data as (value, count) pairs with counts 1 to 255, ended by FFh 00h. Returns the
// bytes written including the end marker; -1 when they exceed the capacity of out; 0 for
// empty data or an empty out.
int RleEncode(std::span<const uint8_t> data, std::span<uint8_t> out);
