/*
 * Offers the flash and per-channel driving settings as lists and moves them between the
 * configuration file and the controls. The constructor ties each key to its control in keys_ and
 * then fills the lists. Loading and saving both go through keys_, so a new setting needs its entry
 * there. Each show takes the current path anew, and a save writes to that path.
 */
#include "config/TFM_ManualDriving.h"

#include "config/SystemIni.h"
#include "platform/Format.h"

namespace {

// The per-channel rows: the stem of their keys (and of their lists' names, after "ComboBox_"),
// and their items, the first item's value and the step between items.
struct ChannelRow {
  const char* stem;
  const char* itemFormat;
  // Number of items in each list of the row.
  int count;
  int first;
  int step;
};

// The last item is first + step * (count - 1): for the driving rows 0x33 + 0x11 * 12 = 0xFF, for
// the termination row 0xF.
constexpr ChannelRow kChannelRows[] = {
    {"ControlIODrivingCH", "0x%.2X", 13, 0x33, 0x11},
    {"DataDrivingCH", "0x%.2X", 13, 0x33, 0x11},
    {"ControllerODTCH", "0x%X", 16, 0, 1},
    {"SchmittWindowCH", "0x%X", 4, 0, 1},
};

constexpr int kChannels = 4;

std::string ChannelListName(const ChannelRow& row, int channel) {
  return platform::Format("ComboBox_%s%d", row.stem, channel);
}

}  // namespace

TFM_ManualDriving::TFM_ManualDriving() : Form("TFM_ManualDriving") {
  keys_ = {
      {"TESTPROCEDURE", "AllCH", &CB_ManualDrivingAllCH},
      {"TESTPROCEDURE", "FlashDriving", &ComboBox_FlashDriving},
      {"TESTPROCEDURE", "FlashODT", &CB_FlashODT},
  };
  for (const ChannelRow& row : kChannelRows) {
    for (int channel = 0; channel < kChannels; ++channel) {
      // The pointer is to a control of this form, looked up by the name built from the same stem
      // as the key. Four rows of four channels and the three keys above make 19 entries.
      keys_.push_back({"TESTPROCEDURE", platform::Format("%s%d", row.stem, channel),
                       &Find<toolkit::ComboBox>(ChannelListName(row, channel))});
    }
  }
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  Button_SaveManualDriving.OnClick = [this](toolkit::Component& sender) { Button_SaveManualDrivingClick(sender); };
  Button_Cancel.OnClick = [this](toolkit::Component& sender) { Button_CancelClick(sender); };
  OptionInit();
}

// Called once, by the constructor, so SystemIniSetting must be loaded before the form is created;
// a later change of Fw2Firmware does not alter what is visible.
void TFM_ManualDriving::OptionInit() {
  ComboBox_FlashDriving.SetItems({"Under Driving", "Default", "Over Driving", "Super Driving"});
  CB_FlashODT.SetItems({"0: disable", "1: 150 Ohms", "2: 100 Ohms", "3: 75  Ohms", "4: 50  Ohms"});
  for (const ChannelRow& row : kChannelRows) {
    std::vector<std::string> items;
    for (int p = 0; p < row.count; ++p) items.push_back(platform::Format(row.itemFormat, row.first + row.step * p));
    for (int channel = 0; channel < kChannels; ++channel) {
      Find<toolkit::ComboBox>(ChannelListName(row, channel)).SetItems(items);
    }
  }
  // The flash termination row shows with the Fw2 firmware only; its key is read and written
  // also while it is hidden.
  const bool flashOdt = SystemIniSetting.Fw2Firmware != 0;
  LB_FlashODT.SetVisible(flashOdt);
  CB_FlashODT.SetVisible(flashOdt);
}

void TFM_ManualDriving::FormShow(toolkit::Component&) {
  IniFilePath = CurrentConfigFilePath();
  ShowOptionValueFromIniFile(IniFilePath);
}

void TFM_ManualDriving::ShowOptionValueFromIniFile(const std::string& path) {
  ShowDialogKeys(platform::IniFile(path), keys_);
}

void TFM_ManualDriving::Button_SaveManualDrivingClick(toolkit::Component&) {
  WriteOptionToIniFile(IniFilePath);
  Close();
}

void TFM_ManualDriving::WriteOptionToIniFile(const std::string& path) { SaveDialogKeys(path, keys_); }

void TFM_ManualDriving::Button_CancelClick(toolkit::Component&) { Close(); }
