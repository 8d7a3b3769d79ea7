#pragma once
// The companion utility of the port strip's device-information buttons: "LkTool/Lathkits_5813.exe"
// in the program folder, which reads its settings from "LkTool/AP_Setting.cfg".

// Writes the utility's settings file for the drive of the UI port ([Setting]: the drive's
// device name and the sheets it opens with).
void LathkitDefaultSetting(int port);
// When the port holds a drive and the utility exists: writes its settings and runs it, from
// its own folder, until it ends. The station's current folder stays as it is.
void OpenLathkit(int port);
