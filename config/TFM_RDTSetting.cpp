/*
 * Builds, loads and saves the dialog of the [RDT] keys. The constructor runs OptionInit, which
 * fills the lists, places the optional rows and collects in keys_ the keys whose rows are shown,
 * so SystemIniSetting must be loaded before the form is created. Each show reads the current file
 * through keys_, and a save writes through the same list to the path taken at that show. The
 * number edits share one pair of handlers that take their bounds from the edit's hint: key presses
 * hold the upper bound, and leaving the edit applies the lower one.
 */
#include "config/TFM_RDTSetting.h"

#include <algorithm>

#include "config/ConfigFile.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/MessageFunctions.h"
#include "device/TextHelpers.h"
#include "platform/Format.h"

namespace {

constexpr std::string_view kRdt = "RDT";

// A key of the dialog, its control and the [OPTION] flag that shows its row (none: always shown).
struct RdtKey {
  const char* key;
  const char* control;
  // A pointer to the member rather than its value, so the constant table can name a flag that is
  // read only when Shown is called.
  int32_t __SYSTEM_INI::*shownBy = nullptr;
  // Handed on unchanged to the dialog key; TestBlockCnt alone sets it.
  bool text = false;
};

// In the order the dialog reads and writes them.
constexpr RdtKey kRdtKeys[] = {
    {"RefMode", "ComboBox_RDTReferenceMode"},
    {"SLCLoop", "ComboBox_RDTSLCLoop"},
    {"TLCLoop", "ComboBox_RDTTLCLoop"},
    {"SLCECCBitTH", "ComboBox_RDT_SLC_ECCTH"},
    {"TLCECCBitTH", "ComboBox_RDT_TLC_ECCTH"},
    {"ReadWriteSeq", "RadioGroup_RDTReadWriteSeq"},
    {"Erase", "CheckBox_RDTErase"},
    {"Program", "CheckBox_RDTProgram"},
    {"Read", "CheckBox_RDTRead"},
    {"TemperatureTH", "ComboBox_RDTTemperatureTH"},
    {"TotalFailTH", "ComboBox_RDTTotalFailTH"},
    {"EraseFailTH", "ComboBox_RDTEraseFailTH"},
    {"ProgramFailTH", "ComboBox_RDTProgramFailTH"},
    {"ReadFailTH", "ComboBox_RDTReadFailTH"},
    {"EnableRXBIST", "CheckBox_EnableRXBist", &__SYSTEM_INI::ShowRXBIST},
    {"DisableThermalThrottle", "CheckBox_DisableRDTThermalThrottle", &__SYSTEM_INI::ShowRDTDisableThermalThrottle},
    {"DisableThermalThrottleTemperature", "EDT_DisableRDTThermalThrottle", &__SYSTEM_INI::ShowRDTDisableThermalThrottle},
    {"RdtTestMode", "CB_RdtTestMode", &__SYSTEM_INI::ShowRdtTestMode},
    {"RdtTestModeLoop", "EDT_BypassReadLoop", &__SYSTEM_INI::ShowRdtTestMode},
    {"RdtRetryEnable", "CB_RetryEnable", &__SYSTEM_INI::ShowRdtRetryEnable},
    {"RdtSlcDelayMin", "EDT_SlcDelayMin", &__SYSTEM_INI::ShowRdtNandDelayMin},
    {"RdtTlcDelayMin", "EDT_TlcDelayMin", &__SYSTEM_INI::ShowRdtNandDelayMin},
    {"TestBlockCnt", "Edit_RDTTestBlockCount", &__SYSTEM_INI::ShowRDTDebugSetting, true},
    {"SLCTProgEnable", "CB_SlcTProg", &__SYSTEM_INI::ShowTProg},
    {"TLCTProgEnable", "CB_TlcTProg", &__SYSTEM_INI::ShowTProg},
    {"SLCBlockNum", "EDT_SlcBlkNum", &__SYSTEM_INI::ShowTProg},
    {"TLCBlockNum", "EDT_TlcBlkNum", &__SYSTEM_INI::ShowTProg},
};

// The null test must come first, since a null member pointer cannot be applied to the record.
bool Shown(int32_t __SYSTEM_INI::*option) { return option == nullptr || SystemIniSetting.*option != 0; }

// A first item, then the format's items for 1 to last.
std::vector<std::string> CountedItems(const char* first, const char* format, int last) {
  // The first item takes position 0, so the position of every other item equals its number: with
  // last = 66 there are 67 items, and position 66 reads "66 bits".
  std::vector<std::string> items{first};
  for (int n = 1; n <= last; ++n) items.push_back(platform::Format(format, n));
  return items;
}

// The range of a number edit, from its hint "upper" or "upper,lower".
struct EditRange {
  int32_t upper;
  int32_t lower;
};

// A hint "1000,1" gives upper 1000 and lower 1; without a comma the lower bound is 0. The upper
// bound is parsed from the whole hint, which relies on the parse ending at the comma.
EditRange RangeOf(const toolkit::Edit& edit) {
  const std::string& hint = edit.Hint();
  const int comma = FindNthChar(hint, kWholeText, ',', 1);
  const int32_t lower = comma > 0 ? ParseDecimalString(std::string_view(hint).substr(static_cast<size_t>(comma) + 1)) : 0;
  return {ParseDecimalString(hint), lower};
}

}  // namespace

