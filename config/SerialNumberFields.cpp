// The serial-number fields of the parameter page: the begin and end serial numbers rewritten
// from the mask, the length list with the update-rule list named after it, and the check that
// the end number is not below the begin number.

#include "config/SerialNumberFields.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "config/SerialNumberMask.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/MessageFunctions.h"
#include "device/SerialNumber.h"
#include "device/TextHelpers.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

// The text of a serial-number edit as the mask works on it: at most 20 characters.
std::string SerialFieldText(const toolkit::Edit& edit) {
  // The cut to kMaxSerialNumberLength applies to this copy; the edit changes only when the caller
  // sets its text.
  std::string text = edit.Text();
  if (text.size() > kMaxSerialNumberLength) text.resize(kMaxSerialNumberLength);
  return text;
}

}  // namespace

SerialNumberFields::SerialNumberFields(toolkit::Form& window) : window_(window) {
  // Turns a member function into an event handler. The inner lambda copies this and the pointer,
  // so it stays valid after run goes out of scope.
  auto run = [this](void (SerialNumberFields::*handler)(toolkit::Component&)) {
    return [this, handler](toolkit::Component& sender) { (this->*handler)(sender); };
  };
  ComboBox_SNLength.OnChange = run(&SerialNumberFields::ComboBox_SNLengthChange);
  CheckBox_AutoDateMask.OnClick = run(&SerialNumberFields::CheckBox_AutoDateMaskClick);
  Edit_HexChar.OnChange = run(&SerialNumberFields::Edit_HexCharChange);
  EDT_SNEnd.OnExit = run(&SerialNumberFields::EDT_SNEndExit);
  EDT_SNMask.OnChange = run(&SerialNumberFields::EDT_SNMaskChange);
}

// All three texts are read before any edit is set, so a change handler started by SetText cannot
// alter the input of this pass. With length 6, mask "AB####" and both numbers "AB12", the begin
// becomes "AB1200" and the end "AB1299": digits already there stay, and empty counting positions
// take the lowest or highest digit.
void SerialNumberFields::RefreshSerialNumberFields() {
  std::string begin = SerialFieldText(EDT_SNStart);
  const std::string mask = SerialFieldText(EDT_SNMask);
  std::string end = SerialFieldText(EDT_SNEnd);
  const int32_t length = SerialLengthInUse();
  const int32_t startPos = ParseDecimalString(platform::FieldText(MPParameter.MaskStartPos));
  const int32_t endPos = ParseDecimalString(platform::FieldText(MPParameter.MaskEndPos));
  const bool autoDate = MPParameter.EnableAutoDateMask != 0;
  const std::string_view hexLetters = platform::FieldText(MPParameter.HexChar);

  UpdateMaskSerialNumber(begin, mask, length, startPos, endPos, autoDate, '0', hexLetters);
  EDT_SNStart.SetText(begin);
  EDT_SNMask.SetText(mask);
  UpdateMaskSerialNumber(end, mask, length, startPos, endPos, autoDate, SystemIniSetting.SN16 != 0 ? 'F' : '9',
                         hexLetters);
  EDT_SNEnd.SetText(end);
}

// Works on the edit's full text, not the cut copy. The leading :: is needed because this method
// hides the free function of the same name.
void SerialNumberFields::IncrementBeginSerialNumber() {
  std::string serialNumber = EDT_SNStart.Text();
  ::IncrementBeginSerialNumber(serialNumber, EDT_SNMask.Text());
  EDT_SNStart.SetText(serialNumber);
}

void SerialNumberFields::ComboBox_SNLengthChange(toolkit::Component&) {
  // Kept because the list is replaced below; the same rule is selected again at the end.
  const int rule = CMB_UpdateSN.ItemIndex();
  // Stored before the mask is set, since RefreshSerialNumberFields, which the mask's change
  // handler runs, takes the length from the record.
  MPParameter.SerialLength = SerialLengthOfListIndex(ComboBox_SNLength.ItemIndex());
  const int32_t length = MPParameter.SerialLength;
  ResetSNRelatedEdit(length);
  // Only the first rule carries the length, such as "8 Bytes"; the others are copied unchanged.
  // The guard also keeps front() off an empty vector.
  if (CMB_UpdateSN.ItemCount() > 0) {
    std::vector<std::string> rules;
    for (int i = 0; i < CMB_UpdateSN.ItemCount(); ++i) rules.push_back(CMB_UpdateSN.Item(i));
    rules.front() = platform::Format("%d Bytes", length);
    CMB_UpdateSN.SetItems(rules);
  }
  std::string mask = EDT_SNMask.Text();
  // Cuts a longer mask and extends a shorter one with counting positions: "AB##" at length 8
  // becomes "AB######".
  mask.resize(static_cast<size_t>(length), '#');
  EDT_SNMask.SetText(mask);
  CMB_UpdateSN.SetItemIndex(rule);
}

void SerialNumberFields::ResetSNRelatedEdit(int32_t length) {
  const std::string caption = platform::Format("%d", length);
  for (toolkit::Label* label : {&Label_BeginSNLen, &Label_EndSNLen, &Label_SNMaskLen}) label->SetCaption(caption);
  for (toolkit::Edit* edit : {&EDT_SNStart, &EDT_SNEnd, &EDT_SNMask}) edit->SetMaxLength(length);
}

void SerialNumberFields::CheckBox_AutoDateMaskClick(toolkit::Component&) {
  MPParameter.EnableAutoDateMask = CheckBox_AutoDateMask.Checked() ? 1 : 0;
  // A ticked box that is itself disabled leaves the group disabled, though the record above still
  // takes the tick.
  const bool enabled = CheckBox_AutoDateMask.Checked() && CheckBox_AutoDateMask.Enabled();
  for (toolkit::Control* control : std::initializer_list<toolkit::Control*>{
           &Edit_MaskStartPos, &Label_MaskStart, &Edit_MaskEndPos, &Label_MaskEnd, &Edit_HexChar, &Label_HexChar}) {
    control->SetEnabled(enabled);
  }
  RefreshSerialNumberFields();
}

void SerialNumberFields::Edit_HexCharChange(toolkit::Component&) {
  // The record has to be updated first, because the refresh reads the hexadecimal letters from
  // MPParameter and not from the edit.
  platform::CopyToField(MPParameter.HexChar, Edit_HexChar.Text());
  RefreshSerialNumberFields();
}

// Runs on leaving the field rather than on each change, so a half-typed end number is not filled
// up while it is being entered.
void SerialNumberFields::EDT_SNEndExit(toolkit::Component&) { RefreshSerialNumberFields(); }

void SerialNumberFields::EDT_SNMaskChange(toolkit::Component&) { RefreshSerialNumberFields(); }

// Compares from the left, and the first differing position decides: begin "AB0100" and end
// "AB0099" differ at the fourth character, "1" against "0", so the end is refused. Equal numbers
// pass.
bool SerialNumberFields::CheckSNOverFlow() {
  const std::string begin = EDT_SNStart.Text();
  const std::string end = EDT_SNEnd.Text();
  // A position past the end of a text counts as 0, below every digit, so an end number that is
  // merely a shortened begin number is refused.
  auto code = [](const std::string& text, size_t i) { return static_cast<int8_t>(i < text.size() ? text[i] : 0); };
  for (size_t i = 0; i < static_cast<size_t>(SerialLengthInUse()); ++i) {
    if (code(end, i) < code(begin, i)) {
      ShowWarningMessage("SN Overflow!\r\nEnd SN < Begin SN, please check SN setting!");
      return false;
    }
    if (code(end, i) > code(begin, i)) return true;
  }
  return true;
}
