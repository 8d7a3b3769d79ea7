/*
 * Carries out the station's file and folder operations with POSIX calls and std::filesystem, and
 * turns host failures into the station's error codes. Names pass through HostPath before the disk
 * is touched. Whole-file reads and the text functions are built on File, which does its own line
 * end conversion over a binary C stream, while atomic replacement works on a bare descriptor and a
 * rename. Write protection and running programs are tested ahead of the host call, because the
 * host's own rules would let some of these operations through.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/ShellExecute.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Returns false in each case, so a caller can record the error and fail in one return statement.
// The value is taken as an errno number, which is what std::filesystem reports on a POSIX host.
bool SetErrorFrom(const std::error_code& error) {
  SetLastError(ErrorCodeFromErrno(error.value()));
  return false;
}

// True only for a regular file with no write bit at all: mode 0444 counts, 0464 does not. A
// missing path or a folder gives false, so callers may ask about a target that is yet to be
// created.
bool IsWriteProtected(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The host path of a station name; false with the system's error for a name that no file can
// have: none at all (ERROR_PATH_NOT_FOUND), or one with a NUL inside or longer than a host path
// may be (ERROR_INVALID_NAME, the error of a name too long).
bool HostPath(std::string_view name, fs::path& host) {
  if (name.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  // A C string ends at its first NUL, so without this test the host calls would act on a shorter
  // name than the one given.
  if (name.find('\0') != std::string_view::npos) return FailWith(ERROR_INVALID_NAME);
  host = ResolvePath(name);
  // PATH_MAX counts the terminating NUL, hence >=: with a limit of 4096 the longest accepted path
  // has 4095 bytes.
  if (host.native().size() >= PATH_MAX) return FailWith(ERROR_INVALID_NAME);
  return true;
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// A parent that does not exist is the system's "path not found", not "file not found".
uint32_t MissingFileError(const fs::path& path) {
  fs::path parent = path.parent_path();
  // A bare name has an empty parent and lies in the current folder, so only the file can be
  // missing.
  return parent.empty() || IsFolder(parent) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// The temporary file shares the target's folder, which keeps the later rename within one file
// system. For "/data/a.ini", process 812 and a counter of 0 it is "/data/.a.ini.tmp812-0"; the
// process id keeps processes apart and the atomic counter keeps threads apart.
fs::path TemporaryBeside(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() /
         ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
          std::to_string(counter.fetch_add(1)));
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  // The host may accept only part of the data: of 10 bytes it may take 4, and the next pass offers
  // the remaining 6. A call interrupted by a signal is repeated.
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

std::string FromCrLf(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only when a LF follows directly, so "a\r\nb\rc" becomes "a\nb\rc" and a lone CR
    // survives.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result.push_back(text[i]);
  }
  return result;
}

}  // namespace

bool FileExists(std::string_view path) {
  fs::path target;
  std::error_code error;
  return HostPath(path, target) && fs::is_regular_file(target, error);
}

bool DirectoryExists(std::string_view path) {
  fs::path target;
  return HostPath(path, target) && IsFolder(target);
}

bool PathExists(std::string_view path) {
  fs::path target;
  std::error_code error;
  return HostPath(path, target) && fs::exists(target, error);
}

bool CreateDirectory(std::string_view path) {
  fs::path target;
  if (!HostPath(path, target)) return false;
  if (::mkdir(target.c_str(), 0777) == 0) return true;
  // Since the folder itself is what is being created, ENOENT here points to a missing parent.
  if (errno == ENOENT) return FailWith(ERROR_PATH_NOT_FOUND);
  return FailWithErrno();
}

bool CreateDirectories(std::string_view path) {
  fs::path target;
  if (!HostPath(path, target)) return false;
  std::error_code error;
  fs::create_directories(target, error);
  // The disk decides the result, because create_directories also returns false when the folder was
  // already there.
  if (IsFolder(target)) return true;
  return error ? SetErrorFrom(error) : FailWith(ERROR_PATH_NOT_FOUND);
}

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  fs::path source, target;
  if (!HostPath(from, source) || !HostPath(to, target)) return false;
  struct stat info {};
  // A missing source leaves info zeroed, so it falls through to the regular-file test below, where
  // MissingFileError picks the code. Other stat failures are reported as they are.
  if (::stat(source.c_str(), &info) != 0 && errno != ENOENT && errno != ENOTDIR) return FailWithErrno();
  if (!S_ISREG(info.st_mode)) return FailWith(MissingFileError(source));
  std::error_code error;
  if (failIfExists && fs::exists(target, error)) return FailWith(ERROR_FILE_EXISTS);
  auto bytes = ReadFileBytes(source.string());
  if (!bytes) return false;
  if (!WriteFileAtomic(target.string(), *bytes)) return false;
  // The copy carries the source's read-only attribute, as the workstation's copy does.
  if (IsWriteProtected(source)) SetReadOnly(target.string(), true);
  return true;
}

bool DeleteFile(std::string_view path) {
  fs::path target;
  if (!HostPath(path, target)) return false;
  if (IsFolder(target)) return FailWith(ERROR_ACCESS_DENIED);
  // The host's unlink looks at the permissions of the folder, not of the file, so a read-only file
  // has to be refused here.
  if (IsWriteProtected(target) || IsRunningProgramImage(target)) return FailWith(ERROR_ACCESS_DENIED);
  if (::unlink(target.c_str()) == 0) return true;
  if (errno == ENOENT) return FailWith(MissingFileError(target));
  return FailWithErrno();
}

bool RemoveDirectory(std::string_view path) {
  fs::path target;
  if (!HostPath(path, target)) return false;
  if (::rmdir(target.c_str()) == 0) return true;
  return FailWithErrno();
}

int64_t FileSize(std::string_view path) {
  fs::path target;
  if (!HostPath(path, target)) return -1;
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  return info.st_size;
}

bool IsReadOnly(std::string_view path) {
  fs::path target;
  return HostPath(path, target) && IsWriteProtected(target);
}

bool SetReadOnly(std::string_view path, bool readOnly) {
  fs::path target;
  if (!HostPath(path, target)) return false;
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return FailWithErrno();
  mode_t mode = info.st_mode & 07777;
  // Setting the attribute clears all three write bits, but clearing it gives back only the
  // owner's: 0664 becomes 0444 and then 0644.
  mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  if (::chmod(target.c_str(), mode) != 0) return FailWithErrno();
  return true;
}

std::optional<std::vector<uint8_t>> ReadFileBytes(std::string_view path) {
  auto file = File::Open(path, "rb");
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    size_t got = file->Read(chunk, sizeof chunk);
    bytes.insert(bytes.end(), chunk, chunk + got);
    // A short read ends the loop. A file of exactly 65536 bytes needs a second pass that reads 0.
    if (got < sizeof chunk) break;
  }
  return bytes;
}

bool WriteFileBytes(std::string_view path, std::span<const uint8_t> bytes) {
  auto file = File::Open(path, "wb");
  if (!file) return false;
  // Written bytes may still sit in the stream's buffer, and Close ignores the result of fclose, so
  // the flush is where a late write failure is noticed.
  if (!file->Write(bytes.data(), bytes.size()) || !file->Flush()) return false;
  return true;
}

bool WriteFileAtomic(std::string_view path, std::span<const uint8_t> bytes) {
  fs::path target;
  if (!HostPath(path, target)) return false;
  // A symbolic link stays a link: the file it leads to is the one replaced.
  std::error_code linkError;
  // A rename onto a link would replace the link itself, so the target is switched to the path
  // behind it first.
  if (fs::is_symlink(fs::symlink_status(target, linkError))) {
    fs::path leadsTo = fs::weakly_canonical(target, linkError);
    if (linkError) return SetErrorFrom(linkError);
    target = leadsTo;
  }
  if (IsFolder(target) || IsWriteProtected(target)) return FailWith(ERROR_ACCESS_DENIED);
  if (IsRunningProgramImage(target)) return FailWith(ERROR_SHARING_VIOLATION);
  fs::path parent = target.parent_path();
  if (!parent.empty() && !IsFolder(parent)) return FailWith(ERROR_PATH_NOT_FOUND);

  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  fs::path temporary = TemporaryBeside(target);
  // O_EXCL refuses a name that is already taken. When replacing, 0600 keeps the contents private
  // until the old mode is applied; a new file gets 0666 less the process's umask.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
  if (fd < 0) return FailWithErrno();
  // The new file keeps the old one's mode and, as far as this process may give it, its owner.
  bool written = true;
  if (replacing) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    // The mode follows the owner because changing ownership can clear the set-id bits. A refused
    // owner change is tolerated, with the group alone tried next, but a failed mode change
    // abandons the write.
    written = ::fchmod(fd, old.st_mode & 07777) == 0;
  }
  // The data is forced to disk before the rename, so the target's name does not come to stand for
  // contents still waiting to be written.
  written = written && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // close and unlink may overwrite errno, so it is kept here. If writing succeeded, the saved
  // value means nothing and the rename's own errno takes its place below.
  int savedErrno = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
    if (written) savedErrno = errno;
    ::unlink(temporary.c_str());
    SetLastError(ErrorCodeFromErrno(savedErrno));
    return false;
  }
  return true;
}

std::string ToCrLf(std::string_view text) {
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // Looks back one character so that an existing CR LF is not doubled: "a\nb\r\n" becomes
    // "a\r\nb\r\n".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) result.push_back('\r');
    result.push_back(text[i]);
  }
  return result;
}

// The result holds views into text, so the caller must keep that text alive and unchanged.
// "a\rb\r\nc" gives "a\rb" and "c" with InLine, but "a", "b" and "c" with EndsLine.
std::vector<std::string_view> SplitLines(std::string_view text, LoneCr loneCr) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find_first_of(loneCr == LoneCr::EndsLine ? "\r\n" : "\n");
    std::string_view line = text.substr(0, end);
    size_t endLength = 1;
    if (end != std::string_view::npos && text[end] == '\r') {
      if (end + 1 < text.size() && text[end + 1] == '\n') endLength = 2;
    } else if (!line.empty() && line.back() == '\r') {
      // Reached when the search stopped at a LF or ran out of text; a CR at the end of the line is
      // removed in both cases, even without a LF after it.
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + endLength);
  }
  return lines;
}

std::optional<std::string> ReadTextFile(std::string_view path) {
  auto bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  return FromCrLf(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool WriteTextFile(std::string_view path, std::string_view text) {
  auto file = File::Open(path, "wt");
  return file && file->Write(text) && file->Flush();
}

bool AppendTextFile(std::string_view path, std::string_view text) {
  auto file = File::Open(path, "at");
  return file && file->Write(text) && file->Flush();
}

std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern, ListKind kind) {
  std::vector<std::string> names;
  fs::path host;
  if (!HostPath(folder, host)) return names;
  std::error_code error;
  for (fs::directory_iterator it(host, error), end; !error && it != end; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    // Kept apart from the loop's error so that one entry of unreadable kind does not end the
    // listing; it counts as not being a folder.
    std::error_code kindError;
    bool isFolder = entry.is_directory(kindError);
    if ((kind == ListKind::Files && isFolder) || (kind == ListKind::Folders && !isFolder)) continue;
    std::string name = entry.path().filename().string();
    if (MatchesPattern(name, pattern)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      // tolower is undefined for negative values, which bytes above 127 would be where char is
      // signed.
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  });
  return names;
}

// File

File::File(std::FILE* stream, bool textMode, bool lastWrittenWasCr)
    : stream_(stream), textMode_(textMode), lastWrittenWasCr_(lastWrittenWasCr) {}

File::File(File&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      textMode_(other.textMode_),
      lastWrittenWasCr_(other.lastWrittenWasCr_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The stream held so far is closed before the other is taken over; the self-assignment test
    // keeps this from closing the very stream being moved.
    Close();
    stream_ = std::exchange(other.stream_, nullptr);
    textMode_ = other.textMode_;
    lastWrittenWasCr_ = other.lastWrittenWasCr_;
  }
  return *this;
}

File::~File() { Close(); }

std::optional<File> File::Open(std::string_view path, std::string_view mode) {
  if (mode.empty() || std::string_view("rwa").find(mode[0]) == std::string_view::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  const bool text = mode.find('b') == std::string_view::npos;
  const bool update = mode.find('+') != std::string_view::npos;
  const bool writes = mode[0] != 'r' || update;
  std::string hostMode(1, mode[0]);
  if (update) hostMode += '+';
  // The host stream is opened in binary in all modes, since Read and Write convert line ends
  // themselves: "at" opens as "ab" with text set.
  hostMode += 'b';

  fs::path target;
  if (!HostPath(path, target)) return std::nullopt;
  // Tested up front because a host such as Linux lets fopen open a folder for reading.
  if (IsFolder(target)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  if (writes && IsWriteProtected(target)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  if (writes && IsRunningProgramImage(target)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return std::nullopt;
  }
  std::FILE* stream = std::fopen(target.c_str(), hostMode.c_str());
  if (!stream) {
    SetLastError(errno == ENOENT ? MissingFileError(target) : ErrorCodeFromErrno(errno));
    return std::nullopt;
  }
  bool lastWasCr = false;
  if (text && mode[0] == 'a') {
    // Appending in text mode continues the line end of what the file holds.
    int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size > 0) {
      char last = 0;
      // A second descriptor fetches the last byte, as an append stream may not be readable. If the
      // file ends in CR and the first text appended is a LF, the two form one CR LF with no extra
      // CR.
      lastWasCr = ::pread(fd, &last, 1, info.st_size - 1) == 1 && last == '\r';
    }
    if (fd >= 0) ::close(fd);
  }
  return File(stream, text, lastWasCr);
}

size_t File::Read(void* buffer, size_t size) {
  if (!stream_) return 0;
  if (!textMode_) return std::fread(buffer, 1, size, stream_);
  auto* out = static_cast<char*>(buffer);
  size_t count = 0;
  while (count < size) {
    int c = std::fgetc(stream_);
    if (c == EOF) break;
    if (c == '\r') {
      // Looks one character past a CR and pushes it back unless it is a LF. The count is of
      // converted characters: asking for 2 from "a\r\nb" yields "a\n".
      int next = std::fgetc(stream_);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        std::ungetc(next, stream_);
      }
    }
    out[count++] = static_cast<char>(c);
  }
  return count;
}

bool File::Write(const void* data, size_t size) {
  if (!stream_) return FailWith(ERROR_INVALID_HANDLE);
  if (size == 0) return true;
  if (!textMode_) {
    if (std::fwrite(data, 1, size, stream_) == size) return true;
    return FailWithErrno();
  }
  const auto* bytes = static_cast<const char*>(data);
  for (size_t i = 0; i < size; ++i) {
    // The flag outlives the call, so a CR LF split over two writes, "a\r" and then "\n", still
    // comes out as one line end.
    if (bytes[i] == '\n' && !lastWrittenWasCr_ && std::fputc('\r', stream_) == EOF) return FailWithErrno();
    if (std::fputc(bytes[i], stream_) == EOF) return FailWithErrno();
    lastWrittenWasCr_ = bytes[i] == '\r';
  }
  return true;
}

bool File::ReadLine(std::string& line) {
  line.clear();
  if (!stream_) return false;
  // Tells an empty line from the end of the file: "a\n\nb" gives "a", "" and "b", and only then
  // false.
  bool any = false;
  char c;
  while (Read(&c, 1) == 1) {
    any = true;
    if (c == '\n') return true;
    line.push_back(c);
  }
  return any;
}

int64_t File::Size() const {
  if (!stream_) return -1;
  // fstat sees only what has reached the host, so buffered writes are pushed out first.
  std::fflush(stream_);
  struct stat info {};
  if (::fstat(::fileno(stream_), &info) != 0) return -1;
  return info.st_size;
}

bool File::Flush() {
  if (!stream_) return FailWith(ERROR_INVALID_HANDLE);
  if (std::fflush(stream_) == 0) return true;
  return FailWithErrno();
}

void File::Close() {
  // The pointer is cleared as the stream closes, so a second Close does nothing; later reads
  // return 0 and writes fail with ERROR_INVALID_HANDLE.
  if (stream_) std::fclose(std::exchange(stream_, nullptr));
}

}  // namespace platform
