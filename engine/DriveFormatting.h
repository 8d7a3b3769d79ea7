#pragma once
// Formatting a finished drive with one primary partition through the operating system's
// disk-formatting tool, which runs a script of its commands: from the main window (the drive of
// port 0, the drives at the end of a run) and, on a USB-bridge station, by each port's worker,
// which power-cycles the bridge first and may give the volume a label. Drive letters handed out
// during a run are kept in UsedDriveLetterMask under "ThreadFormat", so two formats never get
// the same letter.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class InitQvxDiskThread;
class QV5813RN;
struct PortMapEntry;
struct PortMPContext;

// The file-system selector of a format.
inline constexpr int32_t kFileSystemFat32 = 0;
inline constexpr int32_t kFileSystemNtfs = 1;
inline constexpr int32_t kFileSystemExfat = 2;

// The tool, by its full path on the system drive.
inline constexpr char kDiskFormattingProgram[] = "C:\\Windows\\System32\\diskpart.exe";
// Its script for port n: AppDir + "Port<n>_format.txt".
std::string FormatScriptPath(int port);

// A volume label that a script may carry: at most 8 letters, digits, blanks, hyphens and
// underscores (the limit of EDT_FormatLabel). Anything else could change what the tool does.
bool IsValidFormatLabel(std::string_view label);

// The script's lines, each ended by CR LF: select, clean, convert, create, format (with the
// label when one is given; quoted when it holds a blank) and assign. Empty for a file system
// other than 0 to 2.
std::string DiskFormattingScript(uint32_t disk, int32_t fileSystem, char letter, std::string_view label);

// Formats the disk with the main window's script (no label): 1 after the tool ran (its exit
// code is not looked at), 0 for a file system other than 0 to 2, a letter outside "c" to "z"
// (none was free), a script that cannot be written or a tool that does not start. Waits for the
// tool without limit.
int FormatDiskByDiskpart(uint32_t disk, int32_t fileSystem, char letter, int port);

// The first letter from "c" to "z" that the system does not use now; 0 when none is free.
char FindFreeDriveLetter();
// The first letter from "c" to "z" whose bit is clear in UsedDriveLetterMask, marked there, under
// "ThreadFormat"; 0 when none is free.
char FindFreeDriveLetterLocked();

// Both formats of a run's drives power-cycle them first, and format a drive only when they
// find it again afterwards as the drive the run worked on: at its place (its controller id: the
// PCI location, the fixture's switch port or the USB place), reporting a serial number that the
// run knew it by (the one it had before, or the one the run gave it). A drive not found again is
// not formatted; no other disk is. The format group's Start on a USB-bridge station finds port
// 0's drive again the same way, since a worker's power cycle may have numbered the disks anew.
struct RunDriveIdentity {
  uint32_t ControllerId = 0;
  std::string SerialBefore;  // as the scan before the run read it
  std::string SerialGiven;   // the run's serial for the port
};
// The drive of a port's entry with the serial of its context; taken while the drive is still
// on, before the power cycle.
RunDriveIdentity RunDriveIdentityOf(const PortMapEntry& entry, const PortMPContext& context);
bool IsSameRunDrive(const RunDriveIdentity& identity, QV5813RN& found);
// The drive of a USB-bridge port's entry as the last scan mapped it: its place word from the
// entry's location text, not asked of the drive, since once the system has numbered its disks
// anew the entry's device may reach another disk.
RunDriveIdentity MappedBridgeDriveIdentityOf(const PortMapEntry& entry, const PortMPContext& context);
// The disk number that the system gives now to the drive of `identity` behind the bridge at the
// entry's USB place; none when that drive is not found there.
std::optional<uint32_t> FindBridgeDriveAgain(const PortMapEntry& entry, const RunDriveIdentity& identity);
// The port's status when its drive was not found again.
inline constexpr char kDriveNotFoundAgainText[] = "Not formatted: the drive was not found again after the power cycle";
// The worker's status when its drive was not found before the power cycle.
inline constexpr char kDriveNotFoundText[] = "Not formatted nor power-cycled: the drive was not found";

// The worker's formatting, under "ThreadFormat": its drive found by the USB place and identity
// that the scan mapped (MappedBridgeDriveIdentityOf), and that drive's bridge power-cycled (off
// with the extra step and 500 ms, on with [OPTION] FormatPowerOnDelay); the drive found again
// the same way (the port map entry takes its disk number), then the next free letter of the run
// into FormatDriveLetter and the file system of the run settings into FormatFileSystem. No
// command goes through the entry's own device, which opens its disk by the scan's number. A
// drive not found before the power cycle is not switched; one not found before or after gets no
// letter (FormatDriveLetter 0), its port says so and the worker's FormatTargetLost holds that
// status; false then.
bool AssignFormatDriveLetter(InitQvxDiskThread& worker);

// The worker's format of the disk with the run settings' label: false for a file system other
// than 0 to 2, a script that cannot be written, and (shown as the port's status) a label that
// IsValidFormatLabel refuses or no letter (none was free);
// true after the tool has ended (its exit code is not looked at). The script is deleted
// afterwards.
bool FormatTargetDisk(InitQvxDiskThread& worker, uint32_t disk, int32_t fileSystem, int port, char letter);

// The main flow's format of a drive behind a USB bridge (its rows' condition is the flow's):
// "Wait for Format Target Disk" at 93 %, AssignFormatDriveLetter (a drive not found again ends
// it there), "Formatting Target Disk" at 95 %, 1000 ms, FormatTargetDisk with the port map
// entry's disk number and the worker's file system and letter, 5000 ms. Its outcome is not
// looked at.
void FormatTargetDevice(InitQvxDiskThread& worker);
