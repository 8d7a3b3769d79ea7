#pragma once
// The manual driving dialog: the flash driving strength and termination and, per flash channel
// CH0 to CH3, the controller's control and data driving, termination and Schmitt window; 19
// [TESTPROCEDURE] keys of the current configuration and their fields of MPParameter. The file is
// read at every show, with the configuration loader's defaults, so the dialog shows what a run
// uses; "Save" writes the file and the record.

#include <string>
#include <vector>

#include "config/SettingsDialogKeys.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/Form.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

class TFM_ManualDriving : public toolkit::Form {
 public:
  TFM_ManualDriving();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  // The per-channel lists are found by name: ComboBox_ControlIODrivingCH%d, ComboBox_DataDrivingCH%d,
  // ComboBox_ControllerODTCH%d and ComboBox_SchmittWindowCH%d, channel 0 to 3.
  COMPONENT(Panel, Panel1);
  COMPONENT(CheckBox, CB_ManualDrivingAllCH);
  COMPONENT(Label, Lable_FlashDriving);
  COMPONENT(ComboBox, ComboBox_FlashDriving);
  COMPONENT(Label, LB_FlashODT);
  COMPONENT(ComboBox, CB_FlashODT);
  COMPONENT(Button, Button_SaveManualDriving);
  COMPONENT(Button, Button_Cancel);
#undef COMPONENT

  // The path of the configuration file being edited, set at every show.
  std::string IniFilePath;

  void OptionInit();
  void FormShow(toolkit::Component& Sender);
  void ShowOptionValueFromIniFile(const std::string& path);
  void Button_SaveManualDrivingClick(toolkit::Component& Sender);
  void WriteOptionToIniFile(const std::string& path);
  void Button_CancelClick(toolkit::Component& Sender);

 private:
  // The keys in the order they are read and written.
  std::vector<DialogKey> keys_;
};

inline TFM_ManualDriving* FM_ManualDriving = nullptr;
