#include "platform/IniFile.h"

#include "platform/Convert.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace platform {

namespace {

std::string_view Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

IniWriteError::IniWriteError(const std::string& path) : std::runtime_error("Unable to write to " + path) {}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

IniFile::Line IniFile::ParseLine(std::string text) {
  Line line;
  std::string_view body = Trim(text);
  if (!body.empty() && body[0] == '[') {
    size_t close = body.find(']');
    line.kind = Line::Kind::Section;
    line.name = std::string(Trim(body.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
  } else if (!body.empty() && body[0] != ';' && body[0] != '#') {
    size_t equals = body.find('=');
    if (equals != std::string_view::npos) {
      line.kind = Line::Kind::Key;
      line.name = std::string(Trim(body.substr(0, equals)));
      std::string_view value = Trim(body.substr(equals + 1));
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      line.value = std::string(value);
    }
  }
  line.text = std::move(text);
  return line;
}

void IniFile::Load() const {
  if (deferring_) return;  // the collected writes are the truth until they are committed
  // The file is read on every call, as the profile functions do; it is parsed again only
  // when its bytes differ from those the lines were parsed from.
  auto bytes = ReadFileBytes(path_);
  std::string content_bytes = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  if (loaded_ && content_bytes == contents_) return;
  lines_.clear();
  contents_ = std::move(content_bytes);
  loaded_ = true;
  for (std::string_view text : SplitLines(contents_)) lines_.push_back(ParseLine(std::string(text)));
}

void IniFile::Store() {
  dirty_ = true;
  if (deferring_) return;
  std::string content;
  for (const Line& line : lines_) {
    content += line.text;
    content += "\r\n";
  }
  if (!WriteFileAtomic(path_, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()))) {
    loaded_ = false;  // the file on disk is what the next read must see
    throw IniWriteError(ResolvePath(path_).string());
  }
  contents_ = std::move(content);
  dirty_ = false;
}

std::optional<size_t> IniFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Line::Kind::Section && EqualsIgnoreCase(lines_[i].name, section)) return i;
  }
  return std::nullopt;
}

size_t IniFile::SectionEnd(size_t header) const {
  size_t end = header + 1;
  while (end < lines_.size() && lines_[end].kind != Line::Kind::Section) ++end;
  return end;
}

std::optional<size_t> IniFile::FindKey(std::string_view section, std::string_view key) const {
  auto header = FindSection(section);
  if (!header) return std::nullopt;
  for (size_t i = *header + 1, end = SectionEnd(*header); i < end; ++i) {
    if (lines_[i].kind == Line::Kind::Key && EqualsIgnoreCase(lines_[i].name, key)) return i;
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  Load();
  auto index = FindKey(section, key);
  return index ? lines_[*index].value : std::string(defaultValue);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
  Load();
  auto index = FindKey(section, key);
  if (!index) return defaultValue;
  return StrToIntDef(lines_[*index].value, defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::SectionExists(std::string_view section) const {
  Load();
  return FindSection(section).has_value();
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  Load();
  return FindKey(section, key).has_value();
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  Load();
  std::vector<std::string> keys;
  auto header = FindSection(section);
  if (!header) return keys;
  for (size_t i = *header + 1, end = SectionEnd(*header); i < end; ++i) {
    if (lines_[i].kind == Line::Kind::Key) keys.push_back(lines_[i].name);
  }
  return keys;
}

std::vector<std::string> IniFile::ReadSections() const {
  Load();
  std::vector<std::string> sections;
  for (const Line& line : lines_) {
    if (line.kind == Line::Kind::Section) sections.push_back(line.name);
  }
  return sections;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Load();
  std::string text = std::string(key) + "=" + std::string(value);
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
  Store();
}

void IniFile::EraseSection(std::string_view section) {
  Load();
  auto header = FindSection(section);
  if (!header) return;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header),
               lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(*header)));
  Store();
}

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
