/*
 * Exercises IniFile on a real file in a folder of the test's own: most tests write exact bytes,
 * act through an IniFile, then compare both the values read and the bytes left on disk. An object
 * keeps the file's content between calls and looks again when the file has changed, so a second
 * object or a direct write plays the other program. A save rewrites the whole file with CR LF line
 * ends but keeps comments, blank lines and order. A write that fails throws IniWriteError and must
 * leave the old content, on disk and in the object.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/DebugOutput.h"
#include "platform/ErrorCodes.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

using platform::IniFile;
namespace fs = std::filesystem;

// The base class supplies the folder and the WriteFile and ReadFile helpers. Path() only names the
// file, so a test that does not call WriteFile first starts without one.
class IniFileTest : public test_support::StationFolderTest {
 protected:
  std::string Path() const { return InFolder("Settings.ini"); }
};

// An integer that is empty, has trailing letters or does not fit 32 bits reads as the caller's
// default, not as zero or as a part of the number.
TEST_F(IniFileTest, ReadsNamesWithoutRegardToCaseAndIntegersAsTheyAreWritten) {
  WriteFile("Settings.ini",
            "; station settings\r\n"
            "[Option]\r\n"
            "Decimal=42\r\n"
            "Negative = -7 \r\n"
            "Hex=0x1F\r\n"
            "HexUpper=0XfF\r\n"
            "FullPattern=0xFFFFFFFF\r\n"
            "Text=  spaced value  \r\n"
            "Quoted=\"kept inside\"\r\n"
            "Empty=\r\n"
            "Word=abc\r\n"
            "Mixed=12abc\r\n"
            "TooLarge=4294967296\r\n"
            "Flag=5\r\n");
  IniFile ini(Path());
  // Hex is taken as a 32-bit pattern, so 0xFFFFFFFF gives -1, while decimal 4294967296 is 2^32,
  // one more than 32 bits can hold, and gives the default 99. "12abc" is not cut down to 12.
  struct Case {
    const char* key;
    int32_t expected;
  } cases[] = {
      {"decimal", 42},    {"NEGATIVE", -7},     {"hex", 0x1F},      {"HexUpper", 0xFF}, {"FullPattern", -1},
      {"Empty", 99},      {"Word", 99},         {"Mixed", 99},      {"TooLarge", 99},   {"Missing", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("OPTION", c.key, 99), c.expected) << c.key;
  EXPECT_EQ(ini.ReadString("option", "TEXT", "x"), "spaced value");
  // One pair of quotes around the whole value is taken off by the reader.
  EXPECT_EQ(ini.ReadString("Option", "Quoted", "x"), "kept inside");
  // A key that is present but empty is an empty text, not a missing key; ReadInteger above gives
  // its default for the same line.
  EXPECT_EQ(ini.ReadString("Option", "Empty", "x"), "");
  EXPECT_EQ(ini.ReadString("Option", "Missing", "default"), "default");
  EXPECT_EQ(ini.ReadString("Other", "Text", "default"), "default");
  // A bool is read as an integer: 5 is not zero and so true, while "abc" is no number and leaves
  // the default.
  EXPECT_TRUE(ini.ReadBool("Option", "Flag", false));
  EXPECT_FALSE(ini.ReadBool("Option", "Word", false));
  EXPECT_TRUE(ini.ReadBool("Option", "Missing", true));
}

// A file that does not exist is no error for a reader: nothing throws, and each lookup gives the
// default it was passed.
TEST_F(IniFileTest, MissingFileReadsDefaults) {
  IniFile ini(InFolder("Missing.ini"));
  EXPECT_EQ(ini.ReadInteger("A", "B", 3), 3);
  EXPECT_EQ(ini.ReadString("A", "B", "d"), "d");
  EXPECT_FALSE(ini.SectionExists("A"));
}

// The file starts with bare LF line ends and is expected back with CR LF throughout, since a save
// writes out all lines and not only the changed one.
TEST_F(IniFileTest, WritesReplaceInPlaceAppendToSectionOrFileAndKeepEverythingElse) {
  WriteFile("Settings.ini",
            "; header comment\n"
            "[First]\n"
            "Alpha=1\n"
            "; comment inside First\n"
            "Beta=2\n"
            "\n"
            "[Second]\n"
            "Gamma=3\n");
  IniFile ini(Path());
  // The new line takes the caller's spelling of the key, so "Beta=2" becomes "beta=20", but the
  // header keeps its own spelling "[First]".
  ini.WriteInteger("FIRST", "beta", 20);     // replaced where it stands
  // The blank line before [Second] does not count as the last line of First, so Delta lands above
  // it and the sections stay apart.
  ini.WriteString("first", "Delta", "new");  // appended after the last line of its section
  ini.WriteBool("Third", "Flag", true);      // a new section at the end
  // By now [Third] stands at the end of the file, so this line has to be inserted above it, below
  // Gamma, and not simply appended to the file.
  ini.WriteBool("Second", "Off", false);
  EXPECT_EQ(ReadFile("Settings.ini"),
            "; header comment\r\n"
            "[First]\r\n"
            "Alpha=1\r\n"
            "; comment inside First\r\n"
            "beta=20\r\n"
            "Delta=new\r\n"
            "\r\n"
            "[Second]\r\n"
            "Gamma=3\r\n"
            "Off=0\r\n"
            "[Third]\r\n"
            "Flag=1\r\n");
}

TEST_F(IniFileTest, WriteCreatesTheFile) {
  IniFile ini(Path());
  ini.WriteInteger("Section", "Key", 7);
  EXPECT_EQ(ReadFile("Settings.ini"), "[Section]\r\nKey=7\r\n");
  // A fresh object has nothing in memory, so this value can only come from the disk.
  EXPECT_EQ(IniFile(Path()).ReadInteger("section", "key", 0), 7);
}

// The reader is made before the file exists, so its first lookup must also notice that the file
// has appeared.
TEST_F(IniFileTest, SeesChangesMadeByAnotherWriter) {
  IniFile reader(Path());
  IniFile writer(Path());
  writer.WriteInteger("S", "K", 1);
  EXPECT_EQ(reader.ReadInteger("S", "K", 0), 1);
  // "K=2" is as long as "K=1", so the file's size alone would not give this change away.
  writer.WriteInteger("S", "K", 2);
  EXPECT_EQ(reader.ReadInteger("S", "K", 0), 2);
}

TEST_F(IniFileTest, FailedWriteIsReportedAndLeavesTheFileWhole) {
  WriteFile("Settings.ini", "[S]\r\nK=1\r\n");
  ASSERT_TRUE(platform::SetReadOnly(Path(), true));
  IniFile ini(Path());
  EXPECT_THROW(ini.WriteInteger("S", "K", 2), platform::IniWriteError);
  // The refused value must not stay behind in the object either: a read after the failure gives 1,
  // not the 2 that never reached the disk.
  EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
  EXPECT_EQ(ReadFile("Settings.ini"), "[S]\r\nK=1\r\n");

  // A missing file is created by a write, but a missing parent folder makes the write fail.
  IniFile inMissingFolder(InFolder("NoSuchFolder/Settings.ini"));
  EXPECT_THROW(inMissingFolder.WriteInteger("S", "K", 2), platform::IniWriteError);
}

TEST_F(IniFileTest, DeferredWritesAreWrittenOnceAtCommitOrNotAtAll) {
  WriteFile("Settings.ini", "[S]\r\nK=1\r\n");
  IniFile ini(Path());
  {
    // While the batch is open, writes change only the object: its own reads see them at once, and
    // the file keeps its old bytes until Commit.
    IniFile::DeferredWrites batch(ini);
    ini.WriteInteger("S", "K", 2);
    ini.WriteInteger("S", "L", 3);
    EXPECT_EQ(ini.ReadInteger("S", "L", 0), 3);
    EXPECT_EQ(ReadFile("Settings.ini"), "[S]\r\nK=1\r\n");
    batch.Commit();
  }
  EXPECT_EQ(ReadFile("Settings.ini"), "[S]\r\nK=2\r\nL=3\r\n");
  {
    // Leaving the scope without Commit drops the change from memory as well, so K reads as 2 again
    // and not as 9.
    IniFile::DeferredWrites abandoned(ini);
    ini.WriteInteger("S", "K", 9);
  }
  EXPECT_EQ(ini.ReadInteger("S", "K", 0), 2);
  EXPECT_EQ(ReadFile("Settings.ini"), "[S]\r\nK=2\r\nL=3\r\n");
}

// A batch checks the file once, as it begins, and the first read after it sees what another
// writer changed meanwhile; a write within the batch checks the file and keeps that change.
TEST_F(IniFileTest, BatchedReadsCheckTheFileOnceAndAWriteWithinThemKeepsAnotherWritersChange) {
  WriteFile("Settings.ini", "[S]\r\nK=1\r\n");
  IniFile reader(Path());
  IniFile writer(Path());
  {
    const IniFile::BatchedReads reads(reader);
    EXPECT_EQ(reader.ReadInteger("S", "K", 0), 1);
    writer.WriteInteger("S", "K", 2);
    // The disk already holds 2, but inside the batch the object answers from what it read at the
    // start.
    EXPECT_EQ(reader.ReadInteger("S", "K", 0), 1);
    // The write takes in the file's current content before adding L. If it saved its old copy
    // instead, K would go back to 1 and the other writer's change would be lost.
    reader.WriteInteger("S", "L", 3);
    EXPECT_EQ(reader.ReadInteger("S", "K", 0), 2);
  }
  // The batch has ended, so the next read checks the file again and finds 4.
  writer.WriteInteger("S", "K", 4);
  EXPECT_EQ(reader.ReadInteger("S", "K", 0), 4);
  EXPECT_EQ(ReadFile("Settings.ini"), "[S]\r\nK=4\r\nL=3\r\n");
}

TEST_F(IniFileTest, ListsSectionsAndKeysInFileOrder) {
  WriteFile("Settings.ini", "[B]\nz=1\na=2\n[A]\nm=3\n");
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"B", "A"}));
  // Keys come in the order of their lines, z before a, and are not sorted.
  EXPECT_EQ(ini.ReadSection("b"), (std::vector<std::string>{"z", "a"}));
  EXPECT_TRUE(ini.ValueExists("a", "M"));
  ini.DeleteKey("B", "z");
  // Erasing removes the header together with its keys, so only [B] and its remaining key are left.
  ini.EraseSection("A");
  EXPECT_EQ(ReadFile("Settings.ini"), "[B]\r\na=2\r\n");
}

// A name given twice: the first section of a name and the first line of a key count, also
// after writes that move the lines below them.
TEST_F(IniFileTest, TheFirstOfARepeatedSectionOrKeyIsRead) {
  // "k=0" stands above the first header and belongs to no section. The names A and a are the same
  // section name given twice, as k and K are the same key.
  WriteFile("Settings.ini", "k=0\n[A]\nk=1\nK=2\n[b]\nx=5\n[a]\nk=3\nm=4\n");
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadInteger("a", "k", 99), 1);
  EXPECT_EQ(ini.ReadInteger("A", "m", 99), 99) << "below the repeated header";
  // This adds a line between the two A sections, and the delete below takes one away above them
  // both. Any positions the object remembers must follow, or the later lookups would hit the wrong
  // lines.
  ini.WriteInteger("B", "y", 6);
  // Only the first match, "k=1", goes; "K=2" then becomes the first line of that key and is what
  // the next read finds.
  ini.DeleteKey("A", "k");
  EXPECT_EQ(ini.ReadInteger("a", "k", 99), 2);
  EXPECT_EQ(ini.ReadInteger("b", "Y", 99), 6);
  // Only the first [A] block is erased. The later [a] block, with k=3 and m=4, was hidden behind
  // it and now answers.
  ini.EraseSection("A");
  EXPECT_EQ(ini.ReadInteger("a", "k", 99), 3) << "the other header is the first now";
  EXPECT_EQ(ini.ReadInteger("A", "m", 99), 4);
}

// Files as other tools write them, one operation each: what it reads and what the file holds after.
TEST_F(IniFileTest, FilesOfOtherToolsReadAndWriteAsTheirLinesSay) {
  struct Read {
    const char* section;
    const char* key;
    const char* value;  // "-": the default
  };
  // The operation is a function and not a plain value, so that the last case can make several
  // refused writes and check their errors in one go.
  struct Case {
    const char* name;
    std::string before;
    std::function<void(IniFile&)> operation;
    std::vector<Read> reads;  // after the operation, by this object and by a fresh one
    std::string after;
  };
  // The names are captured as pointers by value. They point at string literals, which live as long
  // as the program, so the function may be called long after this one has returned.
  const auto write = [](const char* section, const char* key, const char* value) {
    return [=](IniFile& ini) { ini.WriteString(section, key, value); };
  };
  // In the case without ], "[S" is an ordinary line and A=1 below it belongs to no section.
  // Writing S/A therefore finds no section S and adds a new [S] with A=5 at the end, leaving the
  // old lines alone.
  const Case cases[] = {
      {"lone CR ends a line", "[S]\rA=1\rB=2\r", write("S", "B", "3"), {{"S", "A", "1"}, {"S", "B", "3"}},
       "[S]\r\nA=1\r\nB=3\r\n"},
      {"CR LF", "[S]\r\nA=1\r\n", write("S", "A", "2"), {{"S", "A", "2"}}, "[S]\r\nA=2\r\n"},
      {"byte-order mark before the first line", "\xEF\xBB\xBF[S]\r\nA=1\r\n", write("S", "A", "2"),
       {{"S", "A", "2"}}, "\xEF\xBB\xBF[S]\r\nA=2\r\n"},
      {"a header without ] is no header", "[S\r\nA=1\r\n[T]\r\nB=2\r\n", write("S", "A", "5"),
       {{"S", "A", "5"}, {"T", "B", "2"}}, "[S\r\nA=1\r\n[T]\r\nB=2\r\n[S]\r\nA=5\r\n"},
      {"blanks around names", "[ S ]\r\n K = 1\r\n", write(" S ", " K ", "2"), {{"S", "K", "2"}, {" s ", "k ", "2"}},
       "[ S ]\r\nK=2\r\n"},
      {"a name written with blanks", "", write("  New  ", " key ", "v"), {{"New", "key", "v"}, {" New", "KEY", "v"}},
       "[New]\r\nkey=v\r\n"},
      {"a key that is not the last of its section", "[S]\r\nA=1\r\nB=2\r\n[T]\r\n", write("s", "a", "9"),
       {{"S", "A", "9"}, {"S", "B", "2"}}, "[S]\r\na=9\r\nB=2\r\n[T]\r\n"},
      {"a value with a line end is refused", "[S]\r\nA=1\r\n",
       [](IniFile& ini) {
         // Written as it stands, this value would end its line and add a section of its own to the
         // file. Keys and section names, tried next, could do the same, so they are refused too,
         // before the file changes.
         EXPECT_THROW(ini.WriteString("S", "A", "x\r\n[Other]\r\nB=1"), platform::IniWriteError);
         EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_PARAMETER);
         EXPECT_THROW(ini.WriteString("S", "New\nKey", "1"), platform::IniWriteError);
         EXPECT_THROW(ini.WriteString("S]\r\n[T", "A", "1"), platform::IniWriteError);
       },
       {{"S", "A", "1"}, {"Other", "B", "-"}, {"S", "New", "-"}}, "[S]\r\nA=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("Settings.ini", c.before);
    IniFile ini(Path());
    ini.ReadSections();  // the object has read the file before it writes
    c.operation(ini);
    EXPECT_EQ(ReadFile("Settings.ini"), c.after);
    const IniFile fresh(Path());
    for (const Read& read : c.reads) {
      // The list needs one element type; the cast turns the pointer to the non-const object into
      // the same type as &fresh.
      for (const IniFile* reader : {static_cast<const IniFile*>(&ini), &fresh}) {
        EXPECT_EQ(reader->ReadString(read.section, read.key, "-"), read.value) << read.section << "/" << read.key;
      }
    }
    // Both must list the same sections, which shows that the object's state after the edit matches
    // what parsing the saved file gives.
    EXPECT_EQ(ini.ReadSections(), fresh.ReadSections());
  }
}

// A text comes back as it was written, whatever stands at its ends; a text that the reader takes
// as it stands is written bare, byte for byte as before.
TEST_F(IniFileTest, TextsReadBackAsTheyWereWrittenAndOnlyThoseTheReaderWouldChangeAreQuoted) {
  // A value is quoted if it starts or ends with a blank or tab, or already stands in a matching
  // pair of quotes. The reader removes just one pair: "NVMe" with its quotes is stored with two
  // pairs, loses the outer one and comes back with its own. A lone quote mark or an unmatched pair
  // is left bare, as the reader would not strip it.
  struct Case {
    std::string value;
    std::string line;  // as it stands in the file
  } cases[] = {
      {"NVMe SSD", "K=NVMe SSD"},
      {"", "K="},
      {"inner \"quotes\" and 'marks'", "K=inner \"quotes\" and 'marks'"},
      {"\"opened only", "K=\"opened only"},
      {"'mixed\"", "K='mixed\""},
      {"\"", "K=\""},
      {"a = b", "K=a = b"},
      {" NVMe SSD", "K=\" NVMe SSD\""},
      {"NVMe SSD ", "K=\"NVMe SSD \""},
      {"\tB27A", "K=\"\tB27A\""},
      {"B27A\t", "K=\"B27A\t\""},
      {"  ", "K=\"  \""},
      {"\"NVMe\"", "K=\"\"NVMe\"\""},
      {"'NVMe'", "K=\"'NVMe'\""},
      {"\"\"", "K=\"\"\"\""},
      {"'", "K='"},
      {"\" both \"", "K=\"\" both \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.value + "]");
    // Each case starts from an empty file, so the expected bytes are just the new header and the
    // one line.
    WriteFile("Settings.ini", "");
    IniFile ini(Path());
    ini.WriteString("S", "K", c.value);
    EXPECT_EQ(ReadFile("Settings.ini"), "[S]\r\n" + c.line + "\r\n");
    // The first read goes through the object that wrote, the second through a new one that has to
    // parse the quotes from the disk.
    EXPECT_EQ(ini.ReadString("S", "K", "-"), c.value);
    EXPECT_EQ(IniFile(Path()).ReadString("S", "K", "-"), c.value);
  }
}

// A file that exists but cannot be read is not a missing file: its keys read as defaults (with
// a trace), and a write is refused instead of replacing the file with the written key alone.
TEST_F(IniFileTest, AFileThatCannotBeReadIsNeitherTakenAsEmptyNorReplaced) {
  WriteFile("Settings.ini", "[S]\r\nA=1\r\nB=2\r\n");
  // Anyone may replace files in the folder; only the file's own mode keeps others out.
  fs::permissions(Folder(), fs::perms::all);
  ASSERT_EQ(::chmod(Path().c_str(), 0622), 0);
  // Root is not held back by permission bits, so a run as root needs another user to see the
  // refusal.
  const std::optional<test_support::UserIds> user = test_support::UnprivilegedUser();
  if (::geteuid() == 0 && !user) GTEST_SKIP() << "running as root, and no user without read permission exists";

  const std::string path = Path();
  // Each failing check returns its own number, 10 to 15, so the EXPECT_EQ after the call shows
  // which step went wrong; 0 means that all of them held.
  const int failed = test_support::RunInChild([&]() {
    if (::geteuid() == 0 && !test_support::BecomeUser(*user)) return 10;
    // Capturing has to start before the first read, since traces sent earlier are not kept.
    platform::DebugOutputCapture();
    IniFile ini(path);
    if (ini.ReadInteger("S", "A", 7) != 7 || ini.SectionExists("S")) return 11;
    const std::vector<std::string> trace = platform::TakeCapturedDebugOutput();
    if (std::none_of(trace.begin(), trace.end(), [](const std::string& line) {
          return line.find("cannot be read") != std::string::npos;
        })) {
      return 12;
    }
    try {
      ini.WriteInteger("S", "A", 5);
      return 13;
    } catch (const platform::IniWriteError&) {
    }
    if (platform::GetLastError() != platform::ERROR_ACCESS_DENIED) return 14;
    try {
      // A batch must not get round the refusal: it may come at the write or at Commit, and the try
      // block covers both.
      IniFile::DeferredWrites batch(ini);
      ini.WriteInteger("S", "C", 3);
      batch.Commit();
      return 15;
    } catch (const platform::IniWriteError&) {
    }
    return 0;
  });
  EXPECT_EQ(failed, 0);
  ASSERT_EQ(::chmod(Path().c_str(), 0644), 0);
  // Had the unreadable file been taken as empty, a write would have left only its own key here,
  // and B would be gone.
  EXPECT_EQ(ReadFile("Settings.ini"), "[S]\r\nA=1\r\nB=2\r\n");
}

// A read sees another writer's change by the file's size, time or inode, without reading a file
// that has not changed; a change that keeps size and inode is seen by its time.
TEST_F(IniFileTest, AChangeInPlaceIsSeenByItsTime) {
  WriteFile("Settings.ini", "[S]\r\nA=1\r\n");
  // The first entry is the access time, the second the modification time. A time far in the past
  // makes sure that the rewrite below gets a different one, however coarse the file system's clock
  // is.
  const timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path().c_str(), past, 0), 0);
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadInteger("S", "A", 0), 1);
  struct stat before {}, after {};
  ASSERT_EQ(::stat(Path().c_str(), &before), 0);
  WriteFile("Settings.ini", "[S]\r\nA=2\r\n");  // same size, same inode, a new time
  ASSERT_EQ(::stat(Path().c_str(), &after), 0);
  // Makes sure the helper wrote in place; with a new inode the read below would prove nothing
  // about the time.
  ASSERT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ini.ReadInteger("S", "A", 0), 2);
}

TEST_F(IniFileTest, WritesGoThroughASymbolicLinkAndKeepTheFilesModeAndOwner) {
  WriteFile("Real/Settings.ini", "[S]\r\nA=1\r\n");
  const std::string real = InFolder("Real/Settings.ini");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  const std::optional<test_support::UserIds> user = test_support::UnprivilegedUser();
  // Giving a file to another user takes root, so the owner is changed and checked only then; the
  // mode is checked in every run.
  const bool changeOwner = ::geteuid() == 0 && user;
  if (changeOwner) {
    ASSERT_EQ(::chown(real.c_str(), user->uid, user->gid), 0);
  }
  fs::create_symlink(real, Path());

  IniFile ini(Path());
  ini.WriteInteger("S", "A", 2);
  // Putting a new file in place of the link itself would turn it into a plain file and leave the
  // real one with its old value.
  EXPECT_TRUE(fs::is_symlink(Path()));
  EXPECT_EQ(ReadFile("Real/Settings.ini"), "[S]\r\nA=2\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  // The mask drops the file type from st_mode and keeps the permission bits along with set-id and
  // sticky.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (changeOwner) {
    EXPECT_EQ(info.st_uid, user->uid);
    EXPECT_EQ(info.st_gid, user->gid);
  }
  // The real file is alone in its folder, so the save has left no temporary file beside it.
  EXPECT_EQ(platform::ListFolder(InFolder("Real")), std::vector<std::string>{"Settings.ini"});
}

}  // namespace
