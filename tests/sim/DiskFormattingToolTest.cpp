// The disk-formatting tool's stand-in: a system program started by its full path with no file
// of it on the host, which applies its script to the machine's volumes and stops at the first
// line it cannot carry out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/DeviceIo.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/ShellExecute.h"
#include "tests/support/bench/BenchTest.h"

namespace {

using Volume = sim::Machine::VolumeState;

// Runs scripts through the simulated disk-formatting program and checks what they leave of the
// bench's volumes. The fixture sets up a system disk and a SATA disk with volumes E and F. Its Run
// method writes the script to a file, starts the program through ShellExecuteEx, waits for the
// process to end and returns the newest record the bench keeps. The tests then compare that record
// with the volumes left on the machine.
class DiskFormattingToolTest : public test_support::BenchTest {
 protected:
  DiskFormattingToolTest() { UseBench("[Disk0]\nKind=SystemDisk\n[Disk1]\nKind=Sata\nVolumes=EF\n"); }

  // Runs the script from a file of the folder; the run's record.
  sim::DiskFormattingRun Run(const std::string& script, const std::string& program = "C:\\Windows\\System32\\diskpart.exe") {
    WriteFile("script.txt", script);
    platform::ShellExecuteInfo info;
    // SEE_MASK_NOCLOSEPROCESS makes the call hand back a process in hProcess; without it there
    // would be nothing to wait on.
    info.fMask = platform::SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = program;
    info.lpParameters = "/s \"" + InFolder("script.txt") + "\"";
    EXPECT_TRUE(platform::ShellExecuteEx(info));
    if (info.hProcess) {
      EXPECT_TRUE(info.hProcess->Wait(platform::INFINITE));
    }
    const auto runs = Bench().DiskFormattingRuns();
    // With no run recorded a default record is returned, because back() on an empty vector is
    // undefined.
    return runs.empty() ? sim::DiskFormattingRun{} : runs.back();
  }
};

TEST_F(DiskFormattingToolTest, AScriptReplacesTheDisksVolumes) {
  const auto run = Run("select disk 1\r\nclean\r\nconvert mbr\r\ncreate partition primary\r\n"
                       "format quick fs=exfat label=\"MY DISK\"\r\nassign letter=g\r\n");
  EXPECT_TRUE(run.completed) << run.error;
  EXPECT_EQ(Bench().Volumes(), (std::vector<Volume>{{'C', 0, "", ""}, {'G', 1, "exfat", "MY DISK"}}));
  // A letter is one bit counted from A: C is bit 2 (0x04) and G is bit 6 (0x40), together 0x44, so
  // the bits of E and F are gone.
  EXPECT_EQ(platform::GetLogicalDrives(), 0x44u);
}

TEST_F(DiskFormattingToolTest, TheFirstLineItCannotCarryOutEndsTheScript) {
  const struct {
    const char* script;
    const char* stoppedAt;
    std::vector<char> letters;  // of the machine afterwards
  } cases[] = {
      {"select disk 7\r\nclean\r\n", "select disk 7", {'C', 'E', 'F'}},
      {"clean\r\n", "clean", {'C', 'E', 'F'}},
      {"select disk 1\r\nclean\r\nformat quick fs=ntfs\r\n", "format quick", {'C'}},
      {"select disk 1\r\ncreate partition primary\r\nformat quick fs=hpfs\r\n", "fs=hpfs", {'C', 'E', 'F'}},
      {"select disk 1\r\nclean\r\ncreate partition primary\r\nformat quick fs=ntfs\r\nassign letter=c\r\n",
       "letter=c", {'C'}},
      {"select disk 1\r\nclean\r\ndelete disk\r\n", "delete disk", {'C'}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.script);
    // A row needs a fresh machine because lines before the failing one stay applied: in the third
    // row clean has already removed E and F when format fails.
    UseBench("[Disk0]\nKind=SystemDisk\n[Disk1]\nKind=Sata\nVolumes=EF\n");
    const auto run = Run(row.script);
    EXPECT_FALSE(run.completed);
    EXPECT_NE(run.error.find(row.stoppedAt), std::string::npos) << run.error;
    std::vector<char> letters;
    for (const Volume& volume : Bench().Volumes()) letters.push_back(volume.letter);
    EXPECT_EQ(letters, row.letters);
  }
}

TEST_F(DiskFormattingToolTest, OnlyTheSystemsOwnProgramRunsWithoutAFile) {
  platform::ShellExecuteInfo info;
  info.lpFile = InFolder("diskpart.exe");
  EXPECT_FALSE(platform::ShellExecuteEx(info));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Bench().DiskFormattingRuns().empty());
}

}  // namespace
