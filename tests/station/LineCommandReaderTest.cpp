// The line computer's commands found in what the serial link receives, however the line splits
// or joins them: each whole command once, in order, a START_TEST only once its port list ended.

#include "station/LineCommandReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the link receives, in order: bytes of one read, or "|" for the line going quiet.
std::vector<std::string> Commands(const std::vector<std::string>& received, std::string* kept = nullptr) {
  LineCommandReader reader;
  std::vector<std::string> found;
  for (const std::string& part : received) {
    const std::vector<LineCommand> commands = part == "|" ? reader.LineQuiet() : reader.Add(part);
    for (const LineCommand& command : commands) {
      const char* kind = command.Kind == LineCommandKind::Scan        ? "scan:"
                         : command.Kind == LineCommandKind::StartTest ? "start:"
                                                                      : "close:";
      found.push_back(kind + command.Text);
    }
  }
  if (kept) *kept = reader.Kept();
  return found;
}

using Found = std::vector<std::string>;

TEST(LineCommandReaderTest, EveryWholeCommandIsFoundOnceInOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> received;
    Found found;
  } cases[] = {
      {"one command a read", {"SCAN", "|", "CLOSE_AP"}, {"scan:SCAN", "close:CLOSE_AP"}},
      {"two in one read", {"SCANSTART_TEST 111", "|"}, {"scan:SCAN", "start:START_TEST 111"}},
      {"a line end between them", {"SCAN\r\nSTART_TEST 101\r\nSCAN\r\n"},
       {"scan:SCAN", "start:START_TEST 101", "scan:SCAN"}},
      {"the line computer's own reply read back", {"SCAN_READY", "|"}, {"scan:SCAN"}},
      {"a word split between reads", {"xSC", "|", "AN"}, {"scan:SCAN"}},
      {"split in a START_TEST's word", {"START_TE", "|", "ST 01", "|"}, {"start:START_TEST 01"}},
      {"NUL bytes before and inside the stream", {std::string("\0SCAN", 5), std::string("\0\0", 2), "|", "SCAN"},
       {"scan:SCAN", "scan:SCAN"}},
      {"a stray text between", {"HELLO", "|", "SCAN"}, {"scan:SCAN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Commands(c.received), c.found);
  }
}

// A START_TEST waits for the end of its port list; the read that splits the list says nothing.
TEST(LineCommandReaderTest, AStartTestIsWholeOnceItsPortListEnded) {
  struct Case {
    const char* what;
    std::vector<std::string> received;
    Found found;
    const char* kept;
  } cases[] = {
      {"not before its list ended", {"START_TEST 11"}, {}, "START_TEST 11"},
      {"split at a read's end", {"START_TEST 11", "1", "|"}, {"start:START_TEST 111"}, ""},
      {"split in its blank", {"START_TEST", " 111", "|"}, {"start:START_TEST 111"}, ""},
      {"a line end ends it", {"START_TEST 111\r"}, {"start:START_TEST 111"}, ""},
      {"the next command ends it", {"START_TEST 11SCAN"}, {"start:START_TEST 11", "scan:SCAN"}, ""},
      {"twelve port characters end it", {"START_TEST 1111111111110"}, {"start:START_TEST 111111111111"}, ""},
      {"without a blank at a quiet line", {"START_TEST", "|"}, {"start:START_TEST"}, ""},
      {"the start of the next command waits", {"START_TEST 11SC"}, {}, "START_TEST 11SC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string kept;
    EXPECT_EQ(Commands(c.received, &kept), c.found);
    EXPECT_EQ(kept, c.kept);
  }
}

// What cannot begin a command is dropped, so the kept text stays short however long the line
// talks; a START_TEST that never ends is taken at what the link's queue holds.
TEST(LineCommandReaderTest, WhatBeginsNoCommandIsNotKept) {
  std::string kept;
  EXPECT_EQ(Commands({std::string(5000, 'x') + "START_"}, &kept), Found{});
  EXPECT_EQ(kept, "START_");
  const Found found = Commands({"START_TEST", std::string(1100, 'x')}, &kept);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size(), std::string("start:").size() + 1110);
  EXPECT_EQ(kept, "");
}

}  // namespace
