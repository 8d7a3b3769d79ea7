/*
 * Fills the page from a result block and writes what the page shows to a text report. The block
 * comes straight from the drive in direct mode and from the stored results of a run in run mode;
 * both ways check the signature and the finished state before ShowBlock fills the controls. The
 * report is built from the controls and not from the block, so a port has to be shown before it is
 * saved. Sorting works on a copy of the stored block and is possible only while Edit1 holds a
 * positive record count.
 */
#include "devinfo/RDTPage.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "device/FileHelpers.h"
#include "device/MessageFunctions.h"
#include "device/MsgBox.h"
#include "device/PortMap.h"
#include "device/TesterBoards.h"
#include "device/TextHelpers.h"
#include "devinfo/PortSerialLabel.h"
#include "devinfo/RdtBadBlockSort.h"
#include "devinfo/RdtDriveRead.h"
#include "devinfo/RdtReadError.h"
#include "devinfo/RdtResultText.h"
#include "engine/RunState.h"
#include "platform/Format.h"
#include "toolkit/KeyCodes.h"

namespace {

constexpr uint16_t kDownArrowKey = 40;
constexpr size_t kSettingCaptionWidth = 23;
constexpr const char* kRdtFolder = "RDT File/";

// Asked afresh at each use, because the one-button handler switches the setting on while the page
// is in use.
bool RunMode() { return SystemIniSetting.ReadRDTThenPowerOff != 0; }

// The range test comes first, so that the -1 of SelectedPort never indexes PortMap.
bool PortHoldsController(int port) { return port >= 0 && port < kUiPortCount && PortMap[port].Controller != nullptr; }

}  // namespace

// The handlers capture this, so the page must stay at its address as long as its components can
// raise events. The bad-count edits are looked up here as well, because ClearRDTResultPage
// dereferences those pointers.
RDTPage::RDTPage(toolkit::Form& window) : window_(window) {
  Button_ShowRDTResult.OnClick = [this](toolkit::Component& s) { Button_ShowRDTResultClick(s); };
  ComboBox_RDTDiskIndex.OnChange = [this](toolkit::Component& s) { ComboBox_RDTDiskIndexChange(s); };
  ComboBox_RDTDiskIndex.OnKeyDown = [this](toolkit::Component& s, uint16_t& key, toolkit::ShiftState shift) {
    ComboBox_RDTDiskIndexKeyDown(s, key, shift);
  };
  Button_SaveRDTResult.OnClick = [this](toolkit::Component& s) { Button_SaveRDTResultClick(s); };
  Button_OneButtonRDTResult.OnClick = [this](toolkit::Component& s) { Button_OneButtonRDTResultClick(s); };
  CMB_RdtSortType.OnChange = [this](toolkit::Component& s) { CMB_RdtSortTypeChange(s); };
  CB_MagTableFile.OnClick = [this](toolkit::Component& s) { CB_MagTableFileClick(s); };
  BTN_LoadMagTable.OnClick = [this](toolkit::Component& s) { BTN_LoadMagTableClick(s); };
  MapRDTBadCountEdits();
}

// The clear comes before the lookup and relies on the pointers that the constructor has already
// set.
void RDTPage::InitRDTResultPage() {
  ClearRDTResultPage();
  FillRDTDiskIndexList();
  MapRDTBadCountEdits();
}

void RDTPage::FillRDTDiskIndexList() {
  ComboBox_RDTDiskIndex.ClearItems();
  // Port index 2 is listed as "Port 3" on the twelve-slot fixture and as "Port 2" elsewhere.
  // SelectedPort hands the same tester type to PortIndexFromName to get from the name back to the
  // index.
  const int firstNumber = GetTesterType(0) == kTesterTypeTwelvePort ? 1 : 0;
  for (int port = 0; port < kUiPortCount; ++port) {
    if (PortHoldsController(port)) ComboBox_RDTDiskIndex.AddItem(platform::Format("Port %d", port + firstNumber));
  }
  ComboBox_RDTDiskIndex.SetItemIndex(0);
}

void RDTPage::MapRDTBadCountEdits() {
  for (int channel = 0; channel < kRdtChannels; ++channel) {
    for (int ce = 0; ce < kRdtChipEnables; ++ce) {
      // Entry [2][1] points to Edit_RDTCH2CE1BadCount; the indices and the component names have to
      // stay in step.
      RdtBadCountEdits[channel][ce] =
          &window_.Find<toolkit::Edit>(platform::Format("Edit_RDTCH%dCE%dBadCount", channel, ce));
    }
  }
}

