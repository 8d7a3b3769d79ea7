#pragma once
// The serial-number fields of the parameter page over the mask's rules (config/SerialNumberMask.h).

#include <cstdint>

#include "config/PageComponent.h"
#include "toolkit/Buttons.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

// The serial-number fields of the parameter page: begin, end and mask, the length and update
// rule lists, and the automatic date mask group.
class SerialNumberFields {
 public:
  // Finds the fields in the window and binds their handlers.
  explicit SerialNumberFields(toolkit::Form& window);

 private:
  toolkit::Form& window_;

 public:
  PAGE_COMPONENT(ComboBox, CMB_UpdateSN);
  PAGE_COMPONENT(ComboBox, ComboBox_SNLength);
  PAGE_COMPONENT(Edit, EDT_SNStart);
  PAGE_COMPONENT(Label, Label_BeginSNLen);
  PAGE_COMPONENT(Edit, EDT_SNEnd);
  PAGE_COMPONENT(Label, Label_EndSNLen);
  PAGE_COMPONENT(Edit, EDT_SNMask);
  PAGE_COMPONENT(Label, Label_SNMaskLen);
  PAGE_COMPONENT(CheckBox, CheckBox_AutoDateMask);
  PAGE_COMPONENT(Label, Label_HexChar);
  PAGE_COMPONENT(Edit, Edit_HexChar);
  PAGE_COMPONENT(Label, Label_MaskStart);
  PAGE_COMPONENT(Edit, Edit_MaskStartPos);
  PAGE_COMPONENT(Label, Label_MaskEnd);
  PAGE_COMPONENT(Edit, Edit_MaskEndPos);

  void ComboBox_SNLengthChange(toolkit::Component& Sender);
  void ResetSNRelatedEdit(int32_t length);
  void CheckBox_AutoDateMaskClick(toolkit::Component& Sender);
  void Edit_HexCharChange(toolkit::Component& Sender);
  void EDT_SNEndExit(toolkit::Component& Sender);
  void EDT_SNMaskChange(toolkit::Component& Sender);
  // True when the end serial number is not below the begin serial number; otherwise warns.
  bool CheckSNOverFlow();

  // Applies the mask to the begin (fill "0") and the end (fill "9", or "F" with SN16) serial
  // numbers, with the date-mask settings of MPParameter.
  void RefreshSerialNumberFields();
  // Advances EDT_SNStart by one over the counting positions of EDT_SNMask.
  void IncrementBeginSerialNumber();
};
