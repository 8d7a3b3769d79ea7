/*
 * Exercises the station's helpers for folders, file names, serial numbers, dates, waiting and
 * whole-file access. The folder and file tests work inside the folder their fixture supplies and
 * look at the result through the platform's own file functions. The name tests are tables of input
 * and expected text, which together spell out the rules for turning a serial from a drive or
 * barcode into a file name. The message handler and the local time are settings of the whole
 * process, so the tests that set them put them back before they end; a new test has to do the
 * same.
 */
#include "device/CommonServices.h"

#include <gtest/gtest.h>

#include <vector>

#include "device/FileHelpers.h"
#include "platform/Clock.h"
#include "platform/Convert.h"
#include "platform/Files.h"
#include "platform/MessagePump.h"
#include "platform/Paths.h"
#include "platform/Thread.h"
#include "tests/support/TestEnvironment.h"

namespace {

class CommonServicesTest : public test_support::StationFolderTest {};

TEST_F(CommonServicesTest, ProgramFolderEndsInASeparator) {
  EXPECT_EQ(GetExeFolder(), Folder());
  // From here on the folder comes from the running program itself. That is why the test expects a
  // closing slash and finds the test_device program inside.
  platform::SetProgramFolder("");
  std::string real = GetExeFolder();
  EXPECT_EQ(real.back(), '/');
  EXPECT_TRUE(platform::FileExists(real + "test_device"));
}

// A second start keeps what the folders hold.
TEST_F(CommonServicesTest, ResultFoldersAreCreatedOnce) {
  const char* const folders[] = {"Log File",   "File For Linux Tool",      "RDT File",      "RDT File/DBG",
                                 "TestResult", "Log File/CopyCompareFail", "Log File/Trace"};
  CreateLogFolders();
  for (const char* folder : folders) {
    // This must stop the test, because the file written next needs the folder.
    ASSERT_TRUE(platform::DirectoryExists(InFolder(folder))) << folder;
    WriteFile(std::string(folder) + "/kept.txt", folder);
  }
  CreateLogFolders();
  // Each file holds the name of its own folder, so a folder emptied, replaced or mixed up with
  // another by the second call would show.
  for (const char* folder : folders) EXPECT_EQ(ReadFile(std::string(folder) + "/kept.txt"), folder);
}

TEST_F(CommonServicesTest, ForceDirectoriesCreatesEveryMissingLevel) {
  // The first level exists already, so the call below has to accept it and create b and c. It is
  // given backslashes, and the result is looked up with slashes.
  ASSERT_TRUE(platform::CreateDirectory(InFolder("a")));
  EXPECT_TRUE(ForceDirectories(InFolder("a\\b\\c")));
  EXPECT_TRUE(platform::DirectoryExists(InFolder("a/b/c")));
  // A path that exists in full counts as success, also with a separator at its end.
  EXPECT_TRUE(ForceDirectories(InFolder("a/b/c/")));
  // A path far longer than the old 256-character buffer is created whole.
  std::string deep = InFolder(std::string(120, 'x') + "/" + std::string(120, 'y') + "/" + std::string(120, 'z'));
  // Three names of 120 characters and two slashes make 362 characters below the station folder,
  // while each single name stays short enough for a file system.
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(platform::DirectoryExists(deep));
  WriteFile("file", "");
  // A regular file stands where a folder would be needed, so the path cannot be created and the
  // call has to say so.
  EXPECT_FALSE(ForceDirectories(InFolder("file/sub")));
}

TEST_F(CommonServicesTest, MarkerFilesHoldOneZeroByteAndStayInTheFolder) {
  EXPECT_TRUE(WriteResultMarkerFile("SN123", true));
  // Built with a count, because a string made from a literal would end at the zero byte and be
  // empty.
  EXPECT_EQ(ReadFile("SN123_PASS.ini"), std::string(1, '\0'));
  EXPECT_TRUE(WriteResultMarkerFile("SN123", false));
  EXPECT_EQ(ReadFile("SN123_FAIL.ini"), std::string(1, '\0'));
  EXPECT_TRUE(WriteResultMarkerFile("SN123", true));  // replaced, the other result stays
  EXPECT_TRUE(platform::FileExists(InFolder("SN123_FAIL.ini")));
  // The serial becomes part of a path. Separators, a drive colon or two dots could lead out of the
  // station folder, so such a serial is refused instead of being altered.
  for (const char* bad : {"../SN1", "a/b", "a\\b", "C:b", "..", ""}) EXPECT_FALSE(WriteResultMarkerFile(bad, true)) << bad;
}

// A serial read from a drive or a barcode may hold anything; only a plain name makes a file.
TEST_F(CommonServicesTest, SerialsWithControlCharactersAreNoFileNames) {
  // The length of 4 keeps the zero byte inside the first string. Without it the string would end
  // as the plain name SN, which is valid, and the case would test nothing.
  for (const std::string& bad : {std::string("SN\0X", 4), std::string("SN\r\n1"), std::string("SN\t1"), std::string("SN\x7F")}) {
    EXPECT_FALSE(IsBareFileName(bad));
    EXPECT_FALSE(WriteResultMarkerFile(bad, false));
  }
  // Listed by pattern, so that a file created under a shortened or altered name would be found as
  // well.
  EXPECT_TRUE(platform::ListFolder(Folder(), "*_FAIL.ini").empty());
  // The last name starts with a two-byte UTF-8 letter. Bytes above 7Fh are accepted here, although
  // SerialFileName replaces them with underscores.
  for (const char* good : {"SN 0012-A", "AB.CD", "\xC3\xA9SN"}) EXPECT_TRUE(IsBareFileName(good)) << good;
  for (const std::string& bad : {std::string("..\\..\\x"), std::string(20, '/'), std::string("S\0N\r", 4)}) {
    EXPECT_TRUE(IsBareFileName(SerialFileName(bad))) << "the sanitised name passes";
  }
}

TEST_F(CommonServicesTest, ConfigFilesAndNames) {
  WriteFile("Config/Default.ini", "");
  EXPECT_TRUE(ConfigFileExists("Default.ini"));
  // The name is matched without regard to case, whatever the file system does.
  EXPECT_TRUE(ConfigFileExists("default.INI"));
  EXPECT_FALSE(ConfigFileExists("Other.ini"));

  EXPECT_EQ(StripFileExt("Default.ini"), "Default");
  // A dot counts as the start of an extension only behind the last separator, so the one in the
  // folder name x.y stays. The colon of a drive counts as a separator too, as the C:name.ext cases
  // show.
  EXPECT_EQ(StripFileExt("C:\\x.y\\name"), "C:\\x.y\\name");
  EXPECT_EQ(StripFileExt("/x.y/name"), "/x.y/name");
  EXPECT_EQ(StripFileExt("a.b.c"), "a.b");
  EXPECT_EQ(StripFileExt("C:name.ext"), "C:name");
  EXPECT_EQ(ExtractFileName("C:\\Station\\Config\\Product A.ini"), "Product A.ini");
  EXPECT_EQ(ExtractFileName("/lib/x.y/Prod 7.ini"), "Prod 7.ini");
  EXPECT_EQ(ExtractFileName("C:name.ext"), "name.ext");
  EXPECT_EQ(ExtractFileName("name"), "name");
  // A path that ends in a separator names a folder and has no file name.
  EXPECT_EQ(ExtractFileName("folder/"), "");
}

TEST(PortNamesTest, PortIndexDependsOnTheTesterType) {
  // Tester type 12 counts its ports from 0, so Port 3 becomes index 2. For types 4 and 0 the
  // number is taken as printed.
  EXPECT_EQ(PortIndexFromName("Port 3", 12), 2);
  EXPECT_EQ(PortIndexFromName("Port 3", 4), 3);
  EXPECT_EQ(PortIndexFromName("Port 11", 0), 11);
  // A caption without a number throws instead of giving an index, since 0 could be taken for a
  // real port.
  EXPECT_THROW(PortIndexFromName("Port x", 0), platform::ConvertError);
  EXPECT_THROW(PortIndexFromName("Port", 0), platform::ConvertError);
}

TEST(SerialNamesTest, SerialOfADeviceCaption) {
  // The serial is what follows the first SN: in the caption, capitals only, cut to 20 characters.
  // In "SN:A SN:B" the second mark is therefore part of the serial, and of the 24 digits the last
  // four are dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"[Port0] SN:ABC123", "ABC123"},
      {"SN:", ""},
      {"[Port3]", ""},  // the caption after a failed identify
      {"", ""},
      {"SN:A SN:B", "A SN:B"},
      {"x SN:123456789012345678901234", "12345678901234567890"},
      {"sn:lower", ""},
  };
  for (auto [caption, serial] : cases) EXPECT_EQ(SerialFromDeviceCaption(caption), serial) << caption;
}

