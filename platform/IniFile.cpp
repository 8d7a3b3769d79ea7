#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/Convert.h"
#include "platform/DebugOutput.h"
#include "platform/ErrorCodes.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

namespace platform {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A file changed shortly before its check may change again without its stamp showing it: file
// times advance in clock ticks (whole seconds where they carry no fraction), and a replaced
// file's inode may be used again. Its stamp is trusted only once it is older than that.
constexpr int64_t kFineStampResolutionNs = 50'000'000;
constexpr int64_t kCoarseStampResolutionNs = 2'000'000'000;

int64_t Nanoseconds(const timespec& time) { return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

int64_t NowNs() {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

bool HoldsLineEnd(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The whole file, or nullopt with errno set when it cannot be read completely.
std::optional<std::string> ReadWhole(int fd, int64_t expectedSize) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(std::max<int64_t>(expectedSize, 0)));
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  if (static_cast<int64_t>(bytes.size()) != expectedSize) {
    errno = EIO;  // shorter (or longer) than the file: not the file's whole content
    return std::nullopt;
  }
  return bytes;
}

std::string_view Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return text.substr(begin, end - begin);
}

// A value enclosed in the same quote character at both ends, one pair of which the reader takes off.
bool EnclosedInQuotes(std::string_view value) {
  return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

// The value as it stands in its line: bare, as a peer writes it, unless reading it back bare
// would change it (the reader trims the ends and takes off enclosing quotes); then in double
// quotes, which the reader takes off and inside which it trims nothing.
std::string QuotedWhereNeeded(std::string_view value) {
  if (Trim(value).size() == value.size() && !EnclosedInQuotes(value)) return std::string(value);
  return "\"" + std::string(value) + "\"";
}

}  // namespace

IniWriteError::IniWriteError(const std::string& path) : std::runtime_error("Unable to write to " + path) {}
IniWriteError::IniWriteError(const std::string& path, const std::string& reason)
    : std::runtime_error("Unable to write to " + path + ": " + reason) {}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

IniFile::Line IniFile::ParseLine(std::string text) {
  Line line;
  std::string_view body = Trim(text);
  if (!body.empty() && body[0] == '[') {
    size_t close = body.find(']');
    if (close != std::string_view::npos) {
      line.kind = Line::Kind::Section;
      line.name = std::string(Trim(body.substr(1, close - 1)));
    }
  } else if (!body.empty() && body[0] != ';' && body[0] != '#') {
    size_t equals = body.find('=');
    if (equals != std::string_view::npos) {
      line.kind = Line::Kind::Key;
      line.name = std::string(Trim(body.substr(0, equals)));
      std::string_view value = Trim(body.substr(equals + 1));
      if (EnclosedInQuotes(value)) value = value.substr(1, value.size() - 2);
      line.value = std::string(value);
    }
  }
  line.text = std::move(text);
  return line;
}

void IniFile::Load() const {
  if (deferring_) return;  // the collected writes are the truth until they are committed
  // The host name found once is kept while the file stands there; a file that is gone may
  // return under a name in another case.
  struct stat info {};
  bool found = !resolved_.empty() && ::stat(resolved_.c_str(), &info) == 0;
  if (!found) {
    resolved_ = ResolvePath(path_);
    found = ::stat(resolved_.c_str(), &info) == 0;
  }
  const std::filesystem::path& file = resolved_;
  if (!found) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      state_ = State::Missing;
      stamp_ = Stamp{};
      Parse({});
    } else {
      MarkUnreadable(file, error, Stamp{});
    }
    return;
  }
  const Stamp stamp{info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
  if (loaded_ && stampTrusted_ && stamp == stamp_) return;
  const int64_t checked = NowNs();

  std::optional<std::string> bytes;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    bytes = ReadWhole(fd, stamp.size);
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  if (!bytes) {
    MarkUnreadable(file, errno, stamp);
    return;
  }
  state_ = State::Read;
  stamp_ = stamp;
  const int64_t lastChange = std::max(stamp.modifiedNs, stamp.changedNs);
  const bool fineTimes = info.st_mtim.tv_nsec != 0 || info.st_ctim.tv_nsec != 0;
  stampTrusted_ = checked - lastChange >= (fineTimes ? kFineStampResolutionNs : kCoarseStampResolutionNs);
  if (!loaded_ || *bytes != contents_) Parse(*bytes);
}

void IniFile::LoadForReading() const {
  if (batches_ == 0 || !loaded_) Load();
}

void IniFile::MarkUnreadable(const std::filesystem::path& file, int error, const Stamp& stamp) const {
  if (state_ != State::Unreadable || !(stamp == stamp_)) {
    DebugPrintf("[INI] %s cannot be read (%s); its keys read as their defaults", file.c_str(), std::strerror(error));
  }
  state_ = State::Unreadable;
  readError_ = ErrorCodeFromErrno(error);
  stamp_ = stamp;
  stampTrusted_ = false;
  Parse({});
}

void IniFile::Parse(std::string_view contents) const {
  lines_.clear();
  indexed_ = false;
  contents_ = std::string(contents);
  loaded_ = true;
  byteOrderMark_ = contents.starts_with(kByteOrderMark);
  if (byteOrderMark_) contents.remove_prefix(kByteOrderMark.size());
  for (std::string_view text : SplitLines(contents, LoneCr::EndsLine)) lines_.push_back(ParseLine(std::string(text)));
}

