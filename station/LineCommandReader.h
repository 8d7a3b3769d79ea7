#pragma once
// The line computer's commands in what the serial link receives: "SCAN", "START_TEST" with its
// port list, and "CLOSE_AP". What arrives is read on from where the last bytes ended, so a
// command split between two reads is found whole once its rest has come, and every command in
// what arrives is found, in order. A START_TEST is whole once its port list has ended: at a line
// end, where the next command begins, after its twelfth port character, or when the line has
// gone quiet; until then it waits for more. Bytes that begin no command (a NUL among them) are
// dropped.

#include <string>
#include <string_view>
#include <vector>

enum class LineCommandKind { Scan, StartTest, CloseAp };

struct LineCommand {
  LineCommandKind Kind;
  // The command as it came: its word and, for START_TEST, what follows up to its end.
  std::string Text;
};

class LineCommandReader {
 public:
  // Takes what a read returned; the commands that are whole now.
  std::vector<LineCommand> Add(std::string_view bytes);
  // The line has been quiet since the last bytes: a START_TEST that waits for more ends here.
  std::vector<LineCommand> LineQuiet();
  // What waits for the next bytes: the start of a command.
  const std::string& Kept() const { return kept_; }
  void Clear() { kept_.clear(); }

 private:
  std::vector<LineCommand> TakeWholeCommands(bool lineQuiet);

  std::string kept_;
};
