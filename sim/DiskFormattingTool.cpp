/*
 * Answers for a disk-partitioning program inside the process. Start logs the launch, reads the
 * script named in the arguments and has Apply carry it out at once through FormattableDisks; only
 * then does it stamp the run's start and end ticks. The disks have therefore already changed when
 * the caller gets the TimedRun, which is given just the end tick. The mutex guards the run length
 * and the list of runs, not the work on the disks.
 */
#include "sim/DiskFormattingTool.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "sim/TimedRun.h"

namespace sim {

namespace {

constexpr const char* kDiskFormattingProgram = "diskpart.exe";
constexpr const char* kSystemProgramFolder = "C:/Windows/System32";
constexpr const char* kFileSystems[] = {"fat32", "ntfs", "exfat"};

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char above 0x7F can become.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The words of a line; a double-quoted part is one word without its quotes.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      // A quote alone starts a word, so "" yields an empty word instead of nothing. The line
      // format quick fs=ntfs label="My Disk" gives four words, the last being label=My Disk.
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// The value of "<key>=<value>" in a word, none when the word is another.
std::optional<std::string> Value(const std::string& word, const std::string& key) {
  // The key must be passed in lower case, and the value keeps its own case: FS=NTFS with the key
  // fs gives NTFS. A word shorter than the key and its equals sign never matches, so the substr
  // below stays in range.
  if (Lower(word.substr(0, key.size() + 1)) != key + "=") return std::nullopt;
  return word.substr(key.size() + 1);
}

}  // namespace

DiskFormattingTool::DiskFormattingTool(CommandLog& log, FormattableDisks& disks) : log_(log), disks_(disks) {}

void DiskFormattingTool::SetRunMs(uint32_t ms) {
  std::lock_guard lock(mutex_);
  runMs_ = ms;
}

bool DiskFormattingTool::Provides(const std::filesystem::path& program) {
  return platform::EqualsIgnoreCase(program.filename().string(), kDiskFormattingProgram);
}

bool DiskFormattingTool::IsSystemProgram(const std::filesystem::path& program) {
  // Provides looks at the file name alone, so the same name in another folder is still provided
  // but is not the system program.
  return Provides(program) && program.parent_path() == platform::ResolvePath(kSystemProgramFolder);
}

std::unique_ptr<platform::RunningProgram> DiskFormattingTool::Start(const std::filesystem::path& program,
                                                                    const std::string& parameters,
                                                                    const std::vector<std::string>& arguments,
                                                                    const std::filesystem::path&, int) {
  LogEntry entry;
  entry.layer = Layer::Program;
  entry.device = program.string();
  entry.text = parameters;
  log_.Add(entry);
  DiskFormattingRun run;
  run.parameters = parameters;
  if (arguments.size() != 2 || Lower(arguments[0]) != "/s") {
    run.error = "no script given";
  } else if (auto script = platform::ReadFileBytes(arguments[1])) {
    run.script.assign(script->begin(), script->end());
    // Applied before the mutex is taken, so a long script does not block Runs or SetRunMs. Failed
    // starts are recorded as runs too.
    run.error = Apply(run.script);
    run.completed = run.error.empty();
  } else {
    run.error = "the script cannot be read";
  }
  std::lock_guard lock(mutex_);
  run.startTick = platform::GetTickCount64();
  run.endTick = run.startTick + runMs_;
  runs_.push_back(run);
  return std::make_unique<TimedRun>(run.endTick);
}

std::string DiskFormattingTool::Apply(const std::string& script) {
  std::optional<uint32_t> disk;
  bool partition = false;
  std::optional<std::string> fileSystem;
  std::string label;
  std::istringstream lines(script);
  std::string line;
  while (std::getline(lines, line)) {
    // getline cuts at the line feed only; a carriage return left behind would stick to the last
    // word and make clean an unknown command.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string command = Lower(words[0]) + (words.size() > 1 ? " " + Lower(words[1]) : "");
    const auto stop = [&line](const std::string& why) { return "\"" + line + "\": " + why; };
    if (command == "select disk" && words.size() == 3) {
      const std::string& number = words[2];
      if (number.empty() || !std::all_of(number.begin(), number.end(), ::isdigit) ||
          !disks_.DiskExists(static_cast<uint32_t>(std::stoul(number)))) {
        return stop("there is no such disk");
      }
      disk = static_cast<uint32_t>(std::stoul(number));
      // What was partitioned and formatted belongs to the earlier selection, so it is forgotten
      // even when the same disk is selected again.
      partition = false;
      fileSystem.reset();
    } else if (!disk) {
      return stop("no disk is selected");
    } else if (command == "clean" && words.size() == 1) {
      disks_.RemoveVolumes(*disk);
      partition = false;
      fileSystem.reset();
    } else if (command == "convert mbr" && words.size() == 2) {
      if (partition) return stop("the disk is not empty");
    } else if (command == "create partition" && words.size() == 3 && Lower(words[2]) == "primary") {
      partition = true;
    } else if (command == "format quick" && (words.size() == 3 || words.size() == 4)) {
      const auto fs = Value(words[2], "fs");
      // A missing label counts as an empty one; none here means that the fourth word is something
      // other than a label.
      const auto named = words.size() == 4 ? Value(words[3], "label") : std::optional<std::string>("");
      if (!partition) return stop("there is no partition");
      if (!fs || std::find(std::begin(kFileSystems), std::end(kFileSystems), Lower(*fs)) == std::end(kFileSystems) ||
          !named) {
        return stop("the arguments are not valid");
      }
      // Formatting is only remembered. The volume comes into being at the assign step, which needs
      // this value.
      fileSystem = Lower(*fs);
      label = *named;
    } else if (command.starts_with("assign ") && words.size() == 2) {
      const auto letter = Value(words[1], "letter");
      if (!fileSystem) return stop("there is no volume");
      if (!letter || letter->size() != 1 || std::tolower(static_cast<unsigned char>((*letter)[0])) < 'c' ||
          std::tolower(static_cast<unsigned char>((*letter)[0])) > 'z') {
        return stop("the letter is not valid");
      }
      if (!disks_.AddVolume(*disk, (*letter)[0], *fileSystem, label)) return stop("the letter is in use");
    } else {
      return stop("the command is not valid");
    }
  }
  return {};
}

std::vector<DiskFormattingRun> DiskFormattingTool::Runs() {
  std::lock_guard lock(mutex_);
  return runs_;
}

}  // namespace sim
