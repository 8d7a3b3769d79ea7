#pragma once
// The light-switch page: the table of the current configuration in ListView_LightSwitch (the
// table file's reader and writer are config/LightSwitchPageFile.cpp), its item editor, and its
// save and save as behind the settings password. The page's lock is the enabled state of its
// two save buttons; rows can be edited while locked, but not saved. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "config/PageComponent.h"
#include "toolkit/Buttons.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

struct __LIGHT_SWITCH_ITEM;

// Clears the record and fills it from the row: the eight texts, as many of the row's option
// texts as the option count gives (at most kLightSwitchMaxOptions, each cut to its slot) and the
// position of the option the row shows.
void FillLightSwitchItemFromRow(__LIGHT_SWITCH_ITEM& item, const toolkit::ListView& list, int row);
// The row's kLsShownOption text of an option position: empty for none (-1).
std::string LightSwitchShownOptionText(int option);
// The row's sub-item, empty when the row has none there.
std::string LightSwitchRowText(const toolkit::ListView& list, int row, int subItem);

class LightSwitchPage {
 public:
  // Finds the page's components in the window and binds their handlers.
  explicit LightSwitchPage(toolkit::Form& window);

 private:
  toolkit::Form& window_;

 public:
  PAGE_COMPONENT(ComboBox, CMB_ConfigList);
  PAGE_COMPONENT(ListView, ListView_LightSwitch);
  PAGE_COMPONENT(Label, Label_LightSwitchVer);
  PAGE_COMPONENT(Edit, Edit_LightSwitchVer);
  PAGE_COMPONENT(Button, Button_LightSwitchEditConfig);
  PAGE_COMPONENT(Button, Button_LightSwitchSave);
  PAGE_COMPONENT(Button, Button_LightSwitchSaveConfigAs);

  // The configuration list's save as without the table, which "Save Config As" of this page
  // runs before it writes the table under the new name; bound by the main window.
  std::function<void(toolkit::Component& Sender)> SaveANewIniFile;

  void ListView_LightSwitchDblClick(toolkit::Component& Sender);
  void Button_LightSwitchEditConfigClick(toolkit::Component& Sender);
  void Button_LightSwitchSaveClick(toolkit::Component& Sender);
  void Button_LightSwitchSaveConfigAsClick(toolkit::Component& Sender);
  // Writes the list as the table of the configuration that CMB_ConfigList shows (block CRC 0);
  // false when it was not written (the operator has been told).
  bool SaveANewLightSwitchCSVFile();
  void LightSwitchPageEnableOrNot(bool Enable);

  // Edits the selected row through the dialog of its UI type (check box, drop list or edit
  // box), sharing the row through LightSwitchItemRecord, and shows the stored value in the row
  // as its option's label. A group row, or no selected row, opens nothing; a row of another UI
  // type is told "Unknown UI type".
  void EditLightSwitchItem();

  // The table file (config/LightSwitchPageFile.cpp).
  //
  // Empties ListView_LightSwitch and reads the table of the configuration that CMB_ConfigList
  // shows into it. A missing file ("<path> file not found") or a version line that does not
  // begin with "QVX-" ("LightSwitch File version is not correct") is told and leaves the list
  // empty; false then, true when the table was read.
  bool LoadLightSwitchCSV();
  // Reads the version into Edit_LightSwitchVer and adds a row per group and item line; true when
  // every line was read as its kind (a file that cannot be opened gives no rows).
  bool ParseLightSwitchCSV(const std::string& path);
  // Add one row each; true when the line was read.
  bool ParseLightSwitchGroupLine(std::string_view line);
  bool ParseLightSwitchItemLine(std::string_view line);
  // Writes every row of ListView_LightSwitch as the table file at the path, with the block CRC
  // in the CRC line, and then stores the PCIe mirror items into MPParameter. The file is written
  // whole beside the old one and renamed over it, so a failed save leaves the old table as it
  // was; the failure is told ("<path> Cannot Access!") and the result is false.
  bool SaveLightSwitchCSV(const std::string& path, uint16_t blockCrc);

  // Builds the option block (config/LightSwitchBlock.h) from the rows of the table of the
  // configuration that CMB_ConfigList shows, then rewrites that table with the block's CRC.
  // False, with the operator told and nothing written, when the name is refused, the table file
  // cannot be read, or the block is not built.
  bool BuildLightSwitchBin();
};
