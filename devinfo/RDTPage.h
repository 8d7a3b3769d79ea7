#pragma once
// The RDT page of the main window (TS_RDT): shows one port's RDT result (pass or fail with its
// reasons, counts, run time, temperature, firmware version, the settings the drive used, the
// highest ECC per die and the bad-block records with their distribution), sorts the records
// and writes the page as a text report. With [OPTION] ReadRDTThenPowerOff set (run mode) the
// page starts a run that reads every selected drive and then shows the stored results
// (RdtResultMemory, PortRdtReadStatus); otherwise (direct mode) it reads the chosen drive
// itself. Also the parameter page's mag-table chooser. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "config/PageComponent.h"
#include "engine/LoadMPFiles.h"
#include "engine/RdtResultBlock.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

// The entries of the sort list: "No Sorting", then the sort keys 0-12 in order.
inline constexpr int kRdtNoSorting = 0;

class RDTPage {
 public:
  // Finds the page's components in the window and binds their handlers.
  explicit RDTPage(toolkit::Form& window);

 private:
  toolkit::Form& window_;

 public:
  PAGE_COMPONENT(ComboBox, ComboBox_RDTDiskIndex);
  PAGE_COMPONENT(Edit, Edit_RDTResult);
  PAGE_COMPONENT(Edit, Edit_RDTErrorCode);
  PAGE_COMPONENT(Edit, Edit_RDTRunTime);
  PAGE_COMPONENT(Edit, Edit_RDTTotalFailCount);
  PAGE_COMPONENT(Edit, Edit_RDTEraseFailCount);
  PAGE_COMPONENT(Edit, Edit_RDTProgramFailCount);
  PAGE_COMPONENT(Edit, Edit_RDTReadFailCount);
  PAGE_COMPONENT(Edit, Edit_RDTMaxTemperature);
  PAGE_COMPONENT(Edit, Edit_RDTFWVer);
  PAGE_COMPONENT(ListView, ListView_RDTSetting);
  PAGE_COMPONENT(Memo, MM_RdtBadInfo);
  PAGE_COMPONENT(ComboBox, CMB_RdtSortType);
  PAGE_COMPONENT(Edit, Edit1);  // hidden: the bad-block records of the shown result
  PAGE_COMPONENT(Label, Label_RDTListViewSorting);
  PAGE_COMPONENT(CheckBox, CheckBox_RDTResultSaveAll);
  PAGE_COMPONENT(Button, Button_ShowRDTResult);
  PAGE_COMPONENT(Button, Button_SaveRDTResult);
  PAGE_COMPONENT(Button, Button_OneButtonRDTResult);
  PAGE_COMPONENT(GroupBox, GroupBox_PCIeTesterPowerRDTPage);
  PAGE_COMPONENT(Button, Button_PowerOffRDTPage);
  PAGE_COMPONENT(Panel, PL_Device);
  // The parameter page's choice of a mag table for the ISP download.
  PAGE_COMPONENT(CheckBox, CB_MagTableFile);
  PAGE_COMPONENT(Edit, EDT_MagTableFile);
  PAGE_COMPONENT(Button, BTN_LoadMagTable);
  PAGE_COMPONENT(OpenDialog, OpenDialogMagTable);

  // The sixteen bad-count edits Edit_RDTCH<c>CE<e>BadCount, [channel][chip enable].
  toolkit::Edit* RdtBadCountEdits[kRdtChannels][kRdtChipEnables] = {};

  // Set by the window that owns the page: starts a production run (in the read-RDT mode once
  // ReadRdtResultRun is set); the fixture-power part of a run-mode read's start; reloads the
  // chosen flash part; disables and enables the window's base panel; the run files' inputs of
  // the parameter page; the stop sequence of a run that was left stopped.
  std::function<void()> StartRun;
  std::function<void()> PrepareReadRunPower;
  std::function<void()> ReloadFlashPart;
  std::function<void()> DisableFormBase;
  std::function<void()> EnableFormBase;
  std::function<RunFileInputs()> RunFiles;
  std::function<void()> StopLeftRun;

  // Clears the page, fills the port list and finds the bad-count edits.
  void InitRDTResultPage();
  // "Port %d" for every UI port that holds a controller object (from 1 on the twelve-slot
  // fixture, else from 0); the first selected.
  void FillRDTDiskIndexList();
  void MapRDTBadCountEdits();
  // Every value of the page emptied, Edit1 with them: nothing is left to sort.
  void ClearRDTResultPage();

  // Direct mode: reads the chosen port's drive and shows its block; a finished block with its
  // signature is kept as the port's stored result, which the sort works on.
  void ShowRDTResultOfSelectedDisk();
  // Run mode: shows a stored block by its read status.
  void ShowRDTResultOfPort(const RdtResultBlock& block, const RdtReadStatusRecord& status);
  // Run mode: the stored result of a UI port (nothing but a cleared page without stored
  // results).
  void ShowStoredRDTResultOfPort(int port);
  void ShowRDTSettingList(const RdtResultBlock& block);
  void ShowRDTPassFail(const RdtResultBlock& block);
  void ShowRDTEccAndBadBlocks(const RdtResultBlock& block);

  // The selected port's text report: "RDT File/<serial>_RDT.txt", or "..._RDT_AfterSort.txt".
  // True when it was written; without a port or a serial on its label there is none, and the
  // path of a file that cannot be written goes to `unwritten` when given.
  bool SaveRDTResultToTxt(bool afterSort, std::vector<std::string>* unwritten = nullptr);
  // Every listed port, from the last to the first, shown and written; true when a report was.
  bool SaveUIResultOfRDTResultToTxt(std::vector<std::string>* unwritten = nullptr);

  // The UI port of the selected entry; -1 when none is selected.
  int SelectedPort() const;

  void Button_ShowRDTResultClick(toolkit::Component& Sender);
  void ComboBox_RDTDiskIndexChange(toolkit::Component& Sender);
  void ComboBox_RDTDiskIndexKeyDown(toolkit::Component& Sender, uint16_t& Key, toolkit::ShiftState Shift);
  void Button_SaveRDTResultClick(toolkit::Component& Sender);
  void Button_OneButtonRDTResultClick(toolkit::Component& Sender);
  void CMB_RdtSortTypeChange(toolkit::Component& Sender);
  void CB_MagTableFileClick(toolkit::Component& Sender);
  void BTN_LoadMagTableClick(toolkit::Component& Sender);

 private:
  void ShowResultLine(const std::string& text, bool passed);
  // The three fill routines over one block.
  void ShowBlock(const RdtResultBlock& block);
};
