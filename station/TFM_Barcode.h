#pragma once
// The barcode entry dialog: before a run the operator scans each selected port's serial number,
// and where the options ask for them its PPID ([OPTION] EnablePPID) and PSID ([OPTION]
// ShowSupportPSID), with a reader that types into the edit and ends each code with Enter. The
// codes fill a list of the selected ports, one after the other ("Input [...]") or for one chosen
// port ("Update Port <n>"); Finish checks that every row is complete and that no code was given
// to two ports, and keeps the codes per UI port for the main window.

#include <cstdint>
#include <string>
#include <string_view>

#include "device/PortMap.h"
#include "toolkit/Buttons.h"
#include "toolkit/Form.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

class TFM_Barcode : public toolkit::Form {
 public:
  static constexpr size_t kSerialSlotSize = 21;  // 20 characters and a NUL
  static constexpr size_t kIdSlotSize = 33;      // 32 characters and a NUL
  static constexpr int kNormalWidth = 660;
  static constexpr int kAllColumnsWidth = 830;

  // The codes of a row's columns, in the order the sequential entry visits them.
  enum Column { kSerialColumn = 0, kPpidColumn = 1, kPsidColumn = 2 };

  TFM_Barcode();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  COMPONENT(Label, Label_SN);
  COMPONENT(Edit, Edit_BarcodeInput);
  COMPONENT(Label, LB_BarcodeInputLen);
  COMPONENT(ComboBox, ComboBox_ChangeOption);
  COMPONENT(ListView, ListView_Barcode);
  COMPONENT(Button, Button_InputFinish);
  COMPONENT(Button, Button_Cancel);
#undef COMPONENT

  // The ports to ask for (SelectedPortMask), given before the dialog is shown.
  void GetDeviceList(uint32_t portMask) { PortMask = portMask; }
  // 1 after Finish, 0 otherwise.
  uint32_t GetBarcodeResult() const { return Result; }
  // Each UI port's slot, NUL included.
  void CopyBarcodeSerialNumbers(char (*serialNumbers)[kSerialSlotSize]) const;
  void CopyBarcodePPIDs(char (*ppids)[kIdSlotSize]) const;
  void CopyBarcodePSIDs(char (*psids)[kIdSlotSize]) const;

  void FormShow(toolkit::Component& Sender);
  // A fresh list of the usable selected ports, the entry modes and the columns the options ask for.
  void OptionInit();
  void Edit_BarcodeInputKeyUp(toolkit::Component& Sender, uint16_t& Key, toolkit::ShiftState Shift);
  void Edit_BarcodeInputChange(toolkit::Component& Sender);
  // One scanned code into the list, by the entry mode.
  void UpdateStringToListView(std::string_view code);
  void Button_InputFinishClick(toolkit::Component& Sender);
  void Button_CancelClick(toolkit::Component& Sender);

  uint32_t PortMask = 0;
  uint32_t CurrentRow = 0;
  uint32_t Result = 0;
  char SerialNumbers[kUiPortCount][kSerialSlotSize] = {};
  char PPIDs[kUiPortCount][kIdSlotSize] = {};
  char PSIDs[kUiPortCount][kIdSlotSize] = {};

 private:
  bool ColumnEnabled(Column column) const;
  // The list's sub-item that holds a column's code; -1 when the list lacks the column.
  int SubItemOf(Column column) const;
  // The enabled column after this one, or the serial number's after the last.
  Column NextColumn(Column column) const;
  void AddColumnOnce(const char* caption);
  // The prompt and the length limit of the column the next code goes to.
  void ShowColumnPrompt();
  void ShowInputLength();
  // A message about a row's codes; the focus returns to the edit, whose text the next scan
  // replaces.
  void RefuseFinish(const char* message);

  Column currentColumn_ = kSerialColumn;
};

inline TFM_Barcode* FM_Barcode = nullptr;
