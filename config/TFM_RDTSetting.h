#pragma once
// The RDT settings dialog: loop counts, ECC thresholds, read/write order and test mode, fail
// thresholds and the optional features of the RDT test, the 27 [RDT] keys of the current
// configuration and their fields of MPParameter. Station options decide at creation which
// optional rows show; a hidden row is neither read nor written. The file is read at every show
// and written, with the record, by "Save".

#include <string>
#include <vector>

#include "config/SettingsDialogKeys.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/Form.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

class TFM_RDTSetting : public toolkit::Form {
 public:
  TFM_RDTSetting();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  COMPONENT(GroupBox, GroupBox_RDTTestOption);
  COMPONENT(ComboBox, ComboBox_RDTReferenceMode);
  COMPONENT(ComboBox, ComboBox_RDTSLCLoop);
  COMPONENT(ComboBox, ComboBox_RDTTLCLoop);
  COMPONENT(ComboBox, ComboBox_RDT_SLC_ECCTH);
  COMPONENT(ComboBox, ComboBox_RDT_TLC_ECCTH);
  COMPONENT(RadioGroup, RadioGroup_RDTReadWriteSeq);
  COMPONENT(GroupBox, GroupBox_RDTTestMode);
  COMPONENT(CheckBox, CheckBox_RDTErase);
  COMPONENT(CheckBox, CheckBox_RDTProgram);
  COMPONENT(CheckBox, CheckBox_RDTRead);
  // Optional rows of the left column.
  COMPONENT(CheckBox, CheckBox_EnableRXBist);
  COMPONENT(Panel, PL_DisableThermal);
  COMPONENT(CheckBox, CheckBox_DisableRDTThermalThrottle);
  COMPONENT(Edit, EDT_DisableRDTThermalThrottle);
  COMPONENT(Panel, PL_BypassReadLoop);
  COMPONENT(CheckBox, CB_RdtTestMode);
  COMPONENT(Edit, EDT_BypassReadLoop);
  COMPONENT(GroupBox, GB_tProg);
  COMPONENT(CheckBox, CB_SlcTProg);
  COMPONENT(CheckBox, CB_TlcTProg);
  COMPONENT(Edit, EDT_SlcBlkNum);
  COMPONENT(Edit, EDT_TlcBlkNum);
  COMPONENT(GroupBox, GB_TestBlockCount);
  COMPONENT(Edit, Edit_RDTTestBlockCount);
  // Optional rows of the right column.
  COMPONENT(CheckBox, CB_RetryEnable);
  COMPONENT(Panel, PL_SlcDelayMin);
  COMPONENT(Edit, EDT_SlcDelayMin);
  COMPONENT(Panel, PL_TlcDelayMin);
  COMPONENT(Edit, EDT_TlcDelayMin);
  // Fail thresholds.
  COMPONENT(GroupBox, GroupBox_RDTFailThreshold);
  COMPONENT(ComboBox, ComboBox_RDTTemperatureTH);
  COMPONENT(ComboBox, ComboBox_RDTTotalFailTH);
  COMPONENT(ComboBox, ComboBox_RDTEraseFailTH);
  COMPONENT(ComboBox, ComboBox_RDTProgramFailTH);
  COMPONENT(ComboBox, ComboBox_RDTReadFailTH);
  COMPONENT(Button, Button_SaveRDTSetting);
  COMPONENT(Button, Button_RDTCancel);
#undef COMPONENT

  // The path of the configuration file being edited, set at every show.
  std::string IniFilePath;

  // Fills the lists and lays out the optional rows for the station options; runs at creation.
  void OptionInit();
  void FormShow(toolkit::Component& Sender);
  void ShowRDTSettingFromIniFile(toolkit::Component& Sender, const std::string& path);
  void WriteOptionToIniFile(const std::string& path);
  void Button_SaveRDTSettingClick(toolkit::Component& Sender);
  void Button_RDTCancelClick(toolkit::Component& Sender);
  // "Read" is possible only while "Program" is ticked.
  void CheckBox_RDTProgramClick(toolkit::Component& Sender);
  // Key filter and exit handler of the seven number edits: the range comes from the edit's hint,
  // "upper" or "upper,lower" (lower 0 when absent); typing keeps the text within the upper bound,
  // leaving the edit raises it to the lower bound.
  void EDT_SlcBlkNumKeyPress(toolkit::Component& Sender, char& Key);
  void EDT_SlcBlkNumExit(toolkit::Component& Sender);
  // Typing into the counted lists changes nothing.
  void ComboBox_RDTSLCLoopKeyPress(toolkit::Component& Sender, char& Key);

 private:
  void LayOutOptionalRows();

  // The keys of the rows shown, in the order they are read and written.
  std::vector<DialogKey> keys_;
};

inline TFM_RDTSetting* FM_RDTSetting = nullptr;
