// The companion utility's stand-in: started through the shell's program start by its file name,
// it reads its settings from its working folder, records the start and runs its set time; the
// installer's file still goes to the installer's stand-in.

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/ShellExecute.h"
#include "tests/support/bench/BenchTest.h"

namespace {

class CompanionToolTest : public test_support::BenchTest {
 protected:
  CompanionToolTest() { UseBench("[CompanionUtility]\nRunMs=3000\n"); }

  bool Start(const std::string& file, const std::string& folder, platform::ShellExecuteInfo& info) {
    info.fMask = platform::SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = file;
    info.lpParameters = "\"\" \"\"";
    info.lpDirectory = folder;
    return platform::ShellExecuteEx(info);
  }
};

TEST_F(CompanionToolTest, AStartReadsTheSettingsOfItsWorkingFolderAndRunsItsTime) {
  WriteFile("LkTool/Lathkits_5813.exe", "any program");
  WriteFile("LkTool/AP_Setting.cfg", "[Setting]\r\nMPMode=1\r\n");
  platform::ShellExecuteInfo info;
  const uint64_t before = platform::GetTickCount64();
  ASSERT_TRUE(Start(InFolder("LkTool/Lathkits_5813.exe"), InFolder("LkTool"), info));
  ASSERT_TRUE(info.hProcess);
  EXPECT_FALSE(info.hProcess->HasEnded());
  EXPECT_TRUE(info.hProcess->Wait(platform::INFINITE));
  EXPECT_GE(platform::GetTickCount64() - before, 3000u);

  // Started elsewhere, it finds no settings.
  ASSERT_TRUE(Start(InFolder("LkTool/Lathkits_5813.exe"), Folder(), info));
  const std::vector<sim::CompanionToolRun> runs = Bench().CompanionToolRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].program, InFolder("LkTool/Lathkits_5813.exe"));
  EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(runs[0].workingFolder, InFolder("LkTool"));
  EXPECT_EQ(runs[0].settings, "[Setting]\r\nMPMode=1\r\n");
  EXPECT_EQ(runs[0].endTick - runs[0].startTick, 3000u);
  EXPECT_EQ(runs[1].settings, std::nullopt);
  EXPECT_TRUE(Bench().InstallerRuns().empty());
}

TEST_F(CompanionToolTest, OtherFilesAreNotItsOwn) {
  WriteFile("LkTool/HwSetup.exe", "no installer image");
  platform::ShellExecuteInfo info;
  EXPECT_FALSE(Start(InFolder("LkTool/HwSetup.exe"), InFolder("LkTool"), info));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_BAD_EXE_FORMAT);  // the installer's stand-in refused it
  EXPECT_FALSE(Start(InFolder("LkTool/Lathkits_5813.exe"), InFolder("LkTool"), info));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Bench().CompanionToolRuns().empty());
}

}  // namespace