void IniFile::Store() {
  dirty_ = true;
  if (deferring_) return;
  if (state_ == State::Unreadable) {
    loaded_ = false;
    SetLastError(readError_);
    throw IniWriteError(ResolvePath(path_).string(), "the file exists but cannot be read");
  }
  std::string content(byteOrderMark_ ? kByteOrderMark : std::string_view());
  for (const Line& line : lines_) {
    content += line.text;
    content += "\r\n";
  }
  if (!WriteFileAtomic(path_, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()))) {
    loaded_ = false;  // the file on disk is what the next read must see
    throw IniWriteError(ResolvePath(path_).string());
  }
  // The next read checks the new file's stamp and, while it is this new, its bytes.
  state_ = State::Read;
  stampTrusted_ = false;
  contents_ = std::move(content);
  dirty_ = false;
}

void IniFile::RefuseLineEnds(std::string_view section, std::string_view key, std::string_view value) const {
  if (!HoldsLineEnd(section) && !HoldsLineEnd(key) && !HoldsLineEnd(value)) return;
  SetLastError(ERROR_INVALID_PARAMETER);
  throw IniWriteError(ResolvePath(path_).string(), "a section, key or value holds a line end");
}

namespace {

// Names fold by ASCII letters alone, in the hash and the compare alike.
unsigned char FoldedByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

}  // namespace

size_t IniFile::FoldedHash::operator()(std::string_view name) const {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : name) hash = (hash ^ FoldedByte(c)) * 1099511628211ull;
  return static_cast<size_t>(hash);
}

bool IniFile::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return FoldedByte(x) == FoldedByte(y); });
}

void IniFile::IndexLines() const {
  if (indexed_) return;
  sections_.clear();
  SectionLines* section = nullptr;  // keys before any header, or below a repeated one, are not found
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Line::Kind::Section) {
      const auto [entry, first] = sections_.try_emplace(lines_[i].name, SectionLines{i, {}});
      section = first ? &entry->second : nullptr;
    } else if (lines_[i].kind == Line::Kind::Key && section) {
      section->keys.try_emplace(lines_[i].name, i);
    }
  }
  indexed_ = true;
}

std::optional<size_t> IniFile::FindSection(std::string_view section) const {
  IndexLines();
  const auto found = sections_.find(Trim(section));
  return found != sections_.end() ? std::optional(found->second.header) : std::nullopt;
}

size_t IniFile::SectionEnd(size_t header) const {
  size_t end = header + 1;
  while (end < lines_.size() && lines_[end].kind != Line::Kind::Section) ++end;
  return end;
}

std::optional<size_t> IniFile::FindKey(std::string_view section, std::string_view key) const {
  IndexLines();
  const auto found = sections_.find(Trim(section));
  if (found == sections_.end()) return std::nullopt;
  const auto line = found->second.keys.find(Trim(key));
  return line != found->second.keys.end() ? std::optional(line->second) : std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  LoadForReading();
  auto index = FindKey(section, key);
  return index ? lines_[*index].value : std::string(defaultValue);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
  LoadForReading();
  auto index = FindKey(section, key);
  if (!index) return defaultValue;
  return StrToIntDef(lines_[*index].value, defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::SectionExists(std::string_view section) const {
  LoadForReading();
  return FindSection(section).has_value();
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  LoadForReading();
  return FindKey(section, key).has_value();
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  LoadForReading();
  std::vector<std::string> keys;
  auto header = FindSection(section);
  if (!header) return keys;
  for (size_t i = *header + 1, end = SectionEnd(*header); i < end; ++i) {
    if (lines_[i].kind == Line::Kind::Key) keys.push_back(lines_[i].name);
  }
  return keys;
}

std::vector<std::string> IniFile::ReadSections() const {
  LoadForReading();
  std::vector<std::string> sections;
  for (const Line& line : lines_) {
    if (line.kind == Line::Kind::Section) sections.push_back(line.name);
  }
  return sections;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  RefuseLineEnds(section, key, value);
  Load();
  std::string text = std::string(key) + "=" + QuotedWhereNeeded(value);
  if (auto index = FindKey(section, key)) {
    lines_[*index] = ParseLine(std::move(text));
  } else if (auto header = FindSection(section)) {
    // After the last line of the section that is not blank.
    size_t at = SectionEnd(*header);
    while (at > *header + 1 && Trim(lines_[at - 1].text).empty()) --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), ParseLine(std::move(text)));
  } else {
    lines_.push_back(ParseLine("[" + std::string(section) + "]"));
    lines_.push_back(ParseLine(std::move(text)));
  }
  indexed_ = false;
  Store();
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  Load();
  auto index = FindKey(section, key);
  if (!index) return;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*index));
  indexed_ = false;
  Store();
}

void IniFile::EraseSection(std::string_view section) {
  Load();
  auto header = FindSection(section);
  if (!header) return;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header),
               lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(*header)));
  indexed_ = false;
  Store();
}

IniFile::BatchedReads::BatchedReads(const IniFile& file) : file_(file) {
  file_.Load();
  ++file_.batches_;
}

IniFile::BatchedReads::~BatchedReads() { --file_.batches_; }

IniFile::DeferredWrites::DeferredWrites(IniFile& file) : file_(file) {
  file_.Load();
  file_.deferring_ = true;
  file_.dirty_ = false;
}

IniFile::DeferredWrites::~DeferredWrites() {
  if (file_.deferring_) {
    file_.deferring_ = false;
    file_.loaded_ = false;  // drop what was collected; the next read sees the file
  }
}

void IniFile::DeferredWrites::Commit() {
  file_.deferring_ = false;
  if (file_.dirty_) file_.Store();
}

}  // namespace platform
