/*
 * Shows what one port's drive reports about itself. Each show reads the flash-ID block, then
 * Identify Controller, then the drive information, and fills the fields only when all three reads
 * succeed. The flash ids are kept in flashIds_, so changing the CE or opening the window with all
 * ids needs no new read. The card mode is decoded on request from a fresh drive-information read,
 * through a text builder that touches no control. SetPort has to come before the show, as the port
 * starts at -1 and such a show only resets the buttons and memos.
 */
#include "devinfo/TFM_DeviceInfomation.h"

#include <algorithm>
#include <string>

#include "device/DriveInfoBlock.h"
#include "device/IdentifyController.h"
#include "device/LayoutBytes.h"
#include "device/MessageFunctions.h"
#include "device/MsgBox.h"
#include "device/PortMap.h"
#include "devinfo/TFM_DisplayAllFlashID.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

// A line for each set bit that has one, or its "else" line for a clear bit that has one.
struct BitLine {
  // A mask, not a bit number: 0x10 tests bit 4.
  uint8_t bit;
  const char* set;
  const char* clear;  // null: nothing when clear
};

// The lines come out in table order. A card mode of 0x12 gives "Enable Interleave" and "Enable SLC
// Mode"; 0x00 gives only the interleave line for a clear bit.
constexpr BitLine kCardModeBits[] = {
    {0x02, "Enable Interleave\r\n", "Disble Interleave\r\n"},
    {0x04, "Enable Multi-Die\r\n", nullptr},
    {0x10, "Enable SLC Mode\r\n", nullptr},
    {0x80, "Enable Sandisk Dynamic Read\r\n", nullptr},
};
constexpr BitLine kFlashParameterBits[] = {
    {0x02, "TLC Flash\r\n", nullptr},        {0x04, "Sync Mode\r\n", nullptr},
    {0x08, "Toggle Mode\r\n", nullptr},      {0x10, "Reliable Mode\r\n", nullptr},
    {0x20, "Multi-Plane Mode\r\n", nullptr}, {0x40, "With Primary Command\r\n", nullptr},
    {0x80, "LSB Plane Bit\r\n", nullptr},
};
// Bits 0x04 and 0x40 have no entry, so they show only in the hexadecimal value printed above the
// lines.
constexpr BitLine kFlashOptionBits[] = {
    {0x01, "Enable Multi-Plane Read\r\n", "Disable Multi-Plane Read\r\n"},
    {0x02, "Enable Multi-Plane Program\r\n", "Disable Multi-Plane Program\r\n"},
    {0x08, "Enable Cache Read\r\n", "Disable Cache Read\r\n"},
    {0x10, "Enable Cache Program\r\n", "Disable Cache Program\r\n"},
    {0x20, "ONFI Mode\r\n", nullptr},
    {0x80, "Enable Snap Read\r\n", "Disable Snap Read\r\n"},
};

// Appends to the text and keeps what is there. A clear bit whose entry has no second text adds
// nothing, not even an empty line.
void AppendBitLines(std::string& text, uint8_t value, std::span<const BitLine> lines) {
  for (const BitLine& line : lines) {
    if ((value & line.bit) != 0) {
      text += line.set;
    } else if (line.clear != nullptr) {
      text += line.clear;
    }
  }
}

void ShowCommandError(const char* text) { ShowTitledMessage("Command Error", kMsgBoxErrorPicture, text); }

}  // namespace

std::string CardModeText(std::span<const uint8_t> driveInfo) {
  const auto d = LayoutFrom<DriveInfoBlock>(driveInfo);
  std::string text;
  text += platform::Format("Total %d Channel\r\n", d.channels);
  text += platform::Format("Total %d CE\r\n", d.chipEnables);
  text += platform::Format("Total %d Die Per CE\r\n", d.diesPerChipEnable);
  text += platform::Format("%d Plane\r\n", d.planes);
  text += platform::Format("Total %d Intlv Ch Num\r\n", d.interleaveChannels);
  text += platform::Format("%dK Page Flash\r\n", d.pageKilobytes);
  text += platform::Format("Page Number: %d\r\n", d.pages);
  text += platform::Format("Total FBlock Number: %d\r\n", d.flashBlocks);
  text += "=============================\r\n";
  // The raw byte goes before its decoded lines, so that bits without a table entry can still be
  // read from the report.
  text += platform::Format("Card Mode = 0x%.2X\r\n", d.cardMode);
  AppendBitLines(text, d.cardMode, kCardModeBits);
  text += "_____________________________\r\n";
  text += platform::Format("Flash Param = 0x%.2X\r\n", d.flashParameter);
  AppendBitLines(text, d.flashParameter, kFlashParameterBits);
  text += "_____________________________\r\n";
  text += platform::Format("Flash Option = 0x%.2X\r\n", d.flashOption);
  AppendBitLines(text, d.flashOption, kFlashOptionBits);
  return text;
}

TFM_DeviceInfomation::TFM_DeviceInfomation() : Form("TFM_DeviceInfomation") {
  // Items are added in CE order, so an item's index is its CE number; ComboBox_CEChange relies on
  // this.
  for (int ce = 0; ce < kFlashChipEnables; ++ce) ComboBox_CE.AddItem(platform::Format("CE%d", ce));
  for (int channel = 0; channel < kFlashChannels; ++channel) {
    for (uint32_t b = 0; b < FlashIdEdits[channel].size(); ++b) {
      // The control names count id bytes from 1 but channels from 0: byte 0 of channel 2 is
      // Edit_CH2_ID1.
      FlashIdEdits[channel][b] = &Find<toolkit::Edit>(platform::Format("Edit_CH%d_ID%u", channel, b + 1));
    }
  }
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  ComboBox_CE.OnChange = [this](toolkit::Component& sender) { ComboBox_CEChange(sender); };
  Button_DisplayAllFlashID.OnClick = [this](toolkit::Component& sender) { Button_DisplayAllFlashIDClick(sender); };
  Button_GetCardMode.OnClick = [this](toolkit::Component& sender) { Button_GetCardModeClick(sender); };
}