TFM_RDTSetting::TFM_RDTSetting() : Form("TFM_RDTSetting") {
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  Button_SaveRDTSetting.OnClick = [this](toolkit::Component& sender) { Button_SaveRDTSettingClick(sender); };
  Button_RDTCancel.OnClick = [this](toolkit::Component& sender) { Button_RDTCancelClick(sender); };
  CheckBox_RDTProgram.OnClick = [this](toolkit::Component& sender) { CheckBox_RDTProgramClick(sender); };
  // These seven edits share the handlers named after the first one; the sender tells them which
  // edit and which hint to use.
  for (toolkit::Edit* edit : {&EDT_SlcBlkNum, &EDT_TlcBlkNum, &EDT_BypassReadLoop, &EDT_DisableRDTThermalThrottle,
                              &EDT_SlcDelayMin, &EDT_TlcDelayMin, &Edit_RDTTestBlockCount}) {
    edit->OnKeyPress = [this](toolkit::Component& sender, char& key) { EDT_SlcBlkNumKeyPress(sender, key); };
    edit->OnExit = [this](toolkit::Component& sender) { EDT_SlcBlkNumExit(sender); };
  }
  // Typed characters are dropped in these lists, so a value can only be picked from the items.
  for (toolkit::ComboBox* list : {&ComboBox_RDTSLCLoop, &ComboBox_RDTTLCLoop, &ComboBox_RDT_SLC_ECCTH,
                                  &ComboBox_RDT_TLC_ECCTH, &ComboBox_RDTTemperatureTH, &ComboBox_RDTTotalFailTH,
                                  &ComboBox_RDTEraseFailTH, &ComboBox_RDTProgramFailTH, &ComboBox_RDTReadFailTH}) {
    list->OnKeyPress = [this](toolkit::Component& sender, char& key) { ComboBox_RDTSLCLoopKeyPress(sender, key); };
  }
  OptionInit();
}

