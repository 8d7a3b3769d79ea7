#pragma once
// The VDT settings dialog: whether the VDT27 and VDT23 detectors and the VDT12 detector are on,
// and the level of each, the five [CID] VDT keys of the current configuration and their fields of
// MPParameter. The file is read at every show and written, with the record, by "Save".

#include <string>
#include <vector>

#include "config/SettingsDialogKeys.h"
#include "toolkit/Buttons.h"
#include "toolkit/Form.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

class TFM_VDTSetting : public toolkit::Form {
 public:
  TFM_VDTSetting();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  COMPONENT(CheckBox, CheckBox_EnableVDT27);
  COMPONENT(Label, Label_VDT27Level);
  COMPONENT(ComboBox, ComboBox_VDT27);
  COMPONENT(Label, Label_VDT23);
  COMPONENT(ComboBox, ComboBox_VDT23);
  COMPONENT(CheckBox, CheckBox_EnableVDT12);
  COMPONENT(Label, Label_VDT12);
  COMPONENT(ComboBox, ComboBox_VDT12);
  COMPONENT(Button, Button_VDTSave);
  COMPONENT(Button, Button_Cancel);
#undef COMPONENT

  // The path of the configuration file being edited, set at every show.
  std::string IniFilePath;

  void OptionInit();
  void FormShow(toolkit::Component& Sender);
  void ShowVDTSettingFromIniFile(toolkit::Component& Sender, const std::string& path);
  void CheckBox_EnableVDT27Click(toolkit::Component& Sender);
  void CheckBox_EnableVDT12Click(toolkit::Component& Sender);
  void Button_VDTSaveClick(toolkit::Component& Sender);
  void WriteOptionToIniFile(const std::string& path);
  void Button_CancelClick(toolkit::Component& Sender);

 private:
  // The keys in the order they are read and written.
  std::vector<DialogKey> keys_;
};

inline TFM_VDTSetting* FM_VDTSetting = nullptr;
