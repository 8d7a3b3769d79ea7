// Programs started as the shell starts them: the parameter line split as a command line, a
// relative file looked up in the given folder, a running program's file kept from deletion and
// writes, and what the machine services answer without a device backend.

#include "platform/ShellExecute.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/DeviceIo.h"
#include "platform/ErrorCodes.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/ServiceControl.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Arguments = std::vector<std::string>;

TEST(ShellExecuteTest, TheParameterLineIsSplitAsACommandLine) {
  // Backslashes are special only in front of a quote. Two before a letter stay two; one before a
  // quote makes the quote literal; three before a quote give one backslash and a literal quote;
  // two before a closing quote give one backslash and end the quoted part. A quote may also open
  // inside a word, so x"y z" is the single argument xy z. An empty pair of quotes is one empty
  // argument, while an empty line has none.
  const std::pair<const char*, Arguments> cases[] = {
      {"restart", {"restart"}},
      {"chgproperty \"10B58618\"", {"chgproperty", "10B58618"}},
      {"  two   blanks\tand a tab ", {"two", "blanks", "and", "a", "tab"}},
      {"\"with blank\" x\"y z\"", {"with blank", "xy z"}},
      {"\"\"", {""}},
      {"a\\\\b \\\"q\\\" c\\\\\\\"d \"e\\\\\"", {"a\\\\b", "\"q\"", "c\\\"d", "e\\"}},
      {"", {}},
  };
  for (const auto& [line, arguments] : cases) EXPECT_EQ(platform::SplitCommandLine(line), arguments) << line;
}

TEST(ShellExecuteTest, AMissingFileDoesNotStart) {
  test_support::TemporaryFolder folder;
  platform::ShellExecuteInfo info;
  // This flag asks for the process handle in hProcess; the tests that wait for their program
  // depend on it.
  info.fMask = platform::SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = folder / "NoSuchTool.exe";
  EXPECT_FALSE(platform::ShellExecuteEx(info));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_NOT_FOUND);
  // A failed start leaves no handle behind, even though the mask asked for one.
  EXPECT_FALSE(info.hProcess);
  info.lpFile.clear();
  EXPECT_FALSE(platform::ShellExecuteEx(info));
}

TEST(ShellExecuteTest, ARunningProgramsFileCannotBeDeletedOrWritten) {
  test_support::TemporaryFolder folder;
  // The test works on a copy of its own, as it tries to overwrite and delete the program file.
  std::filesystem::copy_file("/bin/sleep", folder / "Sleeper");
  platform::ShellExecuteInfo info;
  info.fMask = platform::SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "Sleeper";  // relative to the folder given
  info.lpDirectory = folder.Path();
  // The program sleeps for a tenth of a second. It has to be running still while the checks before
  // the Wait are made.
  info.lpParameters = "0.1";
  info.nShow = platform::SW_HIDE;
  ASSERT_TRUE(platform::ShellExecuteEx(info));
  ASSERT_TRUE(info.hProcess);
  std::string image = folder / "Sleeper";
  EXPECT_TRUE(platform::IsRunningProgramImage(image));
  // The two refusals have different codes: deleting a running image is denied access, writing to
  // it is a sharing violation.
  EXPECT_FALSE(platform::DeleteFile(image));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(platform::WriteFileBytes(image, std::vector<uint8_t>{1}));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(platform::WriteFileAtomic(image, std::vector<uint8_t>{1}));

  // The file is released only when the program has ended, so the Wait must come before the checks
  // that the image is free and can be deleted.
  EXPECT_TRUE(info.hProcess->Wait(platform::INFINITE));
  EXPECT_TRUE(info.hProcess->HasEnded());
  EXPECT_FALSE(platform::IsRunningProgramImage(image));
  EXPECT_TRUE(platform::DeleteFile(image));
}

TEST(ShellExecuteTest, AProgramRunsInTheFolderGivenAndThisProcessKeepsItsOwn) {
  test_support::TemporaryFolder folder;
  // The current folder belongs to the whole process, so a start that changed it here would
  // redirect every relative path used afterwards.
  const std::filesystem::path before = std::filesystem::current_path();
  platform::ShellExecuteInfo info;
  info.fMask = platform::SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "/bin/sh";
  // The quotes keep the script together as one argument after -c. Its output file is relative, so
  // it lands in the folder the shell was started in.
  info.lpParameters = "-c \"pwd > where.txt\"";
  info.lpDirectory = folder.Path();
  ASSERT_TRUE(platform::ShellExecuteEx(info));
  ASSERT_TRUE(info.hProcess->Wait(platform::INFINITE));
  const std::optional<std::vector<uint8_t>> where = platform::ReadFileBytes(folder / "where.txt");
  ASSERT_TRUE(where);
  // The temporary folder may be reached through a symbolic link, so its resolved path is compared;
  // pwd adds the line break.
  EXPECT_EQ(std::string(where->begin(), where->end()), std::filesystem::canonical(folder.Path()).string() + "\n");
  EXPECT_EQ(std::filesystem::current_path(), before);
  // The program is the same as before and does exist, so the missing folder alone makes this start
  // fail.
  info.lpDirectory = folder / "NoSuchFolder";
  EXPECT_FALSE(platform::ShellExecuteEx(info));
}

TEST(ShellExecuteTest, AFileThatIsNoProgramDoesNotStart) {
  test_support::TemporaryFolder folder;
  // The file is there but holds 64 equal bytes, which are no program image. The expected error is
  // therefore the bad format and not a missing file.
  ASSERT_TRUE(platform::WriteFileBytes(folder / "Tool.exe", std::vector<uint8_t>(64, 0x90)));
  platform::ShellExecuteInfo info;
  info.lpFile = folder / "Tool.exe";
  EXPECT_FALSE(platform::ShellExecuteEx(info));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_BAD_EXE_FORMAT);
}

TEST(MachineServicesTest, WithoutABackendThereIsNoServiceManagerAndNoWow64Answer) {
  platform::InstallDeviceBackend(nullptr);
  platform::ServiceHandle manager = platform::OpenSCManager(platform::SC_MANAGER_ALL_ACCESS);
  EXPECT_FALSE(manager.IsValid());
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_CALL_NOT_IMPLEMENTED);
  // The invalid manager handle is reported ahead of the missing backend, so the error changes from
  // not implemented to invalid handle.
  EXPECT_FALSE(platform::OpenService(manager, "Any", platform::SERVICE_ALL_ACCESS).IsValid());
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(platform::StartService(platform::ServiceHandle()));
  bool wow64 = true;
  EXPECT_FALSE(platform::IsWow64Process(&wow64));

  platform::DeviceHandle closed;
  platform::Overlapped overlapped;
  // A request on a handle that was never opened is not accepted at all: the error comes from
  // GetLastError, and the overlapped status keeps its initial success value instead of turning
  // pending or failed.
  EXPECT_FALSE(closed.IoControl(0x221804, nullptr, 0, nullptr, 0, nullptr, overlapped));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_HANDLE);
  EXPECT_EQ(overlapped.Status(), platform::STATUS_SUCCESS);
}

}  // namespace
