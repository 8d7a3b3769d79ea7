#pragma once
// The fixture of the light-switch tests: the main window with one configuration, Prod, current
// in the configuration list, and helpers to write its table and read the page's rows.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/ConfigList.h"
#include "config/LightSwitchItem.h"
#include "config/LightSwitchTable.h"
#include "device/Crc16.h"
#include "platform/Files.h"
#include "tests/config/MainWindowPagesTest.h"

namespace test_support {

class LightSwitchTest : public MainWindowPagesTest {
 protected:
  LightSwitchTest() {
    WriteFile("System.ini", "[INITIAL]\r\nIniName=Prod\r\n");
    WriteFile("Config/Prod.ini", "[TESTPROCEDURE]\r\nModelName=model Prod\r\nSNINDEX=16\r\n");
    Pages().configList.LoadConfigList();
  }

  static std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  }
  // The lines with CR LF ends and the CRC line of a table saved from the page (block CRC 0).
  static std::string TableText(const std::vector<std::string>& lines, uint16_t blockCrc = 0) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text + platform::ToCrLf(CrcLineText(Crc16(Bytes(text)), blockCrc));
  }
  std::string TablePath(const std::string& name = "Prod") const { return InFolder("Config/" + name + "_LightSwitch.csv"); }
  std::string WriteTable(const std::vector<std::string>& lines, const std::string& name = "Prod") const {
    const std::string text = TableText(lines);
    WriteFile("Config/" + name + "_LightSwitch.csv", text);
    return text;
  }
  std::string ReadTable(const std::string& name = "Prod") const { return ReadFile("Config/" + name + "_LightSwitch.csv"); }

  // Each row of the page as "caption|sub-item|sub-item|...".
  std::vector<std::string> Rows() const {
    const toolkit::ListView& list = Pages().lightSwitchPage.ListView_LightSwitch;
    std::vector<std::string> rows;
    for (int row = 0; row < list.ItemCount(); ++row) {
      std::string text = list.ItemCaption(row);
      for (int i = 0; i < list.SubItemCount(row); ++i) text += "|" + list.SubItem(row, i);
      rows.push_back(text);
    }
    return rows;
  }
  // The "Item Value" column of every row.
  std::vector<std::string> ShownValues() const {
    const toolkit::ListView& list = Pages().lightSwitchPage.ListView_LightSwitch;
    std::vector<std::string> values;
    for (int row = 0; row < list.ItemCount(); ++row) values.push_back(LightSwitchRowText(list, row, kLsItemValue));
    return values;
  }
  // The row of the item of that name, -1 when there is none.
  int RowOf(const std::string& itemName) const {
    const toolkit::ListView& list = Pages().lightSwitchPage.ListView_LightSwitch;
    for (int row = 0; row < list.ItemCount(); ++row) {
      if (LightSwitchRowText(list, row, kLsItemName) == itemName) return row;
    }
    return -1;
  }
  std::string ShownValue(const std::string& itemName) const {
    return LightSwitchRowText(Pages().lightSwitchPage.ListView_LightSwitch, RowOf(itemName), kLsItemValue);
  }
};

}  // namespace test_support
