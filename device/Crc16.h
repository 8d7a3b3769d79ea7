#pragma once
// CRC-16/ARC (reflected polynomial A001h, no final XOR) of buffers and files, and the CRC
// line that ends the light-switch table file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Continues the CRC over the bytes from the caller's value; an empty buffer returns it unchanged.
uint16_t Crc16(std::span<const uint8_t> data, uint16_t crc = 0);
// The CRC from 0 over the file without its last excludedTail bytes; 0 when it cannot be read.
uint16_t FileCrc16(const std::string& path, size_t excludedTail = 0);
// The CRC line "CRC,<file crc>h,<value>h," (hex, four upper-case digits each) with its line end.
std::string CrcLineText(uint16_t fileCrc, uint16_t value);
// Appends the CRC line of the file's own CRC and the value. Writes nothing and returns false
// when the file's CRC is 0 (also for a missing file) or the append fails.
bool AppendCrcLine(const std::string& path, uint16_t value);