void TFM_DeviceInfomation::SetPort(int port) { port_ = port; }

void TFM_DeviceInfomation::FormShow(toolkit::Component&) {
  // A drive in ISP mode gets its card-mode button back after one that was not.
  Button_GetCardMode.SetEnabled(true);
  Button_GetCID.SetEnabled(true);
  Memo_CardMode.Clear();
  Memo_CID.Clear();
  // A port number out of range or a port without a controller ends the show here, with the memos
  // empty and the other fields unchanged.
  if (port_ < 0 || port_ >= kUiPortCount || PortMap[port_].Controller == nullptr) return;
  QV5813RN& drive = *PortMap[port_].Controller;

  FlashIdBlock flashId{};
  if (drive.ReadFlashId(&flashId, sizeof flashId, 0) != 0) {
    ShowCommandError("Read Flash ID vendor command fail!");
    return;
  }
  // Only a warning: the reads below still run, so the drive's names, versions and bad counts are
  // shown in this mode too.
  if (flashId.runMode != kRunModeIsp) {
    ShowTitledMessage("FW Mode Error", kMsgBoxWarningPicture, "It's not ISP mode!");
    Button_GetCardMode.SetEnabled(false);
    Button_GetCID.SetEnabled(false);
  }
  IdentifyController identify{};
  // ReadIdentify reports success as true, while the two vendor reads report it as 0, hence the
  // opposite tests.
  if (!drive.ReadIdentify(LayoutBytes(identify).data(), 0, true)) {
    ShowCommandError("Identify Controller command fail!");
    return;
  }
  DriveInfoBlock driveInfo{};
  if (drive.ReadDriveInfo(&driveInfo, sizeof driveInfo) != 0) {
    ShowCommandError("Read Drive Info vendor command fail!");
    return;
  }
  // Identify Controller texts are fixed-width and padded with blanks, without a closing NUL, so
  // they cannot be used as C strings.
  EDT_ModelName.SetText(std::string(platform::FieldText(identify.mn)));
  EDT_SN.SetText(std::string(platform::FieldText(identify.sn)));
  EDT_FWVersion.SetText(std::string(platform::FieldText(identify.fr)));
  EDT_RealISPVersion.SetText(std::string(platform::FieldText(driveInfo.firmwareVersion)));
  Edit_OriginalBadCount.SetText(platform::Format("%d", driveInfo.originalBadBlocks));
  Edit_PretestBadCount.SetText(platform::Format("%d", driveInfo.pretestBadBlocks));

  ComboBox_CE.SetItemIndex(0);
  // Keeps a copy, because the block read from the drive is local to this method while the ids are
  // needed until the next show.
  for (int ce = 0; ce < kFlashChipEnables; ++ce) {
    for (int channel = 0; channel < kFlashChannels; ++channel) {
      const FlashIdEntry& entry = flashId.Entry(ce, channel);
      std::copy(std::begin(entry.id), std::end(entry.id), flashIds_[ce][channel].begin());
    }
  }
  // Has to follow the copy, as it fills the edits from flashIds_ and not from the block.
  ShowChipEnable(0);
}

void TFM_DeviceInfomation::ShowChipEnable(int ce) {
  // Also covers a combo box without a selection, whose index is -1: the edits then keep their
  // text.
  if (ce < 0 || ce >= kFlashChipEnables) return;
  for (int channel = 0; channel < kFlashChannels; ++channel) {
    for (uint32_t b = 0; b < FlashIdEdits[channel].size(); ++b) {
      FlashIdEdits[channel][b]->SetText(platform::Format("%.2X", flashIds_[ce][channel][b]));
    }
  }
}

void TFM_DeviceInfomation::ComboBox_CEChange(toolkit::Component&) { ShowChipEnable(ComboBox_CE.ItemIndex()); }

void TFM_DeviceInfomation::Button_DisplayAllFlashIDClick(toolkit::Component&) {
  if (FM_DisplayAllFlashID == nullptr) return;
  for (int channel = 0; channel < kFlashChannels; ++channel) {
    toolkit::Memo& memo = *FM_DisplayAllFlashID->Memo_Channel[channel];
    // The same window serves every click, so the lines of the last one have to go first.
    memo.Clear();
    for (int ce = 0; ce < kFlashChipEnables; ++ce) {
      const auto& id = flashIds_[ce][channel];
      // The format names six bytes one by one, so it has to change along with the length of an id.
      memo.AddLine(platform::Format("%.2X, %.2X, %.2X, %.2X, %.2X, %.2X", id[0], id[1], id[2], id[3], id[4], id[5]));
    }
  }
  FM_DisplayAllFlashID->ShowModal();
}

void TFM_DeviceInfomation::Button_GetCardModeClick(toolkit::Component&) {
  if (port_ < 0 || port_ >= kUiPortCount || PortMap[port_].Controller == nullptr) return;
  // Reads the block again, as FormShow keeps none. If the read fails, the memo keeps its earlier
  // text.
  DriveInfoBlock driveInfo{};
  if (PortMap[port_].Controller->ReadDriveInfo(&driveInfo, sizeof driveInfo) != 0) {
    ShowCommandError("Read Drive Info vendor command fail!");
    return;
  }
  CardModeParsing(LayoutBytes(driveInfo));
}

void TFM_DeviceInfomation::CardModeParsing(std::span<const uint8_t> driveInfo) {
  Memo_CardMode.SetText(CardModeText(driveInfo));
}