TEST(SerialNamesTest, SerialsBecomeBareBoundedFileNames) {
  // Letters, digits, spaces, hyphens and single dots stay; other bytes become one underscore each,
  // and so do the dots of a run. "a..b...c." gives two underscores, then three, and keeps its last
  // dot. Different serials can thus end in the same file name, as ".." and any two slashes would.
  const std::pair<std::string, std::string> cases[] = {
      {"SN123", "SN123"},
      {"a.b-c_d e", "a.b-c_d e"},
      {"..\\..\\x", "______x"},
      {std::string(20, '/'), std::string(20, '_')},
      {"a..b...c.", "a__b___c."},
      {"..", "__"},
      {"A:B*C?D\"E<F>G|H", "A_B_C_D_E_F_G_H"},
      {std::string("t\tn\0r\r", 6), "t_n_r_"},
      {"\x7F\x80\xFF", "___"},
      {std::string(100, 'S'), std::string(kMaxSerialFileNameLength, 'S')},
      {"", ""},
  };
  for (const auto& [serial, name] : cases) {
    EXPECT_EQ(SerialFileName(serial), name) << serial;
    // The two functions must agree: whatever SerialFileName returns passes IsBareFileName, unless
    // there is no text at all.
    EXPECT_EQ(IsBareFileName(SerialFileName(serial)), !name.empty()) << serial;
  }
}

