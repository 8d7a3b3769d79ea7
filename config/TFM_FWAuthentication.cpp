/*
 * Shows, randomizes and saves the 32 offset keys of the [FWAuth] section. Each show reads the
 * current configuration file into the edits. The random button changes the edits alone, and the
 * save button checks all of them before it writes one. A save goes to the path taken at the last
 * show, so a show must come first.
 */
#include "config/TFM_FWAuthentication.h"

#include <array>
#include <optional>

#include "config/ConfigFile.h"
#include "config/SettingsDialogKeys.h"
#include "device/MessageFunctions.h"
#include "device/RandomHelpers.h"
#include "platform/Format.h"
#include "platform/IniFile.h"

namespace {

constexpr std::string_view kFwAuth = "FWAuth";

std::string OffsetKey(int n) { return platform::Format("FWAuthenticationOffset%d", n); }

}  // namespace

TFM_FWAuthentication::TFM_FWAuthentication() : Form("TFM_FWAuthentication") {
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  Button_GenRandom.OnClick = [this](toolkit::Component& sender) { Button_GenRandomClick(sender); };
  Button_SaveAuthentication.OnClick = [this](toolkit::Component& sender) { Button_SaveAuthenticationClick(sender); };
}

void TFM_FWAuthentication::FormShow(toolkit::Component& Sender) {
  IniFilePath = CurrentConfigFilePath();
  ShowFWAuthSettingFromIniFile(Sender, IniFilePath);
}

// A missing key shows its own number less one, so an empty section shows 32 different offsets.
void TFM_FWAuthentication::ShowFWAuthSettingFromIniFile(toolkit::Component&, const std::string& path) {
  const platform::IniFile ini(path);
  for (int n = 1; n <= kOffsetCount; ++n) {
    OffsetEdit(n).SetText(ini.ReadString(kFwAuth, OffsetKey(n), platform::Format("%02X", n - 1)));
  }
}

void TFM_FWAuthentication::Button_GenRandomClick(toolkit::Component&) {
  const std::vector<uint8_t> offsets = MakeRandomPermutation(256, kOffsetCount);
  for (int n = 1; n <= kOffsetCount; ++n) OffsetEdit(n).SetText(platform::Format("%.2X", offsets[n - 1]));
}

void TFM_FWAuthentication::Button_SaveAuthenticationClick(toolkit::Component&) {
  // Slot 0 stays unused so that an index equals the offset's number; slots 1 to n - 1 hold the
  // offsets accepted so far.
  std::array<int32_t, kOffsetCount + 1> values{};
  for (int n = 1; n <= kOffsetCount; ++n) {
    const std::optional<int32_t> value = FWAuthenticationOffsetValue(OffsetEdit(n).Text());
    if (!value || *value < 0 || *value > 0xFF) {
      ShowErrorMessage(platform::Format("Offset %d is not a hexadecimal byte (00 to FF), please modify it!", n));
      return;
    }
    // Compares numbers, not texts. With 10 in both offset 3 and offset 7, the check stops at n =
    // 7, m = 3 and names both.
    for (int m = 1; m < n; ++m) {
      if (values[m] == *value) {
        ShowErrorMessage(platform::Format("Offset %d and %d is the same, please modify it!", n, m));
        return;
      }
    }
    values[n] = *value;
  }
  // Reached only when all 32 offsets have passed, so a refused set leaves the file untouched and
  // the dialog open.
  platform::IniFile ini(IniFilePath);
  platform::IniFile::DeferredWrites writes(ini);
  for (int n = 1; n <= kOffsetCount; ++n) ini.WriteString(kFwAuth, OffsetKey(n), OffsetEdit(n).Text());
  writes.Commit();
  Close();
}
