/*
 * Runs the file layer against real files in a folder of the test's own and compares the stored
 * bytes, the return values and the last error code. The cases cover how Windows-style names find
 * files on a case-sensitive system, how text mode converts line ends, and how a replace or a
 * refused write leaves the old content. Calls report failure by their result and put the reason in
 * the last error, so a test reads that code directly after the call it belongs to.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

class FilesTest : public test_support::StationFolderTest {};

TEST_F(FilesTest, NamesResolveWithEitherSeparatorAndWithoutRegardToCase) {
  WriteFile("FlashDB/Flash.SET", "db");
  WriteFile("Config/Default.ini", "cfg");
  const std::string names[] = {
      "FlashDB/Flash.SET", "FlashDB/Flash.Set", "flashdb/FLASH.set", "FlashDB\\Flash.Set",
      "FlashDB//Flash.SET", "FlashDB\\\\flash.set",
  };
  for (const auto& name : names) {
    EXPECT_TRUE(platform::FileExists(InFolder(name))) << name;
    EXPECT_EQ(platform::FileSize(InFolder(name)), 2) << name;
  }
  EXPECT_TRUE(platform::DirectoryExists(InFolder("CONFIG")));
  // The folder exists, but FileExists answers for files alone.
  EXPECT_FALSE(platform::FileExists(InFolder("Config")));
  EXPECT_FALSE(platform::FileExists(InFolder("Config/Other.ini")));
  // A write to another spelling of an existing file replaces that file, it makes no twin.
  ASSERT_TRUE(platform::WriteTextFile(InFolder("config/DEFAULT.INI"), "new"));
  EXPECT_EQ(ReadFile("Config/Default.ini"), "new");
  EXPECT_EQ(platform::ListFolder(InFolder("Config"), "*"), (std::vector<std::string>{"Default.ini"}));
}

// Without its own folder the station has nowhere to work: no folder (such as "/") is guessed.
TEST(ProgramFolderTest, AnExecutablePathThatCannotBeReadIsAnError) {
  EXPECT_EQ(platform::ExecutableFolder().back(), '/');
  try {
    platform::ExecutableFolder("/nonexistent/exe");
    FAIL() << "no error";
  } catch (const platform::ProgramFolderNotFound& error) {
    // A match at position 0 means the message starts with this text; whatever follows it is left
    // open.
    EXPECT_EQ(std::string(error.what()).rfind("The program's own folder cannot be found: /nonexistent/exe", 0), 0u)
        << error.what();
  }
}

// The drive prefix is not made part of a file name: C:\FixUsbPort.set is read back as
// FixUsbPort.set in the fixture's folder.
TEST_F(FilesTest, DriveRootedNamesLandInTheSystemFolder) {
  ASSERT_TRUE(platform::WriteTextFile("C:\\FixUsbPort.set", "map"));
  EXPECT_EQ(ReadFile("FixUsbPort.set"), "map");
}

// A line feed gains a carriage return only if none stands before it, so text that already ends its
// lines in CR LF is not doubled. A carriage return without a line feed is stored as it is.
TEST_F(FilesTest, TextModeEndsEveryLineInExactlyCrLf) {
  struct Case {
    const char* written;
    const char* stored;
  } cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"mixed\r\nline\nend", "mixed\r\nline\r\nend"},
      {"lone\rcr\n", "lone\rcr\r\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::WriteTextFile(InFolder("t.txt"), c.written));
    EXPECT_EQ(ReadFile("t.txt"), c.stored) << c.written;
    std::string expectedBack = c.stored;
    // Reading drops the carriage return of each pair and no other: "lone\rcr\r\n" comes back as
    // "lone\rcr\n". Each pass removes one, so the loop ends when no pair is left.
    for (size_t at; (at = expectedBack.find("\r\n")) != std::string::npos;) expectedBack.erase(at, 1);
    EXPECT_EQ(platform::ReadTextFile(InFolder("t.txt")).value(), expectedBack);
  }
}

// The second append opens the file anew and has to notice that it already ends in a carriage
// return; otherwise the stored text would hold "first\r\r\n".
TEST_F(FilesTest, TextAppendContinuesALineEndSplitAcrossWrites) {
  ASSERT_TRUE(platform::AppendTextFile(InFolder("log.txt"), "first\r"));
  ASSERT_TRUE(platform::AppendTextFile(InFolder("log.txt"), "\nsecond\n"));
  // The same split again, now between two writes to one open file.
  auto file = platform::File::Open(InFolder("log.txt"), "at");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write("third\r"));
  ASSERT_TRUE(file->Write("\n"));
  file->Close();
  EXPECT_EQ(ReadFile("log.txt"), "first\r\nsecond\r\nthird\r\n");
}

TEST_F(FilesTest, BinaryFilesAreUntouched) {
  // Holds a lone line feed, a CR LF pair, a zero and 0xFF, bytes that a text conversion or a
  // zero-terminated copy would change or cut.
  const std::vector<uint8_t> bytes = {'a', '\n', '\r', '\n', 0, 0xFF};
  ASSERT_TRUE(platform::WriteFileBytes(InFolder("b.bin"), bytes));
  EXPECT_EQ(platform::ReadFileBytes(InFolder("b.bin")).value(), bytes);
  // Two bytes replace six, so a tail left over from the old content would show.
  ASSERT_TRUE(platform::WriteFileAtomic(InFolder("b.bin"), std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(platform::ReadFileBytes(InFolder("b.bin")).value(), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(platform::ListFolder(Folder(), "*"), (std::vector<std::string>{"b.bin"}));  // no temporary left
}

// The atomic replace writes a new file and renames it over the old one: the old file itself is
// never written, so another name of it keeps its bytes and a write stopped midway (here by the
// file-size limit) leaves it whole.
TEST_F(FilesTest, AnAtomicReplaceNeverWritesIntoTheOldFile) {
  WriteFile("a.ini", "old");
  std::filesystem::create_hard_link(InFolder("a.ini"), InFolder("second-name.ini"));
  ASSERT_TRUE(platform::WriteFileAtomic(InFolder("a.ini"), std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(ReadFile("a.ini"), "new");
  EXPECT_EQ(ReadFile("second-name.ini"), "old");

  const std::string path = InFolder("a.ini");
  // Runs in a child process because the lowered limit applies to the whole process and, with its
  // hard value lowered too, could not simply be raised again.
  const int result = test_support::RunInChild([&path]() {
    // By default this signal ends the process; ignored, it lets the write past the limit fail with
    // an error that WriteFileAtomic can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    // 4096 bytes cannot fit under the limit of 16. The child ends with 0 when the write is
    // refused, 11 when it claims success and 10 when the limit could not be set.
    return platform::WriteFileAtomic(path, std::vector<uint8_t>(4096, 'x')) ? 11 : 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile("a.ini"), "new");
  // The failed attempt must also have removed its partly written temporary file.
  EXPECT_EQ(platform::ListFolder(Folder(), "*"), (std::vector<std::string>{"a.ini", "second-name.ini"}));
}

TEST_F(FilesTest, ReadOnlyFilesRefuseEveryWrite) {
  WriteFile("ro.ini", "keep");
  ASSERT_TRUE(platform::SetReadOnly(InFolder("ro.ini"), true));
  EXPECT_TRUE(platform::IsReadOnly(InFolder("ro.ini")));
  WriteFile("source.txt", "other");

  EXPECT_FALSE(platform::WriteTextFile(InFolder("ro.ini"), "x"));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(platform::AppendTextFile(InFolder("ro.ini"), "x"));
  // Replacing by rename, like deleting, needs write permission on the folder and not on the file
  // under POSIX, so the system alone would not refuse these for a read-only file.
  EXPECT_FALSE(platform::WriteFileAtomic(InFolder("ro.ini"), std::vector<uint8_t>{1}));
  EXPECT_FALSE(platform::CopyFile(InFolder("source.txt"), InFolder("ro.ini")));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(platform::DeleteFile(InFolder("ro.ini")));
  EXPECT_EQ(ReadFile("ro.ini"), "keep");

  ASSERT_TRUE(platform::SetReadOnly(InFolder("ro.ini"), false));
  EXPECT_TRUE(platform::CopyFile(InFolder("source.txt"), InFolder("ro.ini")));
  EXPECT_EQ(ReadFile("ro.ini"), "other");
}

TEST_F(FilesTest, CopyReportsTheSystemErrorCode) {
  WriteFile("a.txt", "a");
  struct Case {
    const char* from;
    const char* to;
    bool failIfExists;
    uint32_t error;
  } cases[] = {
      {"missing.txt", "b.txt", false, platform::ERROR_FILE_NOT_FOUND},
      {"NoFolder/missing.txt", "b.txt", false, platform::ERROR_PATH_NOT_FOUND},
      {"a.txt", "NoFolder/b.txt", false, platform::ERROR_PATH_NOT_FOUND},
      {"a.txt", "a.txt", true, platform::ERROR_FILE_EXISTS},
  };
  for (const auto& c : cases) {
    // Cleared so that a code left by the previous case cannot pass for this one.
    platform::SetLastError(0);
    EXPECT_FALSE(platform::CopyFile(InFolder(c.from), InFolder(c.to), c.failIfExists)) << c.from;
    EXPECT_EQ(platform::GetLastError(), c.error) << c.from << " -> " << c.to;
  }
  EXPECT_TRUE(platform::CopyFile(InFolder("A.TXT"), InFolder("b.txt")));
  EXPECT_EQ(ReadFile("b.txt"), "a");
}

// A name that no file can have, or a folder, fails every call with the system's error code;
// nothing is thrown, and no file is made on the way.
TEST_F(FilesTest, NamesNoFileCanHaveAndFoldersFailWithTheSystemError) {
  ASSERT_TRUE(platform::CreateDirectory(InFolder("Trace")));
  // Each added part is short, so it is the total length, past PATH_MAX, that makes this path
  // impossible.
  std::string deepPath = Folder();
  while (deepPath.size() <= PATH_MAX) deepPath += "/folder";
  const struct Name {
    const char* what;
    // A std::string and not a char pointer, because one name carries a NUL: its explicit length of
    // 10 counts five characters, the NUL and ".txt".
    std::string path;
    uint32_t error;
  } names[] = {
      {"an empty name", "", platform::ERROR_PATH_NOT_FOUND},
      {"a name too long", InFolder(std::string(NAME_MAX + 1, 'n')), platform::ERROR_INVALID_NAME},
      {"a path too long", deepPath + "/Port0_Trace.txt", platform::ERROR_INVALID_NAME},
      {"a name with a NUL inside", InFolder(std::string("Port0\0.txt", 10)), platform::ERROR_INVALID_NAME},
      {"a folder", InFolder("Trace"), platform::ERROR_ACCESS_DENIED},
  };
  // Each call is tried on each name. Opening a folder with "rb" is the subtle pair: Linux lets a
  // directory be opened for reading, so File::Open has to refuse it itself.
  const struct Call {
    const char* what;
    std::function<bool(const std::string&)> call;
  } calls[] = {
      {"open", [](const std::string& path) { return platform::File::Open(path, "rb").has_value(); }},
      {"create", [](const std::string& path) { return platform::File::Open(path, "wb").has_value(); }},
      {"append", [](const std::string& path) { return platform::AppendTextFile(path, "line\r\n"); }},
      {"replace", [](const std::string& path) { return platform::WriteFileAtomic(path, std::vector<uint8_t>{1}); }},
      {"delete", [](const std::string& path) { return platform::DeleteFile(path); }},
  };
  for (const Name& name : names) {
    for (const Call& call : calls) {
      SCOPED_TRACE(std::string(call.what) + " of " + name.what);
      platform::SetLastError(platform::ERROR_SUCCESS);
      // Starts as true so that a call that throws, and so assigns nothing, fails the next check as
      // well.
      bool succeeded = true;
      EXPECT_NO_THROW(succeeded = call.call(name.path));
      EXPECT_FALSE(succeeded);
      EXPECT_EQ(platform::GetLastError(), name.error);
    }
  }
  EXPECT_EQ(platform::ListFolder(Folder(), "*", platform::ListKind::Both), (std::vector<std::string>{"Trace"}));
  EXPECT_TRUE(platform::ListFolder(InFolder("Trace"), "*", platform::ListKind::Both).empty());
}

TEST_F(FilesTest, FoldersAreCreatedAndListedWithPatterns) {
  EXPECT_FALSE(platform::CreateDirectory(InFolder("x/y")));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_PATH_NOT_FOUND);
  // CreateDirectory makes one level and fails if the parent is missing; CreateDirectories makes x,
  // y and z in one call, split at backslashes.
  EXPECT_TRUE(platform::CreateDirectories(InFolder("x\\y\\z")));
  EXPECT_FALSE(platform::CreateDirectory(InFolder("x")));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_ALREADY_EXISTS);
  WriteFile("Config/b.INI", "");
  WriteFile("Config/A.ini", "");
  WriteFile("Config/c_LightSwitch.csv", "");
  EXPECT_EQ(platform::ListFolder(InFolder("Config"), "*.ini"), (std::vector<std::string>{"A.ini", "b.INI"}));
  EXPECT_EQ(platform::ListFolder(Folder(), "*", platform::ListKind::Folders),
            (std::vector<std::string>{"Config", "x"}));
  // A folder that does not exist lists as empty, the same result as a folder without matches.
  EXPECT_TRUE(platform::ListFolder(InFolder("Nowhere"), "*").empty());
}

// The pattern has to cover the whole name, so "*.ini" rejects "Default.ini.bak". A question mark
// stands for exactly one character, which lets Port1.txt through but not Port12.txt, while a star
// may also match nothing.
TEST(PatternTest, WildcardsMatchWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"Default.ini", "*.ini", true},   {"Default.INI", "*.ini", true}, {"Default.ini.bak", "*.ini", false},
      {"Port1.txt", "Port?.txt", true}, {"Port12.txt", "Port?.txt", false}, {"abc", "*", true},
      {"", "*", true},                  {"a_b_c", "a*c", true},          {"a_b_d", "a*c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::MatchesPattern(c.name, c.pattern), c.matches) << c.name;
}

}  // namespace
