/*
 * Hands one port's drive over to an outside tool: the settings file is written first, then the
 * tool is started and waited for.
 */
#include "station/CompanionUtility.h"

#include <iterator>
#include <string>

#include "device/CommonServices.h"
#include "device/PortMap.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/MessagePump.h"
#include "platform/ShellExecute.h"

namespace {

constexpr const char* kUtilityFolder = "LkTool/";
constexpr const char* kUtilityFile = "Lathkits_5813.exe";
constexpr const char* kSettingsFile = "AP_Setting.cfg";
constexpr const char* kSheetNames[] = {"Read Flash ID", "ID Table Controller", "ID Table Namespace", "Mark Bad Info",
                                       "Flash Diagnosis", "Card Info", "SSD Info"};

}  // namespace

void LathkitDefaultSetting(int port) {
  char device[64] = {};
  // The port is used unchecked here; OpenLathkit tests it before calling.
  PortMap[port].Controller->GetDeviceName(device);
  platform::IniFile settings(GetExeFolder() + kUtilityFolder + kSettingsFile);
  platform::IniFile::DeferredWrites writes(settings);
  settings.WriteInteger("Setting", "MPMode", 1);
  settings.WriteString("Setting", "Device", device);
  // Count and names come from the same array: 7 sheets, SheetName_0 to SheetName_6.
  settings.WriteInteger("Setting", "SheetCnt", static_cast<int32_t>(std::size(kSheetNames)));
  settings.WriteString("Setting", "ActiveSheet", "SSD Info");
  for (size_t i = 0; i < std::size(kSheetNames); ++i) {
    settings.WriteString("Setting", "SheetName_" + std::to_string(i), kSheetNames[i]);
  }
  writes.Commit();
}

void OpenLathkit(int port) {
  const std::string folder = GetExeFolder() + kUtilityFolder;
  // The range test has to come first because it guards the PortMap index. A failed condition
  // returns silently, with no settings written.
  if (port < 0 || port >= kUiPortCount || !PortHasDrive(PortMap[port]) || !platform::FileExists(folder + kUtilityFile)) return;
  LathkitDefaultSetting(port);
  platform::ProcessPendingMessages();
  platform::ShellExecuteInfo start;
  // Asks for the process handle; without it hProcess would stay empty and the wait below would be
  // skipped.
  start.fMask = platform::SEE_MASK_NOCLOSEPROCESS;
  start.lpFile = folder + kUtilityFile;
  start.lpParameters = "\"\" \"\"";  // two empty arguments
  start.lpDirectory = folder;
  if (platform::ShellExecuteEx(start) && start.hProcess) start.hProcess->Wait(platform::INFINITE);
}
