/*
 * Saves one page of the chosen drive to a file the user picks. The click handlers keep the page
 * boxes and the file kinds exclusive, and Button_SaveFileClick turns the ticks into a page kind,
 * asks for a path and then branches. A text save has the page object read and show the page, which
 * changes the display, and writes the rows the list then holds; a binary save reads the drive
 * itself through the shared read functions and leaves the display alone. The page is read only
 * after the dialog is accepted, so cancelling it costs no page read.
 */
#include "devinfo/IDTableSave.h"

#include <array>
#include <vector>

#include "device/CommonServices.h"
#include "device/FileHelpers.h"
#include "device/MessageFunctions.h"
#include "device/MsgBox.h"

namespace {

constexpr uint32_t kSerialChars = 20;

// A page kind that a save writes, and what its preset file name adds to the serial number; in
// the order of the page boxes.
struct SavedPage {
  int32_t page;
  const char* fileNameEnd;
};

// Button_SaveFileClick uses one index for its boxes and for this table, so the first four entries
// must keep the order of those boxes. The C6h entry must stay last, since back() serves as the
// default.
constexpr std::array<SavedPage, 5> kSavedPages{{
    {kShownIdentifyController, "_IdentifyControl"},
    {kShownIdentifyNamespace, "_IdentifyNameSpace"},
    {kShownSmart, "_Smart"},
    {kShownEraseCount, "_EraseCount"},
    {kShownVendorLogC6, "_C6Page"},
}};

void ShowCommandError(const char* text) { ShowTitledMessage("Command Error", kMsgBoxErrorPicture, text); }

// Reads one page into a zeroed buffer; false after the binary save's message for it.
template <size_t N>
bool ReadBytes(QV5813RN& drive, std::vector<uint8_t>& bytes, bool (*read)(QV5813RN&, std::span<uint8_t, N>),
               const char* failure) {
  // The vector must have exactly N bytes before the fixed-size span is laid over it; a smaller one
  // would make the span undefined.
  bytes.assign(N, 0);
  if (read(drive, std::span<uint8_t, N>(bytes.data(), N))) return true;
  ShowCommandError(failure);
  return false;
}

// The erase-count table as the display reads it, after the display's ISP-mode check.
bool ReadEraseCountBytes(QV5813RN& drive, std::vector<uint8_t>& bytes) {
  if (const auto failure = CheckIspMode(drive)) {
    // This failure brings its own title, since a wrong firmware mode is not a command error.
    ShowTitledMessage(failure->title, kMsgBoxErrorPicture, failure->text);
    return false;
  }
  // The whole table is saved, 8192 bytes, without regard to how many blocks the drive has; the
  // display limits its rows by that number.
  bytes.assign(kEraseCountTableBytes, 0);
  if (drive.ReadGlobalEraseCount(bytes.data(), kEraseCountTableBytes) != 0) {
    ShowCommandError("Read Erase Count command fail!");
    return false;
  }
  return true;
}

bool ReadPageBytes(QV5813RN& drive, int32_t page, std::vector<uint8_t>& bytes) {
  switch (page) {
    case kShownIdentifyController:
      return ReadBytes(drive, bytes, ReadIdentifyControllerPage, "Read Identify Controller command fail!");
    case kShownIdentifyNamespace:
      return ReadBytes(drive, bytes, ReadIdentifyNamespacePage, "Read Identify Namespace command fail!");
    case kShownSmart:
      return ReadBytes(drive, bytes, ReadSmartPage, "Read Smart command fail!");
    case kShownEraseCount:
      return ReadEraseCountBytes(drive, bytes);
    // The kinds passed in come from kSavedPages, so the one left for the default is the C6h page.
    // A kind added to that table needs its own case here, or the C6h data would be saved under its
    // name.
    default:
      return ReadBytes(drive, bytes, ReadVendorLogC6Page, "Read Page C6 command fail!");
  }
}

void ShowWriteFailure(const std::string& path) { ShowErrorMessage(CannotWriteMessage({path})); }

}  // namespace

IDTableSave::IDTableSave(toolkit::Form& window, IDTablePage& page) : window_(window), page_(page) {
  CheckBox_IdentifyController.OnClick = [this](toolkit::Component& s) { CheckBox_IdentifyControllerClick(s); };
  CheckBox_IdentifyNamespace.OnClick = [this](toolkit::Component& s) { CheckBox_IdentifyNamespaceClick(s); };
  CheckBox_GetSamrt.OnClick = [this](toolkit::Component& s) { CheckBox_GetSamrtClick(s); };
  CheckBox_GetEraseCnt.OnClick = [this](toolkit::Component& s) { CheckBox_GetEraseCntClick(s); };
  CheckBox_GetC6Page.OnClick = [this](toolkit::Component& s) { CheckBox_GetC6PageClick(s); };
  RadioButton_BinFile.OnClick = [this](toolkit::Component& s) { RadioButton_BinFileClick(s); };
  RadioButton_TextFile.OnClick = [this](toolkit::Component& s) { RadioButton_TextFileClick(s); };
  Button_SaveFile.OnClick = [this](toolkit::Component& s) { Button_SaveFileClick(s); };
}

