#include "engine/DriveFormatting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "tests/support/TestEnvironment.h"
#include <vector>

#include "config/SystemIni.h"
#include "device/DriveScan.h"
#include "device/PortMap.h"
#include "engine/RunState.h"
#include "engine/WorkerResultText.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "tests/engine/WorkerBench.h"
#include "tests/support/Golden.h"

namespace {

using test_support::MatchesGolden;
using Volume = sim::Machine::VolumeState;

std::string Text(const std::optional<std::vector<uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(DiskFormattingScriptTest, ScriptsByFileSystemAndLabel) {
  EXPECT_TRUE(MatchesGolden(DiskFormattingScript(3, kFileSystemFat32, 'e', ""), "engine/scripts/Fat32NoLabel.txt"));
  EXPECT_TRUE(MatchesGolden(DiskFormattingScript(1, kFileSystemNtfs, 'f', "DATA"), "engine/scripts/NtfsData.txt"));
  EXPECT_TRUE(MatchesGolden(DiskFormattingScript(12, kFileSystemExfat, 'z', "MY DISK"),
                            "engine/scripts/ExfatLabelWithBlank.txt"));
  EXPECT_EQ(DiskFormattingScript(1, 3, 'e', ""), "");
  EXPECT_EQ(DiskFormattingScript(1, -1, 'e', ""), "");
}

TEST(DiskFormattingScriptTest, LabelsAScriptMayCarry) {
  for (const char* label : {"", "DATA", "MY DISK", "a-b_c", "12345678"}) EXPECT_TRUE(IsValidFormatLabel(label)) << label;
  for (const char* label : {"123456789", "A&B", "x\"y", "a/b", "L=1", "A\r\nclean", "\xE9t\xE9"}) {
    EXPECT_FALSE(IsValidFormatLabel(label)) << label;
  }
}

class DriveFormattingTest : public engine_test::WorkerBenchTest {
 protected:
  ~DriveFormattingTest() override {
    UsedDriveLetterMask = 0;
    UsbBridgeMode = 0;  // set by the scan of a bridge drive
  }

  std::vector<Volume> VolumesOfDisk(uint32_t disk) {
    std::vector<Volume> volumes;
    for (const Volume& volume : Bench().Volumes()) {
      if (volume.disk == disk) volumes.push_back(volume);
    }
    return volumes;
  }
  // The USB place of the drive of port 0 as the station's port mapping writes it.
  void SetLocationOfPort0() {
    std::snprintf(PortMap[0].LocationText, sizeof PortMap[0].LocationText, "%08X",
                  PortMap[0].Controller->GetControllerId());
  }
  std::vector<std::string> StatusTexts() { return display_.StatusTexts(0); }
};

TEST_F(DriveFormattingTest, MainWindowFormatReplacesTheDisksVolumes) {
  UseDrives("[Disk0]\nKind=SystemDisk\n[Disk1]\nKind=NvmeMiniport\nVolumes=DG\n");
  EXPECT_EQ(FindFreeDriveLetter(), 'e');
  ASSERT_EQ(FormatDiskByDiskpart(1, kFileSystemNtfs, 'e', 0), 1);
  EXPECT_EQ(VolumesOfDisk(1), (std::vector<Volume>{{'E', 1, "ntfs", ""}}));
  EXPECT_EQ(VolumesOfDisk(0), (std::vector<Volume>{{'C', 0, "", ""}}));
  EXPECT_EQ(FindFreeDriveLetter(), 'd');
  const auto runs = Bench().DiskFormattingRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].completed) << runs[0].error;
  EXPECT_EQ(runs[0].parameters, "/s \"" + FormatScriptPath(0) + "\"");
  // The main window's script stays beside the program.
  EXPECT_EQ(Text(platform::ReadFileBytes(FormatScriptPath(0))), DiskFormattingScript(1, kFileSystemNtfs, 'e', ""));

  // What the tool cannot do leaves the drive as the script left it.
  EXPECT_EQ(FormatDiskByDiskpart(1, kFileSystemFat32, 'c', 3), 1);  // C: is the system's
  const auto refused = Bench().DiskFormattingRuns().back();
  EXPECT_FALSE(refused.completed);
  EXPECT_NE(refused.error.find("assign letter=c"), std::string::npos) << refused.error;
  EXPECT_TRUE(VolumesOfDisk(1).empty());
  EXPECT_EQ(FormatDiskByDiskpart(1, kFileSystemFat32, 0, 0), 0);  // no letter was free
  EXPECT_EQ(FormatDiskByDiskpart(1, 3, 'e', 0), 0);
  EXPECT_EQ(Bench().DiskFormattingRuns().size(), 2u);
}

