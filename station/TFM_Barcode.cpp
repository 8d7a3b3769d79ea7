/*
 * Collects scanned codes in a list and moves them to per-port slots only when Finish accepts the
 * whole list. Each showing rebuilds the rows from PortMask, so GetDeviceList has to be called
 * before it. Enter in the edit passes the text to UpdateStringToListView, which writes the cell
 * and advances currentColumn_ and CurrentRow. After the dialog closes, the caller reads
 * GetBarcodeResult and copies the slots.
 */
#include "station/TFM_Barcode.h"

#include <algorithm>
#include <cstring>

#include "config/SerialNumberMask.h"
#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/MessageFunctions.h"
#include "device/TesterBoards.h"
#include "platform/Format.h"
#include "station/TMainForm.h"
#include "toolkit/KeyCodes.h"

namespace {

// These limits are one less than kSerialSlotSize and kIdSlotSize, because PlaceCode writes a NUL
// just behind the last character. Change each pair together.
constexpr int kSerialLimit = 20;
constexpr int kIdLimit = 32;
constexpr int kListMargin = 28;

struct ColumnText {
  const char* caption;  // of the list's column
  const char* prompt;
  int limit;
};
// Indexed by Column, so the entries must keep the enum's order. The caption is also the key by
// which SubItemOf finds the column in the list, so it must match the list's heading exactly.
constexpr ColumnText kColumns[] = {
    {"Serial Number", "SN:", kSerialLimit},
    {"PPID", "PPID:", kIdLimit},
    {"PSID", "PSID:", kIdLimit},
};
constexpr int kIdColumnWidth = 255;

// A selected port the dialog asks for: on a USB-bridge station only a drive that reports its
// capacity.
bool PortUsable(int port) {
  if (UsbBridgeMode == 0) return true;
  // A port without a controller is left out here too, but only on a USB-bridge station.
  const QV5813RN* controller = PortMap[port].Controller;
  return controller != nullptr && controller->GetCapacity() != 0;
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The code into its slot of `width` characters (blanks around it, a NUL after), from the start,
// or ending at `endAt` when that leaves room for it.
void PlaceCode(char* slot, size_t width, std::string_view code, size_t endAt = 0) {
  std::memset(slot, ' ', width);
  const size_t length = std::min(code.size(), width);
  // Example with width 20 and endAt 8: "ABC" starts at 5 and fills 5 to 7, with blanks on both
  // sides and the NUL at 20. A code of ten characters does not fit before 8 and starts at 0. A
  // code longer than the slot is cut at its width.
  const size_t start = endAt >= length && endAt <= width ? endAt - length : 0;
  std::memcpy(slot + start, code.data(), length);
  slot[width] = '\0';
}

}  // namespace

TFM_Barcode::TFM_Barcode() : Form("TFM_Barcode") {
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  Edit_BarcodeInput.OnKeyUp = [this](toolkit::Component& sender, uint16_t& key, toolkit::ShiftState shift) {
    Edit_BarcodeInputKeyUp(sender, key, shift);
  };
  Edit_BarcodeInput.OnChange = [this](toolkit::Component& sender) { Edit_BarcodeInputChange(sender); };
  Button_InputFinish.OnClick = [this](toolkit::Component& sender) { Button_InputFinishClick(sender); };
  Button_Cancel.OnClick = [this](toolkit::Component& sender) { Button_CancelClick(sender); };
}

void TFM_Barcode::CopyBarcodeSerialNumbers(char (*serialNumbers)[kSerialSlotSize]) const {
  // Copies the whole table at once, so the caller's array needs kUiPortCount slots; the same holds
  // for the two copies below.
  std::memcpy(serialNumbers, SerialNumbers, sizeof SerialNumbers);
}
void TFM_Barcode::CopyBarcodePPIDs(char (*ppids)[kIdSlotSize]) const { std::memcpy(ppids, PPIDs, sizeof PPIDs); }
void TFM_Barcode::CopyBarcodePSIDs(char (*psids)[kIdSlotSize]) const { std::memcpy(psids, PSIDs, sizeof PSIDs); }

void TFM_Barcode::FormShow(toolkit::Component&) {
  // OptionInit only appends rows, so those of the previous showing have to go first.
  ListView_Barcode.ClearItems();
  OptionInit();
}

void TFM_Barcode::OptionInit() {
  CurrentRow = 0;
  // Stays 0 unless Finish succeeds, so closing the dialog by its frame counts as a cancel.
  Result = 0;
  currentColumn_ = kSerialColumn;
  std::memset(SerialNumbers, ' ', sizeof SerialNumbers);
  std::memset(PPIDs, ' ', sizeof PPIDs);
  Edit_BarcodeInput.SetFocus();
  ShowColumnPrompt();
  SetWidth(kNormalWidth);

  std::string firstMode = "Input [Serial Number]";
  if (ColumnEnabled(kPpidColumn)) {
    firstMode += "/[PPID]";
    // The form is reused for every showing, and a column added by an earlier one may still be
    // there; adding it blindly would duplicate it.
    AddColumnOnce(kColumns[kPpidColumn].caption);
  }
  if (ColumnEnabled(kPsidColumn)) {
    firstMode += "/[PSID]";
    AddColumnOnce(kColumns[kPsidColumn].caption);
  }
  if (ColumnEnabled(kPpidColumn) && ColumnEnabled(kPsidColumn)) SetWidth(kAllColumnsWidth);
  // Follows the form's final width: 660 gives a list of 632, and 830 gives 802.
  ListView_Barcode.SetWidth(Width() - kListMargin);

  ComboBox_ChangeOption.ClearItems();
  ComboBox_ChangeOption.AddItem(firstMode);
  // One empty cell for each column but the first, which holds the port's name. It is counted after
  // the columns were added, so that each enabled code has a cell.
  const std::vector<std::string> emptyCells(ListView_Barcode.ColumnCount() - 1);
  for (int port = 0; port < kUiPortCount; ++port) {
    if ((PortMask >> port & 1) == 0 || !PortUsable(port)) continue;
    // Entry and row are added in step: entry 0 is the sequential mode and entry n belongs to row n
    // - 1. With ports 0, 2 and 5 usable, entry 2 is row 1, port 2. Skipping a port in only one of
    // the lists would send codes to the wrong row.
    ComboBox_ChangeOption.AddItem(platform::Format("Update Port %d", ShownPortNumber(port)));
    ListView_Barcode.AddItem(platform::Format("Port %d", ShownPortNumber(port)), emptyCells);
  }
  ComboBox_ChangeOption.SetItemIndex(0);
}

void TFM_Barcode::Edit_BarcodeInputKeyUp(toolkit::Component&, uint16_t& Key, toolkit::ShiftState) {
  if (Key == toolkit::VK_RETURN) UpdateStringToListView(Edit_BarcodeInput.Text());
  ShowInputLength();
}

void TFM_Barcode::Edit_BarcodeInputChange(toolkit::Component&) { ShowInputLength(); }

void TFM_Barcode::UpdateStringToListView(std::string_view code) {
  if (IsBlank(code)) {
    ShowErrorMessage("Please Input Value, It Cannot be Empty!!");
    Edit_BarcodeInput.SelectAll();
    return;
  }
  const int mode = ComboBox_ChangeOption.ItemIndex();
  // An index of -1, when nothing is chosen, also counts as sequential.
  const bool sequential = mode <= 0;
  if (sequential && CurrentRow >= static_cast<uint32_t>(ListView_Barcode.ItemCount())) {
    ShowWarningMessage("Input SN is Over Port Number");
  } else {
    const int row = sequential ? static_cast<int>(CurrentRow) : mode - 1;
    // The cell is overwritten without a check; completeness and duplicates are tested only at
    // Finish.
    ListView_Barcode.SetSubItem(row, SubItemOf(currentColumn_), code);
    // A port's codes are complete after its last enabled column; the sequential entry then goes
    // on with the next row.
    currentColumn_ = NextColumn(currentColumn_);
    if (currentColumn_ == kSerialColumn) ++CurrentRow;
    ShowColumnPrompt();
  }
  // Leaves the old text selected so that the reader's next code replaces it instead of being
  // appended.
  Edit_BarcodeInput.SelectAll();
}

void TFM_Barcode::Button_InputFinishClick(toolkit::Component&) {
  // -1 when the list has no such column; cell() then yields an empty string and the checks for
  // that code are skipped.
  const int ppidItem = SubItemOf(kPpidColumn);
  const int psidItem = SubItemOf(kPsidColumn);
  const int rows = ListView_Barcode.ItemCount();
  auto cell = [this](int row, int item) { return item < 0 ? std::string() : ListView_Barcode.SubItem(row, item); };
  // Every row complete, and no code given to two ports, before any slot changes.
  for (int row = 0; row < rows; ++row) {
    const std::string serial = cell(row, SubItemOf(kSerialColumn));
    const std::string ppid = cell(row, ppidItem);
    const std::string psid = cell(row, psidItem);
    if (serial.empty()) return RefuseFinish("Please Check Whether Inputted SN!!");
    if (ppidItem >= 0 && ppid.empty()) return RefuseFinish("Please Check Whether Inputted PPID!!");
    if (psidItem >= 0 && psid.empty()) return RefuseFinish("Please Check Whether Inputted PSID!!");
    // The edit's length limit already stops a typed PSID at 32 characters, so this leaves exactly
    // 32.
    if (psidItem >= 0 && psid.size() < static_cast<size_t>(kIdLimit)) return RefuseFinish("Please Check PSID Length!!");
    // Comparing with the earlier rows alone covers each pair once: row 2 is checked against rows 0
    // and 1.
    for (int earlier = 0; earlier < row; ++earlier) {
      if (cell(earlier, SubItemOf(kSerialColumn)) == serial) return RefuseFinish("Please Check Duplicated SN!!");
      if (ppidItem >= 0 && cell(earlier, ppidItem) == ppid) return RefuseFinish("Please Check Duplicated PPID!!");
      if (psidItem >= 0 && cell(earlier, psidItem) == psid) return RefuseFinish("Please Check Duplicated PSID!!");
    }
  }
  // 0 makes PlaceCode start the serial number at the left; otherwise it is the position at which
  // the number should end.
  const size_t serialEnd = SystemIniSetting.BarcodeSNRightJustify != 0 ? static_cast<size_t>(SerialLengthInUse()) : 0;
  for (int row = 0; row < rows; ++row) {
    // Turns the row's "Port n" caption back into a port index, since row numbers skip unused
    // ports. A name that gives no valid index is passed over before it can index the slots.
    const int port = PortIndexFromName(ListView_Barcode.ItemCaption(row), GetTesterType(0));
    if (port < 0 || port >= kUiPortCount) continue;
    PlaceCode(SerialNumbers[port], kSerialLimit, cell(row, SubItemOf(kSerialColumn)), serialEnd);
    if (ppidItem >= 0) PlaceCode(PPIDs[port], kIdLimit, cell(row, ppidItem));
    if (psidItem >= 0) {
      PlaceCode(PSIDs[port], kIdLimit, cell(row, psidItem));
      // Entering PSIDs also ticks the main window's PSID box, which needs MainForm to exist.
      MainForm->psidPanel.CB_PsidSet.SetChecked(true);
    }
  }
  Result = 1;
  Close();
}

void TFM_Barcode::Button_CancelClick(toolkit::Component&) {
  Result = 0;
  Close();
}

bool TFM_Barcode::ColumnEnabled(Column column) const {
  switch (column) {
    case kPpidColumn:
      return SystemIniSetting.EnablePPID != 0;
    case kPsidColumn:
      return SystemIniSetting.ShowSupportPSID != 0;
    default:
      // The serial number cannot be switched off, so the sequence has a column to return to.
      return true;
  }
}

int TFM_Barcode::SubItemOf(Column column) const {
  // List column 0 is the item's own caption, so list column 1 is sub-item 0. The search goes by
  // caption because positions shift: in a list of port, serial number and PSID, the PSID is
  // sub-item 1, and with a PPID column before it, sub-item 2.
  for (int listColumn = 1; listColumn < ListView_Barcode.ColumnCount(); ++listColumn) {
    if (ListView_Barcode.ColumnCaption(listColumn) == kColumns[column].caption) return listColumn - 1;
  }
  return -1;
}

TFM_Barcode::Column TFM_Barcode::NextColumn(Column column) const {
  // With only the PSID enabled, the serial number is followed by the PSID, and the PSID by the
  // next serial number.
  for (int next = column + 1; next <= kPsidColumn; ++next) {
    if (ColumnEnabled(static_cast<Column>(next))) return static_cast<Column>(next);
  }
  return kSerialColumn;
}

void TFM_Barcode::AddColumnOnce(const char* caption) {
  for (int column = 0; column < ListView_Barcode.ColumnCount(); ++column) {
    if (ListView_Barcode.ColumnCaption(column) == caption) return;
  }
  ListView_Barcode.AddColumn(caption, kIdColumnWidth);
}

void TFM_Barcode::ShowColumnPrompt() {
  Label_SN.SetCaption(kColumns[currentColumn_].prompt);
  // Set anew at each change of column, as serial numbers allow 20 characters and the IDs 32.
  Edit_BarcodeInput.SetMaxLength(kColumns[currentColumn_].limit);
}

void TFM_Barcode::ShowInputLength() {
  LB_BarcodeInputLen.SetCaption(platform::Format("%d", static_cast<int>(Edit_BarcodeInput.Text().size())));
}

// The callers return straight after this, so the dialog stays open with its list intact and Result
// still 0.
void TFM_Barcode::RefuseFinish(const char* message) {
  Edit_BarcodeInput.SetFocus();
  ShowErrorMessage(message);
  Edit_BarcodeInput.SelectAll();
}
