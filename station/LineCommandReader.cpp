#include "station/LineCommandReader.h"

#include <algorithm>
#include <optional>

#include "device/ComPort.h"
#include "device/PortMap.h"

namespace {

struct CommandWord {
  LineCommandKind kind;
  std::string_view word;
};
constexpr CommandWord kCommandWords[] = {
    {LineCommandKind::Scan, "SCAN"},
    {LineCommandKind::StartTest, "START_TEST"},
    {LineCommandKind::CloseAp, "CLOSE_AP"},
};
constexpr std::string_view kStartTest = "START_TEST";

struct FoundWord {
  size_t at = std::string::npos;
  const CommandWord* command = nullptr;
};

// The command word that begins first at or after `from`.
FoundWord FirstCommandWord(std::string_view text, size_t from) {
  FoundWord first;
  for (const CommandWord& command : kCommandWords) {
    const size_t at = text.find(command.word, from);
    if (at < first.at) first = {at, &command};
  }
  return first;
}

// The longest end of the text that is the start of a command word, without the whole word.
std::string_view CommandStartAtEnd(std::string_view text) {
  for (size_t length = std::min(text.size(), kStartTest.size() - 1); length > 0; --length) {
    const std::string_view end = text.substr(text.size() - length);
    for (const CommandWord& command : kCommandWords) {
      if (command.word.size() > length && command.word.starts_with(end)) return end;
    }
  }
  return {};
}

// Where the START_TEST at the start of the text ends: at a line end or the next command, or
// twelve port characters after its blank; at the end of the text once the line is quiet or
// the text has grown past what the link's queue holds. None while its list may go on.
std::optional<size_t> StartTestEnd(std::string_view text, bool lineQuiet) {
  size_t end = std::min(text.find_first_of("\r\n", kStartTest.size()), FirstCommandWord(text, kStartTest.size()).at);
  const size_t blank = text.find(' ', kStartTest.size());
  if (blank < end) end = std::min(end, blank + 1 + kUiPortCount);
  if (end <= text.size()) return end;
  if (lineQuiet || text.size() >= kComPortQueueSize) return text.size();
  return std::nullopt;
}

}  // namespace

std::vector<LineCommand> LineCommandReader::Add(std::string_view bytes) {
  kept_.append(bytes);
  return TakeWholeCommands(false);
}

std::vector<LineCommand> LineCommandReader::LineQuiet() { return TakeWholeCommands(true); }

std::vector<LineCommand> LineCommandReader::TakeWholeCommands(bool lineQuiet) {
  std::vector<LineCommand> commands;
  for (;;) {
    const FoundWord found = FirstCommandWord(kept_, 0);
    if (found.command == nullptr) {
      kept_ = std::string(CommandStartAtEnd(kept_));
      return commands;
    }
    kept_.erase(0, found.at);
    size_t end = found.command->word.size();
    if (found.command->kind == LineCommandKind::StartTest) {
      const std::optional<size_t> listEnd = StartTestEnd(kept_, lineQuiet);
      if (!listEnd) return commands;
      end = *listEnd;
    }
    commands.push_back({found.command->kind, kept_.substr(0, end)});
    kept_.erase(0, end);
  }
}