void RDTPage::ClearRDTResultPage() {
  // The colour is reset too, so that the red of an earlier failure does not stay on the emptied
  // line.
  Edit_RDTResult.SetFontColor(toolkit::colors::Green);
  Edit_RDTResult.Clear();
  for (toolkit::Edit* value : {&Edit_RDTErrorCode, &Edit_RDTRunTime, &Edit_RDTTotalFailCount, &Edit_RDTEraseFailCount,
                               &Edit_RDTProgramFailCount, &Edit_RDTReadFailCount, &Edit_RDTMaxTemperature,
                               &Edit_RDTFWVer}) {
    value->Clear();
  }
  Edit1.Clear();
  ListView_RDTSetting.ClearItems();
  MM_RdtBadInfo.Clear();
  for (auto& channel : RdtBadCountEdits) {
    for (toolkit::Edit* count : channel) count->Clear();
  }
}

// The port is taken from the entry's text and not from its position, since ports without a
// controller are left out of the list and the two can differ. A number outside the UI ports gives
// -1.
int RDTPage::SelectedPort() const {
  if (ComboBox_RDTDiskIndex.ItemIndex() < 0) return -1;
  const int port = PortIndexFromName(ComboBox_RDTDiskIndex.Text(), GetTesterType(0));
  return port >= 0 && port < kUiPortCount ? port : -1;
}

void RDTPage::ShowResultLine(const std::string& text, bool passed) {
  Edit_RDTResult.SetFontColor(passed ? toolkit::colors::Green : toolkit::colors::Red);
  Edit_RDTResult.SetText(text);
}

void RDTPage::ShowBlock(const RdtResultBlock& block) {
  ShowRDTSettingList(block);
  ShowRDTPassFail(block);
  ShowRDTEccAndBadBlocks(block);
}

// Each check that fails ends with its own message on an otherwise empty page. A failed drive read
// has already shown its text, so that case just returns.
void RDTPage::ShowRDTResultOfSelectedDisk() {
  ClearRDTResultPage();
  if (ComboBox_RDTDiskIndex.ItemCount() == 0) return;
  const int port = SelectedPort();
  if (!PortHoldsController(port)) {
    TFM_MsgBox box;
    box.ShowMsgBox(nullptr, "Disk Null Error", kMsgBoxErrorPicture, "Disk is null, maybe disconnect, please rescan again");
    return;
  }
  // The page's sort works on the block that the read left in the port's stored result: only
  // a finished one is left there.
  RdtResultBlock* stored = EnsureRdtResultMemory() ? StoredRdtResult(port) : nullptr;
  // Emptied before the read, so that after a failed or unfinished one the sort cannot pick up the
  // port's previous result. Without result memory the pointer is null: the block is still shown
  // but cannot be sorted.
  if (stored) std::memset(stored, 0, sizeof *stored);
  // On the heap because of its size: 4096 records of at least 16 bytes are 64 KiB or more.
  auto block = std::make_unique<RdtResultBlock>();
  const RdtDriveReadPage page{window_, Edit_RDTResult, Edit_RDTFWVer, RunFiles ? RunFiles() : RunFileInputs{}};
  if (!ReadRDTResultFromDrive(page, port, PortMap[port].DeviceId, *block)) return;
  if (!HasRDTSignature(*block)) return ShowResultLine("RDT Result no exist(No RDT Signature)", false);
  if (!IsRDTFinished(*block)) return ShowResultLine("RDT is not Finish", false);
  if (stored) *stored = *block;
  ShowBlock(*block);
}

// The read status is judged before the block, as the block means something only after a successful
// read. A failed report check carries a library error code, which is turned into text; other
// failures bring their text with them.
void RDTPage::ShowRDTResultOfPort(const RdtResultBlock& block, const RdtReadStatusRecord& status) {
  ClearRDTResultPage();
  if (status.ReadResult == kRdtReportCheckFailed) return ShowRDTReadError(Edit_RDTResult, status.LibraryErrorCode);
  if (status.ReadResult != kRdtReadSucceeded) {
    // The length is bounded by the field's size, so a text that fills the whole field needs no
    // terminating zero.
    return ShowResultLine(std::string(status.FailureText, strnlen(status.FailureText, sizeof status.FailureText)),
                          false);
  }
  if (!HasRDTSignature(block)) return ShowResultLine("RDT Result no exist(No RDT Signature)", false);
  if (!IsRDTFinished(block)) return ShowResultLine("RDT is not Finish", false);
  // ShowBlock does not set this edit; the version comes from the status record.
  Edit_RDTFWVer.SetText(std::string(status.FirmwareVersion, strnlen(status.FirmwareVersion, sizeof status.FirmwareVersion)));
  ShowBlock(block);
}

