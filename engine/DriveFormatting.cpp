#include "engine/DriveFormatting.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <span>

#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/TextHelpers.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/RunState.h"
#include "platform/Clock.h"
#include "platform/DeviceIo.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "platform/ShellExecute.h"

namespace {

constexpr const char* kFileSystemNames[] = {"fat32", "ntfs", "exfat"};
constexpr size_t kMaxFormatLabelLength = 8;
constexpr int kFirstLetterBit = 2;  // C:
constexpr int kLetterCount = 24;    // C: to Z:
constexpr uint32_t kBridgeOffWaitMs = 500;
constexpr int kFormatProgress = 98;
constexpr int kWaitForFormatProgress = 93, kFormattingProgress = 95;
constexpr uint32_t kBeforeFormatMs = 1000, kAfterFormatMs = 5000;

// The bridge information word that the port mapping wrote into the entry.
uint32_t BridgeWordOf(const PortMapEntry& entry) {
  return static_cast<uint32_t>(std::strtoul(entry.LocationText, nullptr, 16));
}

bool IsFormatLetter(char letter) { return letter >= 'c' && letter <= 'z'; }

std::string SerialOf(const QV5813RN& controller) {
  char serial[20] = {};
  controller.GetSerialNumber(serial, sizeof serial);
  return std::string(WithoutTrailingPadding(std::string_view(serial, sizeof serial)));
}

// A run drive's identity without its controller id.
RunDriveIdentity SerialsOfRunDrive(const PortMapEntry& entry, const PortMPContext& context) {
  RunDriveIdentity identity;
  identity.SerialGiven = WithoutTrailingPadding(platform::FieldText(context.SerialText));
  if (PortHasDrive(entry)) identity.SerialBefore = SerialOf(*entry.Controller);
  return identity;
}

// The drive of `identity`, as a look-up accepts it.
std::function<bool(QV5813RN&)> AcceptsRunDrive(const RunDriveIdentity& identity) {
  return [&identity](QV5813RN& found) { return IsSameRunDrive(identity, found); };
}

// The worker's formatting ends without a drive to format: its port says why.
bool FormatTargetNotFound(InitQvxDiskThread& worker, const char* status) {
  worker.FormatTargetLost = status;
  worker.ShowStepStatus(status, kFormatProgress, false);
  return false;
}

// The first clear bit of C: to Z:, as its lower-case letter; 0 when none.
char FirstFreeLetter(uint32_t usedMask) {
  for (int n = 0; n < kLetterCount; ++n) {
    if ((usedMask & 1u << (n + kFirstLetterBit)) == 0) return static_cast<char>('c' + n);
  }
  return 0;
}

bool WriteFormatScript(const std::string& path, const std::string& script) {
  return platform::WriteFileBytes(path, std::span(reinterpret_cast<const uint8_t*>(script.data()), script.size()));
}

// Runs the tool on the script, hidden, until it ends; false when it does not start.
bool RunDiskFormattingTool(const std::string& scriptPath) {
  platform::ShellExecuteInfo info;
  info.fMask = platform::SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = kDiskFormattingProgram;
  // Quoted, so that a program folder with blanks stays one argument.
  info.lpParameters = "/s \"" + scriptPath + "\"";
  info.nShow = platform::SW_HIDE;
  if (!platform::ShellExecuteEx(info) || !info.hProcess) return false;
  info.hProcess->Wait(platform::INFINITE);
  return true;
}

}  // namespace

std::string FormatScriptPath(int port) { return AppDir + platform::Format("Port%d_format.txt", port); }

bool IsValidFormatLabel(std::string_view label) {
  return label.size() <= kMaxFormatLabelLength && std::all_of(label.begin(), label.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_';
         });
}

std::string DiskFormattingScript(uint32_t disk, int32_t fileSystem, char letter, std::string_view label) {
  if (fileSystem < kFileSystemFat32 || fileSystem > kFileSystemExfat) return {};
  std::string script = platform::Format("Select disk %d\r\n", static_cast<int>(disk));
  script += "Clean\r\nconvert mbr\r\ncreate partition primary\r\n";
  const char* name = kFileSystemNames[fileSystem];
  if (label.empty()) {
    script += platform::Format("format quick fs=%s\r\n", name);
  } else {
    const bool blank = label.find(' ') != std::string_view::npos;
    script += platform::Format(blank ? "format quick fs=%s label=\"%.*s\"\r\n" : "format quick fs=%s label=%.*s\r\n",
                               name, static_cast<int>(label.size()), label.data());
  }
  script += platform::Format("assign letter=%c\r\n", letter);
  return script;
}

int FormatDiskByDiskpart(uint32_t disk, int32_t fileSystem, char letter, int port) {
  const std::string script = DiskFormattingScript(disk, fileSystem, letter, {});
  const std::string path = FormatScriptPath(port);
  if (script.empty() || !IsFormatLetter(letter) || !WriteFormatScript(path, script)) return 0;
  return RunDiskFormattingTool(path) ? 1 : 0;
}

char FindFreeDriveLetter() { return FirstFreeLetter(platform::GetLogicalDrives()); }

