/*
 * Provides waiting, folder creation and the handling of file names, serials and captions for the
 * rest of the station. The waits measure elapsed ticks and keep the main thread's messages moving.
 * The file functions build their paths from the program folder, and the name functions work on
 * text alone.
 */
#include "device/CommonServices.h"

#include <algorithm>
#include <cstring>

#include "platform/Convert.h"
#include "platform/Files.h"
#include "platform/MessagePump.h"
#include "platform/Paths.h"

std::string AppDir;

namespace {

// Relative to the program folder, parents first.
constexpr const char* kLogFolders[] = {
    "Log File", "File For Linux Tool", "RDT File", "RDT File/DBG/", "TestResult", "Log File/CopyCompareFail",
    "Log File/Trace",
};

// How often a wait that can be cut short asks whether to stop.
constexpr uint32_t kStopCheckMs = 100;

// Characters that lead out of a folder: its separators and the colon of a drive.
bool LeadsOutOfFolder(char c) { return c == '/' || c == '\\' || c == ':'; }

}  // namespace

std::string GetExeFolder() { return platform::ProgramFolder(); }

// Returns the time waited, which is more than ms. On the main thread, message handlers can run
// inside this call, so callers must expect state to change meanwhile.
uint32_t Delay(uint32_t ms) {
  const uint32_t start = platform::GetTickCount();
  const bool pumpMessages = platform::IsMainThread();
  for (;;) {
    // Unsigned subtraction survives the wrap of the tick counter: from FFFFFFF0h to 10h gives 32.
    uint32_t elapsed = platform::GetTickCount() - start;
    if (elapsed > ms) return elapsed;
    if (pumpMessages) {
      platform::ProcessPendingMessages();
      // The loop ends only past ms, so the extra millisecond avoids a zero wait when elapsed
      // equals ms.
      platform::WaitForMessages(ms - elapsed + 1);
    } else {
      platform::Sleep(ms - elapsed + 1);
    }
  }
}

// Asks stop before the first wait, so a stop already due costs no delay. False means cut short,
// true that the time ran out.
bool DelayUnless(uint32_t ms, const std::function<bool()>& stop) {
  const uint32_t start = platform::GetTickCount();
  for (;;) {
    if (stop()) return false;
    const uint32_t elapsed = platform::GetTickCount() - start;
    if (elapsed > ms) return true;
    Delay(std::min(kStopCheckMs, ms - elapsed));
  }
}

bool ForceDirectories(std::string_view path) {
  std::string text = platform::NormalizeSeparators(path);
  // Starting at 1 skips the leading separator of an absolute path. For "a/b/c" the loop makes "a"
  // and "a/b", and the last step below makes the whole path.
  for (size_t at = text.find('/', 1); at != std::string::npos; at = text.find('/', at + 1)) {
    std::string prefix = text.substr(0, at);
    if (!platform::DirectoryExists(prefix)) platform::CreateDirectory(prefix);
  }
  if (!platform::DirectoryExists(text)) platform::CreateDirectory(text);
  // Single creations are not checked; what counts is that the folder exists at the end.
  return platform::DirectoryExists(text);
}

void CreateLogFolders() {
  const std::string folder = GetExeFolder();
  for (const char* relative : kLogFolders) {
    std::string path = folder + relative;
    if (!platform::DirectoryExists(path)) platform::CreateDirectory(path);
  }
}

bool IsNewDay(const platform::SystemTime& saved) { return platform::GetLocalTime().wDay != saved.wDay; }

bool IsBareFileName(std::string_view name) {
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
  return !name.empty() && std::none_of(name.begin(), name.end(), LeadsOutOfFolder) &&
         std::none_of(name.begin(), name.end(), isControl) && name.find("..") == std::string_view::npos;
}

// Replaces characters rather than removing them, so "A/B..C" becomes "A_B__C". A single dot stays.
std::string SerialFileName(std::string_view serial) {
  std::string name(serial.substr(0, kMaxSerialFileNameLength));
  for (size_t at = 0; at < name.size(); ++at) {
    const char c = name[at];
    const bool printable = c >= 0x20 && c < 0x7F;
    // Neighbours are read from serial, not name: there the previous dot may already be an
    // underscore, and the last dot of a run would survive.
    const bool inDotRun =
        c == '.' && ((at > 0 && serial[at - 1] == '.') || (at + 1 < serial.size() && serial[at + 1] == '.'));
    if (!printable || LeadsOutOfFolder(c) || std::strchr("*?\"<>|", c) != nullptr || inDotRun) name[at] = '_';
  }
  return name;
}

bool WriteResultMarkerFile(std::string_view name, bool pass) {
  if (!IsBareFileName(name)) return false;
  std::string path = GetExeFolder() + std::string(name) + (pass ? "_PASS.ini" : "_FAIL.ini");
  // The result is in the file's name; its content is one zero byte.
  const uint8_t marker = 0;
  return platform::WriteFileBytes(path, std::span(&marker, 1));
}

bool ConfigFileExists(std::string_view name) {
  return platform::File::Open(GetExeFolder() + "Config/" + std::string(name), "rb").has_value();
}

std::string StripFileExt(std::string_view name) {
  size_t lastSeparator = name.find_last_of("/\\:");
  size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a folder, so "a.b/c" stays whole.
  if (dot == std::string_view::npos || (lastSeparator != std::string_view::npos && dot < lastSeparator))
    return std::string(name);
  return std::string(name.substr(0, dot));
}

// The result points into path and is valid only as long as its text.
std::string_view ExtractFileName(std::string_view path) {
  const size_t separator = path.find_last_of("/\\:");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Takes up to 20 characters after the first mark, whatever they are; without a mark the result is
// empty.
std::string SerialFromDeviceCaption(std::string_view caption) {
  constexpr std::string_view kSerialMark = "SN:";
  constexpr size_t kMaxSerialLength = 20;
  const size_t mark = caption.find(kSerialMark);
  if (mark == std::string_view::npos) return {};
  return std::string(caption.substr(mark + kSerialMark.size(), kMaxSerialLength));
}

int PortIndexFromName(std::string_view entryText, int testerType) {
  // The number starts at the sixth character: "Port 7" gives 7, or 6 for tester type 12.
  int number = platform::StrToInt(entryText.size() > 5 ? entryText.substr(5) : std::string_view());
  return testerType == 12 ? number - 1 : number;
}