TEST(DayChangeTest, OnlyTheDayOfMonthCounts) {
  // The fields are year, month, weekday, day and then the time. The first case is a month later,
  // but both dates are the 5th, so it is no new day. From the 5th to the 6th is one, and a later
  // hour of the same day is not.
  struct Case {
    platform::SystemTime saved;
    platform::SystemTime now;
    bool newDay;
  } cases[] = {
      {{2026, 3, 4, 5, 10, 0, 0, 0}, {2026, 4, 0, 5, 9, 0, 0, 0}, false},
      {{2026, 3, 4, 5, 10, 0, 0, 0}, {2026, 3, 5, 6, 0, 0, 0, 0}, true},
      {{2026, 3, 4, 5, 10, 0, 0, 0}, {2026, 3, 4, 5, 23, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    // IsNewDay takes only the saved time and compares it with the platform's clock, so the clock
    // has to be set first.
    platform::SetLocalTime(c.now);
    EXPECT_EQ(IsNewDay(c.saved), c.newDay);
  }
  test_support::ResetTestClock();
}

TEST(DelayTest, WaitsLongerThanAskedAndKeepsMessagesFlowingOnlyOnTheMainThread) {
  int handled = 0;
  platform::SetPendingMessageHandler([&] { ++handled; });
  EXPECT_GT(Delay(200), 200u);
  EXPECT_GT(handled, 0);

  // Taken after the wait on the main thread, so that any further message handled during the
  // worker's wait would change the count.
  int handledBefore = handled;
  uint32_t workerElapsed = 0;
  platform::Thread worker([&] { workerElapsed = Delay(300); });
  worker.Resume();
  // The worker writes to locals of this test, so it must have ended before they are read or go out
  // of scope.
  ASSERT_TRUE(worker.WaitFor(platform::INFINITE));
  EXPECT_GT(workerElapsed, 300u);
  EXPECT_EQ(handled, handledBefore);
  // Even a wait of 0 takes some time, as the elapsed time has to exceed the one asked for.
  EXPECT_GT(Delay(0), 0u);
  // The handler refers to a local variable and must be removed before the test returns.
  platform::SetPendingMessageHandler(nullptr);
}

// A wait that a condition may cut short: it ends once the condition holds, asked while the
// messages flow, and otherwise waits its whole time.
TEST(DelayTest, DelayUnlessEndsOnceItsConditionHolds) {
  int handled = 0;
  platform::SetPendingMessageHandler([&] { ++handled; });
  // False means that the condition ended the wait. It becomes true when a message has been
  // handled, so it must be asked again during the wait; otherwise this line would take ten
  // minutes.
  EXPECT_FALSE(DelayUnless(600000, [&] { return handled > 0; }));
  const uint32_t start = platform::GetTickCount();
  EXPECT_TRUE(DelayUnless(300, [] { return false; }));
  EXPECT_GT(platform::GetTickCount() - start, 300u);
  // The condition is asked even when there is no time to wait, and it decides the result.
  EXPECT_FALSE(DelayUnless(0, [] { return true; }));
  platform::SetPendingMessageHandler(nullptr);
}

class FileHelpersTest : public test_support::StationFolderTest {};

TEST_F(FileHelpersTest, WholeFileReadsAndWrites) {
  const std::vector<uint8_t> bytes(3000, 0x5A);
  EXPECT_TRUE(WriteBufferToFile(InFolder("a.bin"), bytes));
  EXPECT_EQ(GetFileLength(InFolder("a.bin")), 3000);
  // A missing file has length 0, the same as an empty one. ReadFileToBuffer does tell them apart:
  // -1 for missing, 0 for empty.
  EXPECT_EQ(GetFileLength(InFolder("missing.bin")), 0);

  std::vector<uint8_t> exact(3000);
  EXPECT_EQ(ReadFileToBuffer(InFolder("a.bin"), exact), 3000);
  EXPECT_EQ(exact, bytes);
  std::vector<uint8_t> small(2999, 0x11);
  // The buffer is one byte too small for the 3,000 of the file. The read is refused as a whole,
  // and the 11h bytes show that no part of it was copied.
  EXPECT_EQ(ReadFileToBuffer(InFolder("a.bin"), small), -1);
  EXPECT_EQ(small, std::vector<uint8_t>(2999, 0x11));
  EXPECT_EQ(ReadFileToBuffer(InFolder("missing.bin"), exact), -1);
  EXPECT_EQ(ReadFileToBuffer(InFolder("a.bin"), std::span<uint8_t>()), -1);
  WriteFile("empty.bin", "");
  EXPECT_EQ(ReadFileToBuffer(InFolder("empty.bin"), exact), 0);

  // The new content is shorter than the old 3,000 bytes, so this also shows that the file is cut
  // and no old bytes remain behind it.
  EXPECT_TRUE(WriteBinaryFile(InFolder("a.bin"), std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(ReadFile("a.bin"), std::string("\x01\x02", 2));
  EXPECT_TRUE(AppendTextToFile(InFolder("log.txt"), "line\n"));
  EXPECT_TRUE(AppendTextToFile(InFolder("log.txt"), "next\n"));
  // Each newline is written as carriage return and line feed, and the second call adds to the end.
  EXPECT_EQ(ReadFile("log.txt"), "line\r\nnext\r\n");
  // Writing does not create folders; the caller has to do that first.
  EXPECT_FALSE(WriteBinaryFile(InFolder("NoFolder/a.bin"), bytes));
}

}  // namespace
