#pragma once
// INI files as the station uses them: section and key names match without regard to case;
// integers are decimal or, after "0x", hexadecimal (StrToInt); a missing key or a value that is not an
// integer reads as the default the caller names; flags are written "1" and "0". Each write
// replaces the value where it stands, else appends the key at the end of its section, else
// appends the section, else creates the file, and keeps every other line as it was. The file
// is replaced atomically, so a crash never leaves half of it; written lines end in CR LF.
//
// Read lines end in CR LF, LF or a lone CR; a UTF-8 byte-order mark before the first line is
// kept but is no part of it; "[Name" without "]" is no section header. Section and key names
// are trimmed of blanks, when read and when written. A value is read trimmed of blanks and tabs,
// and a value enclosed in one pair of the same quotes (" or ') is read without them, as it
// stands inside; a value that this would change (one with a blank or tab at an end, or enclosed
// so) is written in double quotes, every other value bare. A name or value holding CR or LF is
// refused (it would add lines), so the object's view always equals what a fresh read gives.
//
// The file is read once and read again only when its size, times or inode changed (or it
// changed too recently for those to tell), so another writer's change is seen by the next
// read; a load that reads many keys checks the file once for all of them (BatchedReads). A file
// that exists but cannot be read reads as empty (with a debug trace) and refuses every write, so
// it is never replaced by the written keys alone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Raised by a write that cannot reach the file (read-only or unreadable file, missing folder,
// full disk), and by a name or value holding a line end, which would add lines to the file.
class IniWriteError : public std::runtime_error {
 public:
  explicit IniWriteError(const std::string& path);
  IniWriteError(const std::string& path, const std::string& reason);
};

class IniFile {
 public:
  explicit IniFile(std::string path);

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // The key names of a section, in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  std::vector<std::string> ReadSections() const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

  // Checks the file once, as it begins, for the reads made while it lives: a change another
  // writer makes meanwhile is seen by the first read after it ends. Writes check the file as
  // ever.
  class BatchedReads {
   public:
    explicit BatchedReads(const IniFile& file);
    ~BatchedReads();
    BatchedReads(const BatchedReads&) = delete;
    BatchedReads& operator=(const BatchedReads&) = delete;

   private:
    const IniFile& file_;
  };

  // Collects the writes made while it lives and writes the file once, at Commit; without a
  // Commit (an error left the scope early) the collected writes are dropped, none is written.
  class DeferredWrites {
   public:
    explicit DeferredWrites(IniFile& file);
    ~DeferredWrites();
    DeferredWrites(const DeferredWrites&) = delete;
    DeferredWrites& operator=(const DeferredWrites&) = delete;
    void Commit();

   private:
    IniFile& file_;
  };

 private:
  struct Line {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::string text;   // the line as it stands in the file, without its line end
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed and unquoted
  };

  // What identifies one version of the file without reading it.
  struct Stamp {
    uint64_t device = 0, inode = 0;
    int64_t size = -1, modifiedNs = 0, changedNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  enum class State { Missing, Unreadable, Read };

  void Load() const;
  // Load, but not again for a read within BatchedReads once the file is loaded.
  void LoadForReading() const;
  void Parse(std::string_view contents) const;
  void MarkUnreadable(const std::filesystem::path& file, int error, const Stamp& stamp) const;
  void Store();
  void RefuseLineEnds(std::string_view section, std::string_view key, std::string_view value) const;
  // Builds the lookup index of lines_ unless it stands; every change of lines_ drops it.
  void IndexLines() const;
  // Index of the section's header line, or nullopt.
  std::optional<size_t> FindSection(std::string_view section) const;
  std::optional<size_t> FindKey(std::string_view section, std::string_view key) const;
  size_t SectionEnd(size_t header) const;
  static Line ParseLine(std::string text);

  std::string path_;
  mutable std::filesystem::path resolved_;  // the host name of path_ as last found
  mutable std::vector<Line> lines_;
  // Names that match without regard to case, looked up as string_views.
  struct FoldedHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const;
  };
  struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  template <class Value>
  using ByName = std::unordered_map<std::string, Value, FoldedHash, FoldedEqual>;
  struct SectionLines {
    size_t header;        // the line of the section's first header
    ByName<size_t> keys;  // the first line of each key below that header
  };
  mutable ByName<SectionLines> sections_;
  mutable bool indexed_ = false;
  mutable std::string contents_;  // the file's bytes that lines_ were parsed from
  mutable bool loaded_ = false;
  mutable bool byteOrderMark_ = false;
  mutable State state_ = State::Missing;
  mutable uint32_t readError_ = 0;  // the system's error of the last read that failed
  mutable Stamp stamp_;
  mutable bool stampTrusted_ = false;  // false while the file is too new for its stamp to tell
  mutable int batches_ = 0;  // BatchedReads alive
  bool deferring_ = false;
  bool dirty_ = false;
};

}  // namespace platform