char FindFreeDriveLetterLocked() {
  platform::NamedMutexLock lock(ThreadFormatMutex);
  const char letter = FirstFreeLetter(UsedDriveLetterMask);
  if (letter != 0) UsedDriveLetterMask |= 1u << (letter - 'c' + kFirstLetterBit);
  return letter;
}

RunDriveIdentity RunDriveIdentityOf(const PortMapEntry& entry, const PortMPContext& context) {
  RunDriveIdentity identity = SerialsOfRunDrive(entry, context);
  if (PortHasDrive(entry)) identity.ControllerId = entry.Controller->GetControllerId();
  return identity;
}

RunDriveIdentity MappedBridgeDriveIdentityOf(const PortMapEntry& entry, const PortMPContext& context) {
  RunDriveIdentity identity = SerialsOfRunDrive(entry, context);
  if (PortHasDrive(entry)) identity.ControllerId = BridgeWordOf(entry);
  return identity;
}

std::optional<uint32_t> FindBridgeDriveAgain(const PortMapEntry& entry, const RunDriveIdentity& identity) {
  return FindBridgeDiskNumber(BridgeWordOf(entry), AcceptsRunDrive(identity));
}

bool IsSameRunDrive(const RunDriveIdentity& identity, QV5813RN& found) {
  if (!found.IsDetected() || found.GetControllerId() != identity.ControllerId) return false;
  const std::string serial = SerialOf(found);
  return !serial.empty() && (serial == identity.SerialBefore || serial == identity.SerialGiven);
}

bool AssignFormatDriveLetter(InitQvxDiskThread& worker) {
  platform::NamedMutexLock lock(ThreadFormatMutex);
  PortMPContext& context = worker.Context();
  PortMapEntry& entry = *context.PortMapEntry;
  // Taken from the scan's map, not asked of the entry's device: once another port's power cycle
  // has numbered the disks anew, that device may reach another port's drive.
  const RunDriveIdentity identity = MappedBridgeDriveIdentityOf(entry, context);
  worker.FormatDriveLetter = 0;
  worker.FormatFileSystem = kFileSystemExfat;
  // The look-ups, the power cycle and the formatting tool reach the system's disks past the
  // worker's own hold on its drive: a worker that its run left behind meanwhile goes no further.
  if (worker.Abandoned()) return false;
  const bool cycled =
      UseBridgeDrive(BridgeWordOf(entry), AcceptsRunDrive(identity), [&worker](QV5813RN& drive) {
        // Once off, the drive is switched on again, by a worker left behind meanwhile as well.
        drive.BridgePowerOff(true, kBridgeOffWaitMs);
        drive.BridgePowerOn(static_cast<uint32_t>(worker.Run().Options.FormatPowerOnDelay));
      });
  if (!cycled) return FormatTargetNotFound(worker, kDriveNotFoundText);
  if (worker.Abandoned()) return false;
  // The system may have numbered its disks anew: the script must select this drive's disk.
  const std::optional<uint32_t> disk = FindBridgeDriveAgain(entry, identity);
  if (!disk) return FormatTargetNotFound(worker, kDriveNotFoundAgainText);
  entry.DiskNumber = *disk;
  const char letter = FindFreeDriveLetterLocked();  // the mutex is held already: it may be taken again
  if (letter == 0) return true;
  worker.FormatDriveLetter = letter;
  const PortRunSettings& settings = context.PortRunSettings;
  if (settings.FileSystemFat32) {
    worker.FormatFileSystem = kFileSystemFat32;
  } else if (settings.FileSystemNtfs) {
    worker.FormatFileSystem = kFileSystemNtfs;
  }
  return true;
}

bool FormatTargetDisk(InitQvxDiskThread& worker, uint32_t disk, int32_t fileSystem, int port, char letter) {
  const std::string& label = worker.Context().PortRunSettings.FormatLabel;
  const std::string script = DiskFormattingScript(disk, fileSystem, letter, label);
  if (script.empty()) return false;
  if (!IsValidFormatLabel(label)) {
    worker.ShowStepStatus("Format refused: the label may hold up to 8 letters, digits, blanks, - and _",
                          kFormatProgress, false);
    return false;
  }
  if (!IsFormatLetter(letter)) {
    worker.ShowStepStatus("Format refused: the drive got no drive letter", kFormatProgress, false);
    return false;
  }
  if (worker.Abandoned()) return false;
  const std::string path = FormatScriptPath(port);
  if (!WriteFormatScript(path, script)) return false;
  worker.ShowStepStatus(platform::Format("Format Disk%d to %c:", static_cast<int>(disk), letter), kFormatProgress,
                        true);
  const bool ran = RunDiskFormattingTool(path);
  platform::DeleteFile(path);
  return ran;
}

void FormatTargetDevice(InitQvxDiskThread& worker) {
  worker.ShowStepStatus("Wait for Format Target Disk", kWaitForFormatProgress, true);
  if (!AssignFormatDriveLetter(worker)) return;
  worker.ShowStepStatus("Formatting Target Disk", kFormattingProgress, true);
  platform::Sleep(kBeforeFormatMs);
  FormatTargetDisk(worker, worker.Context().PortMapEntry->DiskNumber, worker.FormatFileSystem, worker.Port(),
                   worker.FormatDriveLetter);
  platform::Sleep(kAfterFormatMs);
}