void IDTableSave::UntickOtherPages(toolkit::CheckBox& ticked) {
  // Leaving at once for an unticked box allows a state with no box ticked. It also ends the matter
  // if clearing a box below runs that box's own click handler.
  if (!ticked.Checked()) return;
  for (toolkit::CheckBox* box : {&CheckBox_IdentifyController, &CheckBox_IdentifyNamespace, &CheckBox_GetSamrt,
                                 &CheckBox_GetEraseCnt, &CheckBox_GetC6Page}) {
    if (box != &ticked) box->SetChecked(false);
  }
}

void IDTableSave::CheckBox_IdentifyControllerClick(toolkit::Component&) {
  UntickOtherPages(CheckBox_IdentifyController);
}
void IDTableSave::CheckBox_IdentifyNamespaceClick(toolkit::Component&) { UntickOtherPages(CheckBox_IdentifyNamespace); }
void IDTableSave::CheckBox_GetSamrtClick(toolkit::Component&) { UntickOtherPages(CheckBox_GetSamrt); }
void IDTableSave::CheckBox_GetEraseCntClick(toolkit::Component&) { UntickOtherPages(CheckBox_GetEraseCnt); }
void IDTableSave::CheckBox_GetC6PageClick(toolkit::Component&) { UntickOtherPages(CheckBox_GetC6Page); }

void IDTableSave::RadioButton_BinFileClick(toolkit::Component&) {
  // Only the button that became checked clears the other, so the two handlers cannot undo each
  // other.
  if (RadioButton_BinFile.Checked()) RadioButton_TextFile.SetChecked(false);
}

void IDTableSave::RadioButton_TextFileClick(toolkit::Component&) {
  if (RadioButton_TextFile.Checked()) RadioButton_BinFile.SetChecked(false);
}

void IDTableSave::Button_SaveFileClick(toolkit::Component&) {
  if (page_.ComboBox_DiskIndex.ItemCount() == 0) return;
  QV5813RN* drive = page_.ChosenDrive();
  if (drive == nullptr) return;
  // The extra zeroed byte ends the string even when all 20 characters are filled.
  char serial[kSerialChars + 1] = {};
  drive->GetSerialNumber(serial, kSerialChars);
  // The file kind is taken once, before the dialog, so the default extension and the branch below
  // agree.
  const bool text = RadioButton_TextFile.Checked();
  SaveDialog_IDTable.SetDefaultExt(text ? "txt" : "bin");

  const toolkit::CheckBox* boxes[] = {&CheckBox_IdentifyController, &CheckBox_IdentifyNamespace, &CheckBox_GetSamrt,
                                      &CheckBox_GetEraseCnt};
  // The C6h box itself is not tested: its entry is the starting value and stays when none of the
  // four boxes is ticked.
  SavedPage saved = kSavedPages.back();
  for (size_t i = 0; i < std::size(boxes); ++i) {
    if (boxes[i]->Checked()) {
      saved = kSavedPages[i];
      break;
    }
  }
  // With a serial number that gives the name S1, a SMART save is preset as S1_Smart.
  SaveDialog_IDTable.SetFileName(SerialFileName(serial) + saved.fileNameEnd);
  if (!SaveDialog_IDTable.Execute()) return;
  const std::string path = SaveDialog_IDTable.FileName();

  if (text) {
    // ReadPage has already told the user about a failure, so the save ends here without a second
    // message and before the file is touched.
    if (!page_.ReadPage(saved.page)) return;
    if (!SaveListViewString(path)) {
      ShowWriteFailure(path);
      return;
    }
  } else {
    if (!SaveBinaryPage(*drive, saved.page, path)) return;
  }
  ShowTitledMessage("Success", kMsgBoxNoPicture, "Save File Success");
}

bool IDTableSave::SaveBinaryPage(QV5813RN& drive, int32_t page, const std::string& path) {
  std::vector<uint8_t> bytes;
  // The page is read completely before the file is opened for writing, so a failed read leaves an
  // existing file of that name as it was.
  if (!ReadPageBytes(drive, page, bytes)) return false;
  if (!WriteBinaryFile(path, bytes)) {
    ShowWriteFailure(path);
    return false;
  }
  return true;
}

bool IDTableSave::SaveListViewString(const std::string& path) {
  const toolkit::ListView& list = page_.ListView_IDTable;
  std::string lines;
  for (int row = 0; row < list.ItemCount(); ++row) {
    std::string caption = list.ItemCaption(row);
    // Resizing pads or cuts to 79 characters: "Block 7" has 7 and gets 72 blanks, so each
    // description starts in the same column.
    caption.resize(kSavedCaptionColumns, ' ');
    // A row without a subitem is written as its padded caption alone.
    lines += caption + (list.SubItemCount(row) > 0 ? list.SubItem(row, 0) : "") + "\r\n";
  }
  // The text is handed over as bytes with its CR LF already in place, so both file kinds share one
  // writer.
  return WriteBinaryFile(path, std::span(reinterpret_cast<const uint8_t*>(lines.data()), lines.size()));
}