void TFM_RDTSetting::OptionInit() {
  ComboBox_RDTReferenceMode.SetItems({"0. Ref Total Bad", "1. No Ref Mode"});
  ComboBox_RDTSLCLoop.SetItems(CountedItems("Disable", "%d", 127));
  ComboBox_RDTTLCLoop.SetItems(CountedItems("Disable", "%d", 127));
  ComboBox_RDT_SLC_ECCTH.SetItems(CountedItems("Disable", "%d bits", 66));
  ComboBox_RDT_TLC_ECCTH.SetItems(CountedItems("Disable", "%d bits", 130));
  ComboBox_RDTTemperatureTH.SetItems(CountedItems("Don't Care", "%d 'C", 100));
  for (toolkit::ComboBox* list :
       {&ComboBox_RDTTotalFailTH, &ComboBox_RDTEraseFailTH, &ComboBox_RDTProgramFailTH, &ComboBox_RDTReadFailTH}) {
    list->SetItems(CountedItems("Don't Care", "%d Counts", 255));
  }
  for (toolkit::ComboBox* list : {&ComboBox_RDTReferenceMode, &ComboBox_RDTTemperatureTH, &ComboBox_RDTTotalFailTH,
                                  &ComboBox_RDTEraseFailTH, &ComboBox_RDTProgramFailTH, &ComboBox_RDTReadFailTH}) {
    list->SetItemIndex(0);
  }
  // Position 1 is the count 1 in these lists, where position 0 would be "Disable".
  for (toolkit::ComboBox* list :
       {&ComboBox_RDTSLCLoop, &ComboBox_RDTTLCLoop, &ComboBox_RDT_SLC_ECCTH, &ComboBox_RDT_TLC_ECCTH}) {
    list->SetItemIndex(1);
  }

  LayOutOptionalRows();
  // Emptied first so that another call would not enter the keys twice.
  keys_.clear();
  for (const RdtKey& key : kRdtKeys) {
    // The key of a hidden row stays out of the list, so the dialog neither loads it nor writes it
    // on a save.
    if (Shown(key.shownBy)) keys_.push_back({kRdt, key.key, &Find<toolkit::Control>(key.control), key.text});
  }
}

// The optional rows stack up below the fixed ones, a hidden row taking no room: in the left
// column from y, in the right one from r (tops within the test-option group). The buttons end
// level with the last left row, or below the right column when that is longer.
void TFM_RDTSetting::LayOutOptionalRows() {
  const __SYSTEM_INI& options = SystemIniSetting;
  int y = 172;
  // The running top is passed by reference and moves on only for a shown row, so the order of the
  // calls below is the order on the screen.
  auto stack = [](toolkit::Control& row, int32_t shown, int& top, int height) {
    row.SetVisible(shown != 0);
    if (shown == 0) return;
    row.SetTop(top);
    top += height;
  };
  stack(CheckBox_EnableRXBist, options.ShowRXBIST, y, 24);
  stack(PL_DisableThermal, options.ShowRDTDisableThermalThrottle, y, 28);
  stack(PL_BypassReadLoop, options.ShowRdtTestMode, y, 28);
  stack(GB_tProg, options.ShowTProg, y, 68);
  stack(GB_TestBlockCount, options.ShowRDTDebugSetting, y, 46);
  int r = 172;
  stack(CB_RetryEnable, options.ShowRdtRetryEnable, r, 24);
  stack(PL_SlcDelayMin, options.ShowRdtNandDelayMin, r, 28);
  stack(PL_TlcDelayMin, options.ShowRdtNandDelayMin, r, 28);

  // With no optional row y and r stay 172, and the top is max(150, 184) = 184. With all of them y
  // is 366 and r is 252, so the top is max(344, 264) = 344.
  const int buttonTop = std::max(y - 22, r + 12);
  Button_SaveRDTSetting.SetTop(buttonTop);
  Button_RDTCancel.SetTop(buttonTop);
  GroupBox_RDTTestOption.SetHeight(buttonTop + 32);
  // Uses the group's new height, so it must follow the SetHeight above.
  SetClientHeight(GroupBox_RDTTestOption.Top() + GroupBox_RDTTestOption.Height() + 11);
}

void TFM_RDTSetting::FormShow(toolkit::Component& Sender) {
  IniFilePath = CurrentConfigFilePath();
  ShowRDTSettingFromIniFile(Sender, IniFilePath);
}

void TFM_RDTSetting::ShowRDTSettingFromIniFile(toolkit::Component& Sender, const std::string& path) {
  const platform::IniFile ini(path);
  ShowDialogKeys(ini, keys_);
  // Applies the rule between Program and Read to the loaded state, so it must follow the loading:
  // with Program off, Read shows cleared and disabled whatever the file says.
  CheckBox_RDTProgramClick(Sender);
  // The tProg settings go into the record at every show, also when the dialog is then cancelled.
  if (SystemIniSetting.ShowTProg != 0) {
    for (const char* key : {"SLCTProgEnable", "TLCTProgEnable", "SLCBlockNum", "TLCBlockNum"}) {
      SetConfigNumber(MPParameter, kRdt, key, ReadConfigNumber(ini, kRdt, key));
    }
  }
}

