#include "devinfo/IDTablePage.h"

#include <vector>

#include "device/BufferHelpers.h"
#include "device/CommonServices.h"
#include "device/MsgBox.h"
#include "device/PortMap.h"
#include "device/TesterBoards.h"
#include "device/VendorCommandBuilders.h"
#include "devinfo/EraseCountPrint.h"
#include "devinfo/HexDump.h"
#include "devinfo/IdentifyControllerPrint.h"
#include "devinfo/IdentifyNamespacePrint.h"
#include "devinfo/LogPagePrint.h"
#include "platform/Format.h"

namespace {

constexpr uint32_t kNamespaceId = 1;
constexpr uint32_t kAllNamespaces = 0xFFFFFFFF;
constexpr uint8_t kSmartLogId = 0x02;
constexpr uint8_t kVendorLogId = 0xC6;
constexpr size_t kDriveInfoBlockCount = 50;  // u16: blocks of the erase-count table
constexpr int kDeviceInformationButtons = 12;

void ShowErrorBox(const char* title, const char* text) {
  TFM_MsgBox box;
  box.ShowMsgBox(nullptr, title, kMsgBoxErrorPicture, text);
}

bool PortHoldsDrive(int port) { return port >= 0 && port < kUiPortCount && PortHasDrive(PortMap[port]); }

}  // namespace

IDTablePage::IDTablePage(toolkit::Form& window) : window_(window) {
  SpeedButton_IdentifyController.OnClick = [this](toolkit::Component& s) { SpeedButton_IdentifyControllerClick(s); };
  SpeedButton_IdentifyNamespace.OnClick = [this](toolkit::Component& s) { SpeedButton_IdentifyNamespaceClick(s); };
  SpeedButton_GetSmart.OnClick = [this](toolkit::Component& s) { SpeedButton_GetSmartClick(s); };
  SpeedButton_GetEraseCnt.OnClick = [this](toolkit::Component& s) { SpeedButton_GetEraseCntClick(s); };
  SpeedButton_GetC6Page.OnClick = [this](toolkit::Component& s) { SpeedButton_GetC6PageClick(s); };
  CB_Rawdata.OnClick = [this](toolkit::Component& s) { CB_RawdataClick(s); };
  for (int n = 1; n <= kDeviceInformationButtons; ++n) {
    window_.Find<toolkit::SpeedButton>(platform::Format("TSB_DeviceInformation%d", n)).OnClick =
        [this](toolkit::Component& s) { ShowDeviceInformationByTSBDevice(s); };
  }
}

void IDTablePage::ShowIDTableInit() {
  ComboBox_DiskIndex.ClearItems();
  const int firstNumber = GetTesterType(0) == kTesterTypeTwelvePort ? 1 : 0;
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!PortHoldsDrive(port)) continue;
    ComboBox_DiskIndex.AddItem(platform::Format("Port %d", port + firstNumber));
    ComboBox_DiskIndex.SetItemIndex(0);
  }
  CheckBox_IdentifyController.SetChecked(true);
  RadioButton_BinFile.SetChecked(true);
}

QV5813RN* IDTablePage::ChosenDrive() {
  const std::string text = ComboBox_DiskIndex.Text();
  if (ComboBox_DiskIndex.IndexOf(text) < 0) {
    ShowErrorBox("Disk Null Error", "No port of the list is chosen");
    return nullptr;
  }
  const int port = PortIndexFromName(text, GetTesterType(0));
  if (!PortHoldsDrive(port)) {
    ShowErrorBox("Disk Null Error", "Disk is null, maybe disconnect, please rescan again");
    return nullptr;
  }
  return PortMap[port].Controller;
}

void IDTablePage::ShowPage(int32_t page, std::span<const uint8_t> data, const IdTableRows& rows) {
  ListView_IDTable.ClearItems();
  IDTableShownPage = page;
  if (!CB_Rawdata.Checked()) {
    for (const IdTableRow& row : rows) ListView_IDTable.AddItem(row.caption, {row.description});
    ListView_IDTable.Show();
    MM_Rawdata.Hide();
    return;
  }
  Buf2Memo(data.data(), data.size(), MM_Rawdata);
  MM_Rawdata.SetScrollBars(toolkit::ScrollBars::Both);
  MM_Rawdata.Show();
  ListView_IDTable.Hide();
}

void IDTablePage::ShowFailedRead(const char* title, const char* text) {
  ListView_IDTable.ClearItems();
  MM_Rawdata.Clear();
  IDTableShownPage = kShownNothing;
  ShowErrorBox(title, text);
}

template <size_t N>
void IDTablePage::ReadAndShow(int32_t page, const char* failure, bool (*read)(QV5813RN&, std::span<uint8_t, N>),
                              void (*decode)(std::span<const uint8_t, N>, IdTableRows&)) {
  if (ComboBox_DiskIndex.ItemCount() == 0) return;
  QV5813RN* drive = ChosenDrive();
  if (drive == nullptr) return;
  std::array<uint8_t, N> data{};
  if (!read(*drive, data)) {
    ShowFailedRead("Command Error", failure);
    return;
  }
  IdTableRows rows;
  decode(data, rows);
  ShowPage(page, data, rows);
}

