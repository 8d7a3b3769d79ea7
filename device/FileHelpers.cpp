/*
 * Thin wrappers over the platform's file calls, which report failure by their return value, and
 * the text that lists files that could not be written.
 */
#include "device/FileHelpers.h"

#include "platform/Files.h"

bool WriteBufferToFile(const std::string& path, std::span<const uint8_t> bytes) {
  if (platform::FileExists(path)) platform::DeleteFile(path);
  return platform::WriteFileBytes(path, bytes);
}

bool WriteBinaryFile(const std::string& path, std::span<const uint8_t> bytes) {
  return platform::WriteFileBytes(path, bytes);
}

bool AppendTextToFile(const std::string& path, std::string_view text) { return platform::AppendTextFile(path, text); }

int64_t ReadFileToBuffer(const std::string& path, std::span<uint8_t> buffer) {
  if (buffer.data() == nullptr) return -1;
  auto file = platform::File::Open(path, "rb");
  if (!file) return -1;
  int64_t size = file->Size();
  // Checked before reading, so a file that is too large leaves the buffer untouched; an exact fit
  // is accepted, and an empty file returns 0, not -1.
  if (size < 0 || static_cast<uint64_t>(size) > buffer.size()) return -1;
  return static_cast<int64_t>(file->Read(buffer.data(), static_cast<size_t>(size)));
}

int64_t GetFileLength(const std::string& path) {
  auto file = platform::File::Open(path, "rb");
  return file ? file->Size() : 0;
}

std::string CannotWriteMessage(const std::vector<std::string>& paths) {
  std::string text;
  // The separator goes in front of every entry but the first, so the text has no trailing line
  // end.
  for (const std::string& path : paths) text += (text.empty() ? "" : "\r\n") + ("Cannot Write " + path);
  return text;
}
