#pragma once
// Whole-file reads and writes of the station; every file they open is closed again.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Replaces the file with the bytes; false when it cannot be created.
bool WriteBufferToFile(const std::string& path, std::span<const uint8_t> bytes);
// Creates or truncates the file and writes the bytes; false when it cannot be opened.
bool WriteBinaryFile(const std::string& path, std::span<const uint8_t> bytes);
// Appends the text in text mode (line ends become CR LF); false when it cannot be opened.
bool AppendTextToFile(const std::string& path, std::string_view text);
// Reads the whole file into the buffer and returns its size; -1 when the file is missing or
// cannot be opened, the buffer is null, or the file is larger than the buffer (nothing read).
int64_t ReadFileToBuffer(const std::string& path, std::span<uint8_t> buffer);
// The file's size in bytes; 0 when it cannot be opened.
int64_t GetFileLength(const std::string& path);

// "Cannot Write <path>" for each path, one line each (CR LF between them).
std::string CannotWriteMessage(const std::vector<std::string>& paths);