void RDTPage::ShowStoredRDTResultOfPort(int port) {
  const RdtResultBlock* stored = StoredRdtResult(port);
  if (!stored) return ClearRDTResultPage();
  ShowRDTResultOfPort(*stored, PortRdtReadStatus[port]);
}

void RDTPage::ShowRDTSettingList(const RdtResultBlock& block) {
  for (const auto& [caption, value] : RdtSettingRows(block)) ListView_RDTSetting.AddItem(caption, {value});
}

void RDTPage::ShowRDTPassFail(const RdtResultBlock& block) {
  Edit_RDTErrorCode.SetText(RdtErrorCodeText(block));
  ShowResultLine(RdtPassFailText(block), IsRDTResultPass(block));
  Edit_RDTTotalFailCount.SetText(platform::Format("%d", block.TotalFailCount));
  Edit_RDTProgramFailCount.SetText(platform::Format("%d", block.ProgramFailCount));
  Edit_RDTEraseFailCount.SetText(platform::Format("%d", block.EraseFailCount));
  Edit_RDTReadFailCount.SetText(platform::Format("%d", block.ReadFailCount));
  Edit_RDTRunTime.SetText(RdtRunTimeText(block));
  Edit_RDTMaxTemperature.SetText(RdtMaxTemperatureText(block));
}

// Also called on its own after a sort, when the page has not been cleared. It therefore empties
// the memo itself, or the sorted lines would follow the old ones.
void RDTPage::ShowRDTEccAndBadBlocks(const RdtResultBlock& block) {
  MM_RdtBadInfo.Clear();
  const RdtBadBlockText text = RdtEccAndBadBlockText(block);
  for (const std::string& line : text.EccLines) MM_RdtBadInfo.AddLine(line);
  // This is the count that CMB_RdtSortTypeChange reads back as the number of records to sort.
  Edit1.SetText(platform::Format("%d", block.TotalFailCount));
  for (const std::string& group : text.RecordGroups) MM_RdtBadInfo.AddLine(group);
  for (int channel = 0; channel < kRdtChannels; ++channel) {
    for (int ce = 0; ce < kRdtChipEnables; ++ce) {
      // Padded to three characters for the report, where the text is copied as it stands: 7
      // becomes two blanks and a 7, which keeps the columns under their CH headings.
      RdtBadCountEdits[channel][ce]->SetText(platform::Format("%3d", text.BadCounts[channel][ce]));
    }
  }
}

