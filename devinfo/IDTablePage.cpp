/*
 * Reads one page of data from the drive chosen in the port list and shows it as decoded rows or as
 * a hex dump. The read buttons and the raw-data box all go through ReadPage, which pairs a page
 * kind with its read and decoder; a read ends in ShowPage when it succeeds and in ShowFailedRead
 * when the command fails. IDTableShownPage keeps the page kind between clicks so that the raw-data
 * box can repeat the read. ShowIDTableInit has to fill the port list first, because with an empty
 * list a read returns without a message.
 */
#include "devinfo/IDTablePage.h"

#include <vector>

#include "device/CommonServices.h"
#include "device/DriveInfoBlock.h"
#include "device/MessageFunctions.h"
#include "device/MsgBox.h"
#include "device/PortMap.h"
#include "device/TesterBoards.h"
#include "devinfo/EraseCountPrint.h"
#include "devinfo/HexDump.h"
#include "devinfo/IDTablePageReads.h"
#include "devinfo/MPInfoPrint.h"
#include "engine/MPFileStore.h"
#include "platform/Format.h"

namespace {

constexpr int kDeviceInformationButtons = 12;

void ShowErrorBox(const char* title, const char* text) { ShowTitledMessage(title, kMsgBoxErrorPicture, text); }

// The range is tested before PortMap is indexed, so -1 or a tag beyond the ports simply counts as
// no drive.
bool PortHoldsDrive(int port) { return port >= 0 && port < kUiPortCount && PortHasDrive(PortMap[port]); }

}  // namespace

IDTablePage::IDTablePage(toolkit::Form& window) : window_(window) {
  SpeedButton_IdentifyController.OnClick = [this](toolkit::Component& s) { SpeedButton_IdentifyControllerClick(s); };
  SpeedButton_IdentifyNamespace.OnClick = [this](toolkit::Component& s) { SpeedButton_IdentifyNamespaceClick(s); };
  SpeedButton_GetSmart.OnClick = [this](toolkit::Component& s) { SpeedButton_GetSmartClick(s); };
  SpeedButton_GetEraseCnt.OnClick = [this](toolkit::Component& s) { SpeedButton_GetEraseCntClick(s); };
  SpeedButton_GetC6Page.OnClick = [this](toolkit::Component& s) { SpeedButton_GetC6PageClick(s); };
  Button_GetMPInfo.OnClick = [this](toolkit::Component& s) { Button_GetMPInfoClick(s); };
  CB_Rawdata.OnClick = [this](toolkit::Component& s) { CB_RawdataClick(s); };
  // All these buttons share one handler, which learns the port from the Tag of the button pressed.
  for (int n = 1; n <= kDeviceInformationButtons; ++n) {
    window_.Find<toolkit::SpeedButton>(platform::Format("TSB_DeviceInformation%d", n)).OnClick =
        [this](toolkit::Component& s) { ShowDeviceInformationByTSBDevice(s); };
  }
}

void IDTablePage::ShowIDTableInit() {
  ComboBox_DiskIndex.ClearItems();
  // ChosenPort turns these captions back into port indexes with the same tester type, so the
  // caption text and its first number must stay in step with PortIndexFromName.
  const int firstNumber = GetTesterType(0) == kTesterTypeTwelvePort ? 1 : 0;
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!PortHoldsDrive(port)) continue;
    ComboBox_DiskIndex.AddItem(platform::Format("Port %d", port + firstNumber));
    // Selecting inside the loop means that nothing is selected when no port holds a drive.
    ComboBox_DiskIndex.SetItemIndex(0);
  }
  CheckBox_IdentifyController.SetChecked(true);
  RadioButton_BinFile.SetChecked(true);
}

int IDTablePage::ChosenPort() {
  const std::string text = ComboBox_DiskIndex.Text();
  if (ComboBox_DiskIndex.IndexOf(text) < 0) {
    ShowErrorBox("Disk Null Error", "No port of the list is chosen");
    return -1;
  }
  const int port = PortIndexFromName(text, GetTesterType(0));
  // The port is checked again because its drive can have gone since the list was filled.
  if (!PortHoldsDrive(port)) {
    ShowErrorBox("Disk Null Error", "Disk is null, maybe disconnect, please rescan again");
    return -1;
  }
  return port;
}

QV5813RN* IDTablePage::ChosenDrive() {
  const int port = ChosenPort();
  // The pointer is the one held in PortMap; the caller uses it for one operation and does not own
  // it.
  return port < 0 ? nullptr : PortMap[port].Controller;
}

// Takes both the raw bytes and the decoded rows, so the choice of form is made here alone and the
// reads need not know about the check box.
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

// Once the kind is kShownNothing, a click on the raw-data box falls into the default case of
// ReadPage and does nothing until another read succeeds. A missing drive does not come here:
// ChosenPort tells it and the page keeps what it shows.
void IDTablePage::ShowFailedRead(const char* title, const char* text) {
  ListView_IDTable.ClearItems();
  MM_Rawdata.Clear();
  IDTableShownPage = kShownNothing;
  ShowErrorBox(title, text);
}