TEST_F(DriveFormattingTest, FreeLettersOfTheSystemAndOfTheRun) {
  UseDrives("[Disk0]\nKind=SystemDisk\nVolumes=CDEFGHIJKLMNOPQRSTUVWXY\n[Disk1]\nKind=NvmeMiniport\n");
  EXPECT_EQ(FindFreeDriveLetter(), 'z');
  Bench().AddVolume(1, 'z', "ntfs", "");
  EXPECT_EQ(FindFreeDriveLetter(), 0);

  UsedDriveLetterMask = 0x0C;  // C: and D:
  EXPECT_EQ(FindFreeDriveLetterLocked(), 'e');
  EXPECT_EQ(FindFreeDriveLetterLocked(), 'f');
  EXPECT_EQ(UsedDriveLetterMask, 0x3Cu);
  UsedDriveLetterMask = 0x03FFFFFC;
  EXPECT_EQ(FindFreeDriveLetterLocked(), 0);
}

TEST_F(DriveFormattingTest, WorkersAtOnceNeverGetOneLetterTwice) {
  UsedDriveLetterMask = 0x0C;
  std::vector<char> letters(kUiPortCount);
  test_support::RunOnStationThreads(kUiPortCount, [&letters](int port) { letters[port] = FindFreeDriveLetterLocked(); });
  std::sort(letters.begin(), letters.end());
  EXPECT_EQ(std::string(letters.begin(), letters.end()), "efghijklmnop");
}

class WorkerFormattingTest : public DriveFormattingTest {
 protected:
  void UseBridgeDrive() {
    UseDrives("[Disk0]\nKind=SystemDisk\nVolumes=CD\n[Disk1]\nKind=UsbNvmeBridge\nSerial=BRG1\n");
    ASSERT_TRUE(PortHasDrive(PortMap[0]));
    SetLocationOfPort0();
    PortMap[0].DiskNumber = 1;
    UsedDriveLetterMask = platform::GetLogicalDrives();
    worker_ = MakeWorker(0);
  }
  PortRunSettings& Settings() { return PortMPContexts[0].PortRunSettings; }
  // The port-map entry of the worker's own hold on its drive.
  PortMapEntry& Entry() { return *PortMPContexts[0].PortMapEntry; }
  void ExpectNotFormatted(const char* status);

  std::unique_ptr<InitQvxDiskThread> worker_;
};

TEST_F(WorkerFormattingTest, BridgeDriveFormattedWithTheRunsLetterAndLabel) {
  SystemIniSetting.FormatPowerOnDelay = 8000;
  UseBridgeDrive();
  Settings().FileSystemNtfs = true;
  Settings().FormatLabel = "DATA";
  const uint64_t start = platform::GetTickCount64();
  AssignFormatDriveLetter(*worker_);
  EXPECT_GE(platform::GetTickCount64() - start, 8500u);  // off 500 ms, on 8000 ms
  EXPECT_TRUE(Bench().NvmeDriveOfDisk(1)->Powered());
  EXPECT_EQ(worker_->FormatDriveLetter, 'e');
  EXPECT_EQ(worker_->FormatFileSystem, kFileSystemNtfs);

  ASSERT_TRUE(FormatTargetDisk(*worker_, Entry().DiskNumber, worker_->FormatFileSystem, 0,
                               worker_->FormatDriveLetter));
  EXPECT_EQ(VolumesOfDisk(1), (std::vector<Volume>{{'E', 1, "ntfs", "DATA"}}));
  const auto runs = Bench().DiskFormattingRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(MatchesGolden(runs[0].script, "engine/scripts/NtfsDataDisk1.txt"));
  EXPECT_FALSE(platform::FileExists(FormatScriptPath(0)));
  EXPECT_EQ(StatusTexts().back(), "Format Disk1 to e:");

  // The next port's format of the run gets the next letter; with neither file system chosen
  // it is exFAT.
  Settings().FileSystemNtfs = false;
  AssignFormatDriveLetter(*worker_);
  EXPECT_EQ(worker_->FormatDriveLetter, 'f');
  EXPECT_EQ(worker_->FormatFileSystem, kFileSystemExfat);
}

TEST_F(WorkerFormattingTest, MainFlowFormatOfTheBridgeDrive) {
  UseBridgeDrive();
  Settings().FileSystemFat32 = true;
  FormatTargetDevice(*worker_);
  EXPECT_EQ(VolumesOfDisk(1), (std::vector<Volume>{{'E', 1, "fat32", ""}}));
  EXPECT_EQ(StatusTexts(),
            (std::vector<std::string>{"Wait for Format Target Disk", "Formatting Target Disk", "Format Disk1 to e:"}));
}