// Reads the text back from the controls, so it saves whatever the page shows at the moment under
// the serial of the selected port. Only a failed file write adds to the unwritten list; a missing
// port or serial just returns false.
bool RDTPage::SaveRDTResultToTxt(bool afterSort, std::vector<std::string>* unwritten) {
  const int port = SelectedPort();
  if (port < 0) return false;
  // A label without a serial gives no name for the report.
  const std::string serial = SerialFileName(GetPortSerialFromLabel(window_, port));
  if (serial.empty()) return false;
  std::string text = "RDT Result ==> " + Edit_RDTResult.Text() + "\r\n\r\n";
  const std::pair<const char*, const toolkit::Edit*> values[] = {
      {"RDT Error Code = ", &Edit_RDTErrorCode},
      {"Total Run Time(H:M:S) = ", &Edit_RDTRunTime},
      {"Total Fail Counts = ", &Edit_RDTTotalFailCount},
      {"Erase Fail Counts = ", &Edit_RDTEraseFailCount},
      {"Program Fail Counts = ", &Edit_RDTProgramFailCount},
      {"Read Fail Counts = ", &Edit_RDTReadFailCount},
      {"Highest Recoreded Temperature = ", &Edit_RDTMaxTemperature},
      {"RDT Firmware Version = ", &Edit_RDTFWVer},
  };
  for (const auto& [caption, edit] : values) text += caption + edit->Text() + "\r\n";
  text += "\r\n========   RDT Setting   ========\r\n";
  for (int row = 0; row < ListView_RDTSetting.ItemCount(); ++row) {
    // The width argument of the format has to be an int, hence the cast. A caption of 4 characters
    // gets 19 blanks before the colon; one longer than 23 is not cut but moves the colon to the
    // right.
    text += platform::Format("%-*s:", int(kSettingCaptionWidth), ListView_RDTSetting.ItemCaption(row).c_str()) +
            ListView_RDTSetting.SubItem(row, 0) + "\r\n";
  }
  text += "=================================\r\n\r\n<<<   Bad Block Count Distribution   >>>\r\n"
          "-------------------------------\r\n        CH0   CH1   CH2   CH3\r\n";
  // The four channels are written out here and in the heading above, so a change of kRdtChannels
  // needs both lines adapted.
  for (int ce = 0; ce < kRdtChipEnables; ++ce) {
    text += platform::Format("CE%d     %s   %s   %s   %s\r\n", ce, RdtBadCountEdits[0][ce]->Text().c_str(),
                             RdtBadCountEdits[1][ce]->Text().c_str(), RdtBadCountEdits[2][ce]->Text().c_str(),
                             RdtBadCountEdits[3][ce]->Text().c_str());
  }
  for (int line = 0; line < MM_RdtBadInfo.LineCount(); ++line) text += MM_RdtBadInfo.Line(line) + "\r\n";
  // The sorted report has a name of its own, so it does not replace the unsorted one.
  const std::string path = GetExeFolder() + kRdtFolder + serial + (afterSort ? "_RDT_AfterSort.txt" : "_RDT.txt");
  if (WriteBinaryFile(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) return true;
  if (unwritten) unwritten->push_back(path);
  return false;
}

bool RDTPage::SaveUIResultOfRDTResultToTxt(std::vector<std::string>* unwritten) {
  bool written = false;
  for (int entry = ComboBox_RDTDiskIndex.ItemCount() - 1; entry >= 0; --entry) {
    ComboBox_RDTDiskIndex.SetItemIndex(entry);
    // Shows the entry's result first, because the save takes its text from the controls.
    ComboBox_RDTDiskIndexChange(ComboBox_RDTDiskIndex);
    // The operator evaluates its right side even when written is already true, so each entry is
    // saved.
    written |= SaveRDTResultToTxt(false, unwritten);
  }
  return written;
}

// In run mode this only starts a run and returns; the results are shown later from the stored
// blocks. In direct mode the read is done before the handler returns.
void RDTPage::Button_ShowRDTResultClick(toolkit::Component&) {
  Button_ShowRDTResult.SetEnabled(false);
  Button_SaveRDTResult.SetEnabled(false);
  // The result about to be shown is in its stored order, so the sort list goes back to match it.
  CMB_RdtSortType.SetItemIndex(kRdtNoSorting);
  if (RunMode()) {
    if (ComboBox_RDTDiskIndex.ItemCount() == 0) {
      Button_ShowRDTResult.SetEnabled(true);
      return;
    }
    ClearRDTResultPage();
    // Blocks and read statuses of the last run are wiped together, so that a port the new run does
    // not reach cannot show an old result.
    if (EnsureRdtResultMemory()) std::memset(RdtResultMemory, 0, kRdtResultMemorySize);
    std::memset(PortRdtReadStatus, 0, sizeof PortRdtReadStatus);
    if (PrepareReadRunPower) PrepareReadRunPower();
    Button_PowerOffRDTPage.SetEnabled(false);
    // Set before the start, since the run takes its read-RDT mode from this flag.
    MPParameter.ReadRdtResultRun = 1;
    // Run completion enables the buttons again; a start that returns early clears the mode.
    if (StartRun) StartRun();
    return;
  }
  Button_ShowRDTResult.SetCaption("Wait");
  if (ReloadFlashPart) ReloadFlashPart();
  // The base panel stays disabled during the read. ShowRDTResultOfSelectedDisk reports its
  // failures on screen and returns normally, so the lines that enable everything again are reached
  // then too.
  if (DisableFormBase) DisableFormBase();
  ShowRDTResultOfSelectedDisk();
  Button_ShowRDTResult.SetEnabled(true);
  Button_SaveRDTResult.SetEnabled(true);
  Button_ShowRDTResult.SetCaption("Show Result");
  if (EnableFormBase) EnableFormBase();
}

// Choosing another port is cheap in run mode, which just shows a stored block, but in direct mode
// it reads the drive again.
void RDTPage::ComboBox_RDTDiskIndexChange(toolkit::Component& Sender) {
  if (RunMode()) return ShowStoredRDTResultOfPort(SelectedPort());
  Button_ShowRDTResultClick(Sender);
}

// Key is not changed here, so the key stays unconsumed by this handler.
void RDTPage::ComboBox_RDTDiskIndexKeyDown(toolkit::Component& Sender, uint16_t& Key, toolkit::ShiftState) {
  if (Key == toolkit::VK_RETURN) {
    if (SystemIniSetting.ShowOneButtonShowRDTResult != 0 || SystemIniSetting.WendmarkMPMode != 0) {
      Button_OneButtonRDTResultClick(Sender);
    } else {
      Button_ShowRDTResultClick(Sender);
    }
  } else if (Key == kDownArrowKey) {
    ComboBox_RDTDiskIndexChange(Sender);
  }
}

void RDTPage::Button_SaveRDTResultClick(toolkit::Component&) {
  // The saves are told only when a report was written, and a report that could not be.
  std::vector<std::string> unwritten;
  // Holds the list by reference. The save is an argument of the call and is finished before the
  // body runs, so the list is complete when it is tested.
  const auto tell = [&unwritten](bool written, const std::string& saved) {
    if (!unwritten.empty()) ShowErrorMessage(CannotWriteMessage(unwritten));
    if (written) ShowInformationMessage(saved);
  };
  // Run mode saves all listed ports whatever the check box says.
  if (RunMode()) return tell(SaveUIResultOfRDTResultToTxt(&unwritten), "Save All Port RDT Result File");
  if (CheckBox_RDTResultSaveAll.Checked()) {
    bool written = false;
    for (int entry = ComboBox_RDTDiskIndex.ItemCount() - 1; entry >= 0; --entry) {
      ComboBox_RDTDiskIndex.SetItemIndex(entry);
      // Called directly and not through the show button's handler, so the buttons and the sort
      // list are left alone during the loop.
      ShowRDTResultOfSelectedDisk();
      written |= SaveRDTResultToTxt(false, &unwritten);
    }
    return tell(written, "Save All Port RDT Result File");
  }
  tell(SaveRDTResultToTxt(false, &unwritten),
       platform::Format("Save Port%d RDT Result File", ComboBox_RDTDiskIndex.ItemIndex()));
}

void RDTPage::Button_OneButtonRDTResultClick(toolkit::Component& Sender) {
  Button_OneButtonRDTResult.SetEnabled(false);
  GroupBox_PCIeTesterPowerRDTPage.Hide();
  OneButtonRdtRun = 1;
  // With PL_Device disabled, the stop sequence for a run that was left stopped comes first. The
  // port list is then rebuilt, because the start below gives up on an empty one.
  if (!PL_Device.Enabled()) {
    if (StopLeftRun) StopLeftRun();
    InitRDTResultPage();
  }
  // Has to be set before the click handler is called, which then takes its run-mode branch.
  // Nothing in this handler sets it back, so later port changes show stored results.
  SystemIniSetting.ReadRDTThenPowerOff = 1;
  Button_ShowRDTResultClick(Sender);
}

void RDTPage::CMB_RdtSortTypeChange(toolkit::Component& Sender) {
  const int item = CMB_RdtSortType.ItemIndex();
  if (item == kRdtNoSorting) return Button_ShowRDTResultClick(Sender);
  // The count is the one left by the last shown block; on a cleared page there is none and the
  // handler stops here.
  const int64_t records = ParseLeadingInteger(Edit1.Text());
  const RdtResultBlock* stored = StoredRdtResult(SelectedPort());
  if (records <= 0 || !stored) return;
  Label_RDTListViewSorting.Show();
  if (DisableFormBase) DisableFormBase();
  // A copy is sorted, so the stored order is kept and the next sort starts from it again, not from
  // the result of this one.
  auto sorted = std::make_unique<RdtResultBlock>(*stored);
  // List entry 0 is "No Sorting", so entry 5 gives key 4, the block number. The limit is applied
  // in 64 bits before the cast: 5000 becomes 4096, and a huge number cannot wrap to a small one.
  SortRDTBadBlocks(*sorted, static_cast<uint32_t>(std::min<int64_t>(records, kMaxRdtBadBlockRecords)), item - 1);
  ShowRDTEccAndBadBlocks(*sorted);
  // Must follow the display of the sorted records, since the report is read from the memo.
  SaveRDTResultToTxt(true);
  Label_RDTListViewSorting.Hide();
  if (EnableFormBase) EnableFormBase();
}

void RDTPage::CB_MagTableFileClick(toolkit::Component&) {
  EDT_MagTableFile.SetEnabled(CB_MagTableFile.Checked());
  BTN_LoadMagTable.SetEnabled(CB_MagTableFile.Checked());
}

void RDTPage::BTN_LoadMagTableClick(toolkit::Component&) {
  OpenDialogMagTable.SetInitialDir(GetExeFolder() + kRdtFolder);
  OpenDialogMagTable.SetFilter("*.bin|*.bin");
  if (!OpenDialogMagTable.Execute()) return;
  const std::string& chosen = OpenDialogMagTable.FileName();
  // Keeps the part after the last slash. Without a slash the search returns npos, and npos + 1 is
  // 0, so the whole text is kept.
  EDT_MagTableFile.SetText(chosen.substr(chosen.find_last_of('/') + 1));
}