void TFM_RDTSetting::WriteOptionToIniFile(const std::string& path) { SaveDialogKeys(path, keys_); }

void TFM_RDTSetting::Button_SaveRDTSettingClick(toolkit::Component&) {
  // A negative position means that no item is selected. The save is then refused before anything
  // is written, and the dialog stays open.
  if (ComboBox_RDTSLCLoop.ItemIndex() < 0 || ComboBox_RDTTLCLoop.ItemIndex() < 0) {
    ShowErrorMessage("RDT SLC/TLC Test Loop is wrong, Please check it");
    return;
  }
  WriteOptionToIniFile(IniFilePath);
  Close();
}

void TFM_RDTSetting::Button_RDTCancelClick(toolkit::Component&) { Close(); }

// Read can be ticked only while Program is. Clearing Program also clears Read, and ticking Program
// again enables Read without bringing its tick back.
void TFM_RDTSetting::CheckBox_RDTProgramClick(toolkit::Component&) {
  if (CheckBox_RDTProgram.Checked()) {
    CheckBox_RDTRead.SetEnabled(true);
  } else {
    CheckBox_RDTRead.SetChecked(false);
    CheckBox_RDTRead.SetEnabled(false);
  }
}

// Judges the text as it would be after the key, and drops the key by setting it to 0 when that
// text is not allowed. Backspace passes unchecked, so a value may be shortened freely.
void TFM_RDTSetting::EDT_SlcBlkNumKeyPress(toolkit::Component& Sender, char& Key) {
  auto& edit = dynamic_cast<toolkit::Edit&>(Sender);
  const EditRange range = RangeOf(edit);
  if (Key == '\b') return;
  if (Key == '\r') {
    // Enter settles the value just as leaving the edit does.
    EDT_SlcBlkNumExit(Sender);
    return;
  }
  const bool digit = Key >= '0' && Key <= '9';
  // A minus sign is accepted only where the hint's upper bound is negative, which marks a signed
  // range.
  if (!digit && !(range.upper < 0 && Key == '-')) {
    Key = 0;
    return;
  }
  std::string text = edit.Text();
  // The key replaces the selection, as the edit itself would do: in "125" with the "2" selected, a
  // 7 gives "175".
  text.replace(static_cast<size_t>(edit.SelStart()), static_cast<size_t>(edit.SelLength()), 1, Key);
  const size_t minus = text.find('-');
  // A minus sign may stand only once and only in front.
  if (minus != std::string::npos && (minus != 0 || text.find('-', 1) != std::string::npos)) {
    Key = 0;
    return;
  }
  // A lone minus is no number yet, so it skips the range check; the key passes into the emptied
  // edit.
  if (text == "-") {
    edit.Clear();
    return;
  }
  const int32_t value = ParseDecimalString(text);
  // An upper bound of 100 checks only value <= 100, while -40 stands for the range -40 to 40. The
  // lower bound is not checked here, because a number being typed may still be below it, as the 1
  // of 15 is with a lower bound of 10.
  const bool fits = range.upper > 0 ? value <= range.upper : value >= range.upper && value <= -range.upper;
  if (!fits) Key = 0;
}

// Rewrites the text as a plain decimal number no smaller than the lower bound: with a lower bound
// of 10, "3" becomes "10" and "015" becomes "15". An empty edit or a lone sign takes the lower
// bound itself.
void TFM_RDTSetting::EDT_SlcBlkNumExit(toolkit::Component& Sender) {
  auto& edit = dynamic_cast<toolkit::Edit&>(Sender);
  const EditRange range = RangeOf(edit);
  const std::string text = edit.Text();
  if (text.empty() || text == "-" || text == "+") {
    edit.SetText(platform::Format("%d", range.lower));
    return;
  }
  // A maximum length of 0 is taken as no limit; otherwise at most that many characters are parsed.
  const size_t limit = edit.MaxLength() > 0 ? static_cast<size_t>(edit.MaxLength()) : kWholeText;
  edit.SetText(platform::Format("%d", std::max(ParseDecimalString(text, limit), range.lower)));
}

void TFM_RDTSetting::ComboBox_RDTSLCLoopKeyPress(toolkit::Component&, char& Key) { Key = 0; }
