/*
 * Runs small system programs and loads the system's maths library to check how processes and
 * shared libraries are started, ended and looked up. Failures come back as an empty result with
 * the reason in GetLastError.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/SharedLibrary.h"

namespace {

TEST(ProcessTest, ArgumentsReachTheProgramWithoutAShell) {
  // A shell would expand the pattern and run the second command.
  auto exitCode = platform::RunProcessAndWait("/bin/sh", {"-c", "test \"$1\" = '*; exit 3'", "sh", "*; exit 3"});
  ASSERT_TRUE(exitCode);
  EXPECT_EQ(*exitCode, 0);
  EXPECT_EQ(platform::RunProcessAndWait("/bin/sh", {"-c", "exit 7"}), 7);
}

TEST(ProcessTest, AMissingProgramDoesNotStart) {
  // An empty name is reported just like a path that does not exist.
  for (const char* program : {"/no/such/program", ""}) {
    EXPECT_FALSE(platform::Process::Start(program, {})) << program;
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_NOT_FOUND) << program;
  }
}

TEST(ProcessTest, WaitTimesOutAndKillEnds) {
  auto process = platform::Process::Start("/bin/sleep", {"30"});
  ASSERT_TRUE(process);
  EXPECT_FALSE(process->Wait(20));
  process->Kill();
  // A wait of zero succeeds straight after Kill, so Kill returns only once the end of the process
  // is known. A killed process has no exit code of its own and reports -1.
  EXPECT_TRUE(process->Wait(0));
  EXPECT_EQ(process->ExitCode(), -1);
}

TEST(SharedLibraryTest, LooksUpExportedNames) {
  auto library = platform::SharedLibrary::Load("libm.so.6");
  ASSERT_TRUE(library);
  // The caller names the function's type, which must match the real signature of the symbol.
  auto cosine = library->Entry<double (*)(double)>("cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(library->Symbol("no_such_entry"), nullptr);
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_PROC_NOT_FOUND);

  EXPECT_FALSE(platform::SharedLibrary::Load("/no/such/library.so"));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(platform::SharedLibrary::ErrorText().empty());
}

}  // namespace
