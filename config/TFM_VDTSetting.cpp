#include "config/TFM_VDTSetting.h"

#include "platform/Format.h"

namespace {

// Item n of a level list: "n." padded to four characters, then the two voltages of the level,
// in hundredths of a volt from the first level's and a step.
std::string LevelItem(int n, int vrrFirst, int vfrFirst, int step) {
  const int vrr = vrrFirst + step * n;
  const int vfr = vfrFirst + step * n;
  return platform::Format("%-4sVRR=%d.%02d/VFR=%d.%02d", platform::Format("%d.", n).c_str(), vrr / 100, vrr % 100,
                          vfr / 100, vfr % 100);
}

}  // namespace

TFM_VDTSetting::TFM_VDTSetting() : Form("TFM_VDTSetting") {
  keys_ = {
      {"CID", "VDT27_23Enable", &CheckBox_EnableVDT27},
      {"CID", "VDT27Level", &ComboBox_VDT27},
      {"CID", "VDT23Level", &ComboBox_VDT23},
      {"CID", "VDT12Enable", &CheckBox_EnableVDT12},
      {"CID", "VDT12Level", &ComboBox_VDT12},
  };
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  CheckBox_EnableVDT27.OnClick = [this](toolkit::Component& sender) { CheckBox_EnableVDT27Click(sender); };
  CheckBox_EnableVDT12.OnClick = [this](toolkit::Component& sender) { CheckBox_EnableVDT12Click(sender); };
  Button_VDTSave.OnClick = [this](toolkit::Component& sender) { Button_VDTSaveClick(sender); };
  Button_Cancel.OnClick = [this](toolkit::Component& sender) { Button_CancelClick(sender); };
  OptionInit();
}

void TFM_VDTSetting::OptionInit() {
  for (toolkit::ComboBox* list : {&ComboBox_VDT27, &ComboBox_VDT23, &ComboBox_VDT12}) {
    list->ClearItems();
    const bool vdt12 = list == &ComboBox_VDT12;
    for (int n = 0; n < 16; ++n) list->AddItem(vdt12 ? LevelItem(n, 100, 95, 5) : LevelItem(n, 150, 140, 10));
    list->SetItemIndex(0);
  }
}

void TFM_VDTSetting::FormShow(toolkit::Component& Sender) {
  IniFilePath = CurrentConfigFilePath();
  ShowVDTSettingFromIniFile(Sender, IniFilePath);
}

// The enable boxes run their click handlers when the value read changes them; each runs once
// more so that its lists follow it also when it does not change.
void TFM_VDTSetting::ShowVDTSettingFromIniFile(toolkit::Component& Sender, const std::string& path) {
  ShowDialogKeys(platform::IniFile(path), keys_);
  CheckBox_EnableVDT27Click(Sender);
  CheckBox_EnableVDT12Click(Sender);
}

void TFM_VDTSetting::CheckBox_EnableVDT27Click(toolkit::Component&) {
  ComboBox_VDT27.SetEnabled(CheckBox_EnableVDT27.Checked());
  ComboBox_VDT23.SetEnabled(CheckBox_EnableVDT27.Checked());
}

void TFM_VDTSetting::CheckBox_EnableVDT12Click(toolkit::Component&) {
  ComboBox_VDT12.SetEnabled(CheckBox_EnableVDT12.Checked());
}

void TFM_VDTSetting::Button_VDTSaveClick(toolkit::Component&) {
  WriteOptionToIniFile(IniFilePath);
  Close();
}

void TFM_VDTSetting::WriteOptionToIniFile(const std::string& path) { SaveDialogKeys(path, keys_); }

void TFM_VDTSetting::Button_CancelClick(toolkit::Component&) { Close(); }
