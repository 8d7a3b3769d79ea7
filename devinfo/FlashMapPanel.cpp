#include "devinfo/FlashMapPanel.h"

#include <vector>

#include "device/BufferHelpers.h"
#include "device/MessageFunctions.h"
#include "device/PortMap.h"
#include "device/VendorCommandBuilders.h"
#include "platform/Format.h"

namespace {

constexpr size_t kDriveInfoChannelMask = 16;
constexpr size_t kDriveInfoCeMask = 17;
constexpr uint8_t kAllFourPresent = 0x0F;
constexpr uint8_t kFlashIdReadArgument = 1;
constexpr int kPanelLeft = 216;
constexpr int kPanelTop = 230;

}  // namespace

std::vector<std::string> FlashMapChannelLines(std::span<const uint8_t> flashIdBlock, uint8_t channelMask,
                                              uint8_t ceMask, int channel) {
  std::vector<std::string> lines;
  for (int ce = 0; ce < kFlashMapChipEnables; ++ce) {
    std::string text = platform::Format("CE%-2d", ce);
    const bool present = (channelMask >> channel & 1) != 0 && (ceMask >> ce & 1) != 0;
    const size_t entry = FlashIdEntryOffset(ce, channel);
    for (size_t b = 0; b < kFlashIdBytes; ++b) {
      text += present ? platform::Format(" %02X", flashIdBlock[entry + b]) : std::string(" --");
    }
    lines.push_back(std::move(text));
  }
  return lines;
}

FlashMapPanel::FlashMapPanel(toolkit::Form& window) : window_(window) {
  for (int ch = 0; ch < kFlashMapChannels; ++ch)
    MO_FlashMapCH[ch] = &window_.Find<toolkit::Memo>("MO_FlashMapCH%d", ch);
  SpeedButton_FlashMap.OnClick = [this](toolkit::Component& s) { SpeedButton_FlashMapClick(s); };
  BTN_FlashMapClose.OnClick = [this](toolkit::Component& s) { BTN_FlashMapCloseClick(s); };
}

int FlashMapPanel::SelectedPort() const {
  for (int port = 0; port < kUiPortCount; ++port) {
    if (!window_.Find<toolkit::SpeedButton>("SBT_Device%d", port + 1).Down()) continue;
    if (PortHasDrive(PortMap[port])) return port;
  }
  return -1;
}

void FlashMapPanel::SpeedButton_FlashMapClick(toolkit::Component&) {
  const int port = SelectedPort();
  if (port < 0) {
    ShowErrorMessage("No device selected !!");
    return;
  }
  PC_Main.SetEnabled(false);
  PL_Device.SetEnabled(false);
  PL_Header.SetEnabled(false);
  ListView_IDTable.ClearItems();
  PL_FlashMap.SetLeft(kPanelLeft);
  PL_FlashMap.SetTop(kPanelTop);
  PL_FlashMap.BringToFront();
  PL_FlashMap.Show();

  QV5813RN& drive = *PortMap[port].Controller;
  std::vector<uint8_t> flashId(kFlashIdBlockLength);
  std::vector<uint8_t> driveInfo(kDriveInfoSize);
  if (drive.ReadFlashId(flashId.data(), kFlashIdBlockLength, kFlashIdReadArgument) == 0 &&
      drive.ReadDriveInfo(driveInfo.data(), kDriveInfoSize) == 0) {
    const bool rom = flashId[kFlashIdRunModeOffset] == kRunModeRom;
    const uint8_t channelMask = rom ? kAllFourPresent : driveInfo[kDriveInfoChannelMask];
    const uint8_t ceMask = rom ? kAllFourPresent : driveInfo[kDriveInfoCeMask];
    for (int ch = 0; ch < kFlashMapChannels; ++ch) {
      toolkit::Memo& memo = *MO_FlashMapCH[ch];
      memo.SetScrollBars(toolkit::ScrollBars::None);
      memo.Clear();
      for (const std::string& line : FlashMapChannelLines(flashId, channelMask, ceMask, ch)) memo.AddLine(line);
      memo.Repaint();
    }
  }
  LB_FlashMapTitle.Repaint();
}

void FlashMapPanel::BTN_FlashMapCloseClick(toolkit::Component&) {
  PL_Header.SetEnabled(true);
  PL_Device.SetEnabled(true);
  PC_Main.SetEnabled(true);
  PL_FlashMap.Hide();
}
