#pragma once
// Saving of the ID-table page: one data page of the chosen drive to a file, either its raw bytes
// as the drive returns them or the decoded rows of the list as text. The page check boxes choose
// the page (at most one is ticked), the radio buttons the file kind.

#include <cstdint>
#include <string>

#include "config/PageComponent.h"
#include "devinfo/IDTablePage.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/FileDialogs.h"

// A text file's caption column: the caption padded with blanks (or cut) to this width, then the
// description.
inline constexpr size_t kSavedCaptionColumns = 79;

class IDTableSave {
 public:
  // Finds the save controls in the window and binds their handlers; reads and decodes through
  // the page.
  IDTableSave(toolkit::Form& window, IDTablePage& page);

 private:
  toolkit::Form& window_;
  IDTablePage& page_;

 public:
  PAGE_COMPONENT(CheckBox, CheckBox_IdentifyController);
  PAGE_COMPONENT(CheckBox, CheckBox_IdentifyNamespace);
  PAGE_COMPONENT(CheckBox, CheckBox_GetSamrt);
  PAGE_COMPONENT(CheckBox, CheckBox_GetEraseCnt);
  PAGE_COMPONENT(CheckBox, CheckBox_GetC6Page);
  PAGE_COMPONENT(RadioButton, RadioButton_BinFile);
  PAGE_COMPONENT(RadioButton, RadioButton_TextFile);
  PAGE_COMPONENT(Button, Button_SaveFile);
  PAGE_COMPONENT(SaveDialog, SaveDialog_IDTable);

  // A page box that becomes ticked unticks the other four; unticking one changes nothing else.
  void CheckBox_IdentifyControllerClick(toolkit::Component& Sender);
  void CheckBox_IdentifyNamespaceClick(toolkit::Component& Sender);
  void CheckBox_GetSamrtClick(toolkit::Component& Sender);
  void CheckBox_GetEraseCntClick(toolkit::Component& Sender);
  void CheckBox_GetC6PageClick(toolkit::Component& Sender);
  void RadioButton_BinFileClick(toolkit::Component& Sender);
  void RadioButton_TextFileClick(toolkit::Component& Sender);

  // The save: the page of the first ticked box (the C6h page when none of the other four is),
  // the file name preset from the drive's serial number, the file chosen; then the page read
  // and written as bytes or as the list's text. "Save File Success" only for a file written
  // whole; a failed read writes nothing.
  void Button_SaveFileClick(toolkit::Component& Sender);

  // Writes the list's rows as text lines (caption column, description, CR LF), creating or
  // emptying the file; false when it could not be written whole.
  bool SaveListViewString(const std::string& path);

 private:
  void UntickOtherPages(toolkit::CheckBox& ticked);
  // The raw bytes of a page kind (kShown...) read into a zeroed buffer and written to the file;
  // false after a message.
  bool SaveBinaryPage(QV5813RN& drive, int32_t page, const std::string& path);
};