TEST_F(WorkerFormattingTest, DiskNumberIsFoundAgainAfterThePowerCycle) {
  UseBridgeDrive();
  Entry().DiskNumber = 0;  // the system disk's number: never to be cleaned
  AssignFormatDriveLetter(*worker_);
  EXPECT_EQ(Entry().DiskNumber, 1u);
  EXPECT_EQ(worker_->FormatDriveLetter, 'e');
}

// A drive that is not found gets no letter, nothing is formatted, and its port says why.
void WorkerFormattingTest::ExpectNotFormatted(const char* status) {
  const uint32_t used = UsedDriveLetterMask;
  EXPECT_FALSE(AssignFormatDriveLetter(*worker_));
  EXPECT_EQ(worker_->FormatDriveLetter, 0);
  EXPECT_STREQ(worker_->FormatTargetLost, status);
  EXPECT_EQ(StatusTexts().back(), status);
  ShowResultText(*worker_);  // the flow's last line
  EXPECT_EQ(StatusTexts().back(), status);
  EXPECT_EQ(UsedDriveLetterMask, used);
  EXPECT_FALSE(FormatTargetDisk(*worker_, Entry().DiskNumber, worker_->FormatFileSystem, 0, 0));
  EXPECT_EQ(StatusTexts().back(), "Format refused: the drive got no drive letter");
  EXPECT_TRUE(Bench().DiskFormattingRuns().empty());
}

// Not at the place the scan mapped, the drive is not looked for by its disk number: no bridge
// is switched.
TEST_F(WorkerFormattingTest, ADriveNotFoundAtItsPlaceIsNotPowerCycled) {
  UseBridgeDrive();
  std::snprintf(Entry().LocationText, sizeof Entry().LocationText, "%08X", 0x00070707u);
  ExpectNotFormatted("Not formatted nor power-cycled: the drive was not found");
  EXPECT_TRUE(Log().Entries(sim::Layer::Gpio, 2).empty());
  EXPECT_EQ(Bench().PowerOffsOf(*Bench().NvmeDriveOfDisk(1)), 0u);
}

TEST_F(WorkerFormattingTest, ADriveGoneDuringThePowerCycleIsNotFormatted) {
  UseBridgeDrive();
  Bench().ScheduleDiskPowered(1, false, 1000);  // while it powers up
  ExpectNotFormatted("Not formatted: the drive was not found again after the power cycle");
}

// A worker that its run's end left behind switches no bridge, looks for no disk and formats
// nothing: no request reaches a device.
TEST_F(WorkerFormattingTest, AWorkerLeftBehindFormatsNothing) {
  UseBridgeDrive();
  ASSERT_TRUE(worker_->Abandon());
  Log().Clear();
  FormatTargetDevice(*worker_);
  EXPECT_TRUE(Log().Entries().empty());
  EXPECT_TRUE(Bench().DiskFormattingRuns().empty());
  EXPECT_EQ(worker_->FormatDriveLetter, 0);
}

// At the bridge's place after the power cycle a drive with a serial that the run never knew
// is another drive: it is not formatted. The serial the run gave its drive is known.
TEST_F(WorkerFormattingTest, ADifferentDriveAtThePlaceIsNotFormatted) {
  UseBridgeDrive();
  sim::NvmeDrive& drive = *Bench().NvmeDriveOfDisk(1);
  std::vector<uint8_t> mpInfo(8192);
  std::memcpy(mpInfo.data() + 0x1200, "OTHER1", 6);  // the identity the next ISP start takes
  drive.StoreMpInfoBlock(mpInfo);
  drive.ResetCpu();
  EXPECT_FALSE(AssignFormatDriveLetter(*worker_));
  EXPECT_EQ(worker_->FormatDriveLetter, 0);

  platform::CopyToField(PortMPContexts[0].SerialText, "OTHER1");
  EXPECT_TRUE(AssignFormatDriveLetter(*worker_));
  EXPECT_EQ(worker_->FormatDriveLetter, 'e');
}

TEST_F(WorkerFormattingTest, RefusedLabelFormatsNothing) {
  UseBridgeDrive();
  Settings().FormatLabel = "X\"&del";
  EXPECT_FALSE(FormatTargetDisk(*worker_, 1, kFileSystemNtfs, 0, 'e'));
  EXPECT_EQ(StatusTexts().back(), "Format refused: the label may hold up to 8 letters, digits, blanks, - and _");
  EXPECT_TRUE(Bench().DiskFormattingRuns().empty());
  EXPECT_FALSE(platform::FileExists(FormatScriptPath(0)));
  EXPECT_FALSE(FormatTargetDisk(*worker_, 1, 5, 0, 'e'));
}

}  // namespace