// N is deduced from both the read and the decoder, so a pair that disagrees on the buffer size
// does not compile.
template <size_t N>
bool IDTablePage::ReadAndShow(int32_t page, const char* failure, bool (*read)(QV5813RN&, std::span<uint8_t, N>),
                              void (*decode)(std::span<const uint8_t, N>, IdTableRows&)) {
  if (ComboBox_DiskIndex.ItemCount() == 0) return false;
  QV5813RN* drive = ChosenDrive();
  if (drive == nullptr) return false;
  std::array<uint8_t, N> data{};
  if (!read(*drive, data)) {
    ShowFailedRead("Command Error", failure);
    return false;
  }
  IdTableRows rows;
  decode(data, rows);
  ShowPage(page, data, rows);
  return true;
}

bool IDTablePage::ReadPage(int32_t page) {
  switch (page) {
    case kShownIdentifyController:
      return ReadAndShow(page, "Read Identify Controller command fail!", ReadIdentifyControllerPage,
                         IdentifyControllerPrint);
    case kShownIdentifyNamespace:
      return ReadAndShow(page, "Read Identify Namespace command fail!", ReadIdentifyNamespacePage,
                         IdentifyNameSpacePrint);
    // Kind 2 is stored as kShownSmart, so IDTableShownPage holds 3 after either value.
    case 2:
    case kShownSmart:
      return ReadAndShow(kShownSmart, "Read Smart command fail!", ReadSmartPage, SmartDataPrint);
    case kShownVendorLogC6:
      return ReadAndShow(page, "Read C6 Page command fail!", ReadVendorLogC6Page, C6PageDataPrint);
    // The last two kinds have their own functions: the erase count needs a mode check and the
    // drive's block count, and the MP info decodes only part of the block it reads.
    case kShownEraseCount:
      return ReadEraseCount();
    case kShownMpInfo:
      return ReadMPInfo();
    default:
      return false;
  }
}

void IDTablePage::SpeedButton_IdentifyControllerClick(toolkit::Component&) { ReadPage(kShownIdentifyController); }
void IDTablePage::SpeedButton_IdentifyNamespaceClick(toolkit::Component&) { ReadPage(kShownIdentifyNamespace); }
void IDTablePage::SpeedButton_GetSmartClick(toolkit::Component&) { ReadPage(kShownSmart); }
void IDTablePage::SpeedButton_GetC6PageClick(toolkit::Component&) { ReadPage(kShownVendorLogC6); }
void IDTablePage::SpeedButton_GetEraseCntClick(toolkit::Component&) { ReadPage(kShownEraseCount); }
void IDTablePage::Button_GetMPInfoClick(toolkit::Component&) { ReadPage(kShownMpInfo); }

bool IDTablePage::ReadEraseCount() {
  if (ComboBox_DiskIndex.ItemCount() == 0) return false;
  QV5813RN* drive = ChosenDrive();
  if (drive == nullptr) return false;
  // The firmware mode is checked before any other command; a refusal clears the page just as a
  // failed command does.
  if (const auto failure = CheckIspMode(*drive)) {
    ShowFailedRead(failure->title, failure->text);
    return false;
  }
  DriveInfoBlock driveInfo{};
  if (drive->ReadDriveInfo(&driveInfo, sizeof driveInfo) != 0) {
    ShowFailedRead("Command Error", "Read Drive Info command fail!");
    return false;
  }
  // This count limits the rows but not the dump. The table's 8192 bytes hold 4096 entries, so 1000
  // blocks give 1000 rows and 5000 blocks give 4096, while the raw form shows all 8192 bytes in
  // both cases.
  const int blocks = driveInfo.flashBlocks;
  std::vector<uint8_t> table(kEraseCountTableBytes);
  if (drive->ReadGlobalEraseCount(table.data(), kEraseCountTableBytes) != 0) {
    ShowFailedRead("Command Error", "Read Global Erase Count command fail!");
    return false;
  }
  IdTableRows rows;
  EraseCountPrint(table, blocks, rows);
  ShowPage(kShownEraseCount, table, rows);
  return true;
}

bool IDTablePage::ReadMPInfo() {
  if (ComboBox_DiskIndex.ItemCount() == 0) return false;
  QV5813RN* drive = ChosenDrive();
  if (drive == nullptr) return false;
  std::vector<uint8_t> block(kMPInfoBlockSize);
  if (drive->ReadLightSwitch(block.data(), kMPInfoBlockSize) != 0) {
    ShowFailedRead("Command Error", "Read Lightswitch command fail!");
    return false;
  }
  IdTableRows rows;
  // The rows come from the MP info area alone, whereas ShowPage gets the whole block for the dump.
  MPInfoDataPrint(MPInfoAreaOf(block), rows);
  ShowPage(kShownMpInfo, block, rows);
  return true;
}

// Nothing is converted from what is on screen: the drive is read anew, so the values can differ,
// and if another port has been chosen since, the page of that port appears.
void IDTablePage::CB_RawdataClick(toolkit::Component&) { ReadPage(IDTableShownPage); }

void IDTablePage::JumpDeviceInformationDialog(int port) {
  // The callback is tested because calling an empty std::function throws.
  if (PortHoldsDrive(port) && ShowDeviceInformationDialog) ShowDeviceInformationDialog(port);
}

void IDTablePage::ShowDeviceInformationByPanel(toolkit::Component& Sender) {
  JumpDeviceInformationDialog(Sender.Tag());
}

void IDTablePage::ShowDeviceInformationByLabel(toolkit::Component& Sender) {
  JumpDeviceInformationDialog(Sender.Tag());
}

void IDTablePage::ShowDeviceInformationByTSBDevice(toolkit::Component& Sender) {
  // Unlike the dialog above, this does not ask whether the port holds a drive.
  if (OpenLathkit) OpenLathkit(Sender.Tag());
}
