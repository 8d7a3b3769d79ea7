// The main window's title and version menu item after the libraries are loaded.

#include <algorithm>
#include <cstring>

#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "engine/DllEntryPoints.h"
#include "engine/VendorLibraries.h"
#include "station/MPTitle.h"
#include "toolkit/Application.h"
#include "station/TMainForm.h"

namespace {
void CopyText(char (&target)[kVersionTextSize], const std::string& text) {
  std::memset(target, 0, sizeof target);
  std::memcpy(target, text.data(), std::min(text.size(), sizeof target - 1));
}
}  // namespace

void TMainForm::ChangeMPTitleDependOnOption() {
  std::optional<std::string> version;
  if (!SystemIniSetting.ENABLECLEARSMARTTOOL) {
    char text[512] = {};
    if (DllEntryPoints.dll_QVXGetHXPtestDllVersion(text, 1) == 1)
      version = std::string(text, strnlen(text, sizeof text));
  }
  MPTitle title = BuildMPTitle(Caption(), SystemIniSetting, version, FirmwareFolder, AppDir);
  CopyText(ToolVersionText, title.toolVersion);
  if (title.pretestVersion) CopyText(PretestDllVersionText, *title.pretestVersion);
  SetCaption(title.title);
  // The clear-SMART tool's title is all there is to it.
  if (!title.versionMenuShown) return;
  MI_Version.SetCaption(title.toolVersion);
  toolkit::Application::Instance().ProcessMessages();
}