void IDTablePage::SpeedButton_IdentifyControllerClick(toolkit::Component&) {
  ReadAndShow<kIdentifyDataBytes>(
      kShownIdentifyController, "Read Identify Controller command fail!",
      [](QV5813RN& drive, std::span<uint8_t, kIdentifyDataBytes> data) { return drive.ReadIdentify(data.data(), 0, true); },
      IdentifyControllerPrint);
}

void IDTablePage::SpeedButton_IdentifyNamespaceClick(toolkit::Component&) {
  ReadAndShow<kIdentifyNamespaceBytes>(
      kShownIdentifyNamespace, "Read Identify Namespace command fail!",
      [](QV5813RN& drive, std::span<uint8_t, kIdentifyNamespaceBytes> data) {
        return drive.ReadIdentify(data.data(), kNamespaceId, false);
      },
      IdentifyNameSpacePrint);
}

void IDTablePage::SpeedButton_GetSmartClick(toolkit::Component&) {
  ReadAndShow<kSmartLogBytes>(
      kShownSmart, "Read Smart command fail!",
      [](QV5813RN& drive, std::span<uint8_t, kSmartLogBytes> page) {
        return drive.ReadLogPage(page.data(), kSmartLogId, page.size(), kAllNamespaces) == 0;
      },
      SmartDataPrint);
}

void IDTablePage::SpeedButton_GetC6PageClick(toolkit::Component&) {
  ReadAndShow<kVendorLogC6Bytes>(
      kShownVendorLogC6, "Read C6 Page command fail!",
      [](QV5813RN& drive, std::span<uint8_t, kVendorLogC6Bytes> page) {
        return drive.ReadLogPage(page.data(), kVendorLogId, page.size(), kAllNamespaces) == 0;
      },
      C6PageDataPrint);
}

void IDTablePage::SpeedButton_GetEraseCntClick(toolkit::Component&) {
  if (ComboBox_DiskIndex.ItemCount() == 0) return;
  QV5813RN* drive = ChosenDrive();
  if (drive == nullptr) return;
  std::vector<uint8_t> flashId(kFlashIdBlockLength);
  if (drive->ReadFlashId(flashId.data(), kFlashIdBlockLength, 0) != 0) {
    ShowFailedRead("Command Error", "Read Flash ID command fail!");
    return;
  }
  if (flashId[kFlashIdRunModeOffset] != kRunModeIsp) {
    ShowFailedRead("FW Mode Error", "It's not ISP mode!");
    return;
  }
  std::vector<uint8_t> driveInfo(kDriveInfoSize);
  if (drive->ReadDriveInfo(driveInfo.data(), kDriveInfoSize) != 0) {
    ShowFailedRead("Command Error", "Read Drive Info command fail!");
    return;
  }
  const int blocks = driveInfo[kDriveInfoBlockCount] | driveInfo[kDriveInfoBlockCount + 1] << 8;
  std::vector<uint8_t> table(kEraseCountTableBytes);
  if (drive->ReadGlobalEraseCount(table.data(), kEraseCountTableBytes) != 0) {
    ShowFailedRead("Command Error", "Read Global Erase Count command fail!");
    return;
  }
  IdTableRows rows;
  EraseCountPrint(table, blocks, rows);
  ShowPage(kShownEraseCount, table, rows);
}

void IDTablePage::CB_RawdataClick(toolkit::Component& Sender) {
  switch (IDTableShownPage) {
    case kShownIdentifyController: SpeedButton_IdentifyControllerClick(Sender); break;
    case 2:
    case kShownSmart: SpeedButton_GetSmartClick(Sender); break;
    case kShownVendorLogC6: SpeedButton_GetC6PageClick(Sender); break;
    case kShownIdentifyNamespace: SpeedButton_IdentifyNamespaceClick(Sender); break;
    case kShownEraseCount: SpeedButton_GetEraseCntClick(Sender); break;
    default: break;
  }
}

void IDTablePage::JumpDeviceInformationDialog(int port) {
  if (PortHoldsDrive(port) && ShowDeviceInformationDialog) ShowDeviceInformationDialog(port);
}

void IDTablePage::ShowDeviceInformationByPanel(toolkit::Component& Sender) { JumpDeviceInformationDialog(Sender.Tag()); }

void IDTablePage::ShowDeviceInformationByLabel(toolkit::Component& Sender) { JumpDeviceInformationDialog(Sender.Tag()); }

void IDTablePage::ShowDeviceInformationByTSBDevice(toolkit::Component& Sender) {
  if (OpenLathkit) OpenLathkit(Sender.Tag());
}
