#pragma once
// Files and folders with the results the station expects of its system calls: a failed
// call returns false (or an empty result) and leaves its reason in GetLastError(). Names
// go through ResolvePath, so "\" separators and another case than on disk are accepted. No call
// throws: an empty name fails with ERROR_PATH_NOT_FOUND, one with a NUL inside or too long for
// the host with ERROR_INVALID_NAME.
// A read-only file refuses every write, delete and replace with ERROR_ACCESS_DENIED; so does the
// file of a program that was started here and still runs (ShellExecute.h), whose writes fail
// with ERROR_SHARING_VIOLATION.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool FileExists(std::string_view path);       // an existing file, not a folder
bool DirectoryExists(std::string_view path);  // an existing folder
bool PathExists(std::string_view path);       // either

// Creates one folder; fails with ERROR_ALREADY_EXISTS or ERROR_PATH_NOT_FOUND.
bool CreateDirectory(std::string_view path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool CreateDirectories(std::string_view path);

// Copies a file, replacing the destination unless failIfExists; the copy is complete or absent.
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists = false);
bool DeleteFile(std::string_view path);
bool RemoveDirectory(std::string_view path);

// The size in bytes, or -1 when the file does not exist or cannot be read.
int64_t FileSize(std::string_view path);

bool IsReadOnly(std::string_view path);
bool SetReadOnly(std::string_view path, bool readOnly);

// Whole files, binary.
std::optional<std::vector<uint8_t>> ReadFileBytes(std::string_view path);
bool WriteFileBytes(std::string_view path, std::span<const uint8_t> bytes);
// Writes a temporary file beside the target and renames it over the target, so the target is
// either the old file or the new one, never half of it.
bool WriteFileAtomic(std::string_view path, std::span<const uint8_t> bytes);

// Whole files in text mode: reading turns CR LF into LF; writing ends every line in exactly
// CR LF (a LF becomes CR LF, a CR LF stays as it is).
std::optional<std::string> ReadTextFile(std::string_view path);
bool WriteTextFile(std::string_view path, std::string_view text);
bool AppendTextFile(std::string_view path, std::string_view text);
std::string ToCrLf(std::string_view text);
// The lines of a text without their line ends (LF or CR LF, and a lone CR when asked); a final
// line end starts no line.
enum class LoneCr { InLine, EndsLine };
std::vector<std::string_view> SplitLines(std::string_view text, LoneCr loneCr = LoneCr::InLine);

enum class ListKind { Files, Folders, Both };
// The names (not paths) of a folder's entries that match a wildcard pattern without regard to
// case, sorted by name without regard to case; empty when the folder does not exist.
std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern = "*",
                                    ListKind kind = ListKind::Files);

// An open file, as the C library's buffered files: modes "rb", "wb", "ab", "r+b", "w+b", "a+b"
// and their text forms ("r", "w", "a", "rt", "wt", "at", "r+", "w+"). Text mode converts
// line ends as the whole-file text functions do.
class File {
 public:
  static std::optional<File> Open(std::string_view path, std::string_view mode);

  File(File&&) noexcept;
  File& operator=(File&&) noexcept;
  ~File();

  size_t Read(void* buffer, size_t size);
  bool Write(const void* data, size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Reads one line without its line end; false at the end of the file.
  bool ReadLine(std::string& line);
  int64_t Size() const;
  bool Flush();
  void Close();

 private:
  File(std::FILE* stream, bool textMode, bool lastWrittenWasCr);
  std::FILE* stream_ = nullptr;
  bool textMode_ = false;
  bool lastWrittenWasCr_ = false;
};

}  // namespace platform
