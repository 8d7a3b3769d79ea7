/*
 * Shows the flash ids a drive reports, laid out per channel and CE over a locked main window. A
 * click on the flash-map button picks a port, locks the window, reads the flash-ID and drive-info
 * blocks and hands them with two presence masks to FlashMapChannelLines, whose lines fill that
 * channel's memo. The close button undoes the lock.
 */
#include "devinfo/FlashMapPanel.h"

#include <vector>

#include "device/DriveInfoBlock.h"
#include "device/MessageFunctions.h"
#include "device/PortMap.h"
#include "platform/Format.h"

namespace {

constexpr uint8_t kAllFourPresent = 0x0F;
constexpr uint8_t kFlashIdReadArgument = 1;
constexpr int kPanelLeft = 216;
constexpr int kPanelTop = 230;

}  // namespace

std::vector<std::string> FlashMapChannelLines(const FlashIdBlock& flashIdBlock, uint8_t channelMask, uint8_t ceMask,
                                              int channel) {
  std::vector<std::string> lines;
  for (int ce = 0; ce < kFlashChipEnables; ++ce) {
    std::string text = platform::Format("CE%-2d", ce);
    // Bit n of a mask stands for channel or CE n, and both bits must be set: with channelMask 05h,
    // channel 2 is present (05h >> 2 is 1) and channel 1 is not.
    const bool present = (channelMask >> channel & 1) != 0 && (ceMask >> ce & 1) != 0;
    for (const uint8_t b : flashIdBlock.Entry(ce, channel).id) {
      text += present ? platform::Format(" %02X", b) : std::string(" --");
    }
    lines.push_back(std::move(text));
  }
  return lines;
}

FlashMapPanel::FlashMapPanel(toolkit::Form& window) : window_(window) {
  for (int ch = 0; ch < kFlashChannels; ++ch)
    MO_FlashMapCH[ch] = &window_.Find<toolkit::Memo>("MO_FlashMapCH%d", ch);
  SpeedButton_FlashMap.OnClick = [this](toolkit::Component& s) { SpeedButton_FlashMapClick(s); };
  BTN_FlashMapClose.OnClick = [this](toolkit::Component& s) { BTN_FlashMapCloseClick(s); };
}

int FlashMapPanel::SelectedPort() const {
  // Button names count from 1, ports from 0. A pressed button whose port has no drive is passed
  // over and the search goes on.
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
  // The three controls disabled here must match those enabled in BTN_FlashMapCloseClick; the lock
  // also holds when the reads below fail.
  PC_Main.SetEnabled(false);
  PL_Device.SetEnabled(false);
  PL_Header.SetEnabled(false);
  ListView_IDTable.ClearItems();
  PL_FlashMap.SetLeft(kPanelLeft);
  PL_FlashMap.SetTop(kPanelTop);
  PL_FlashMap.BringToFront();
  PL_FlashMap.Show();

  QV5813RN& drive = *PortMap[port].Controller;
  FlashIdBlock flashId{};
  DriveInfoBlock driveInfo{};
  if (drive.ReadFlashId(&flashId, sizeof flashId, kFlashIdReadArgument) == 0 &&
      drive.ReadDriveInfo(&driveInfo, sizeof driveInfo) == 0) {
    // In ROM mode the drive-info masks are set aside and 0Fh marks channels and CEs 0 to 3 as
    // present, but the drive-info read must still succeed.
    const bool rom = flashId.runMode == kRunModeRom;
    const uint8_t channelMask = rom ? kAllFourPresent : driveInfo.channelMask;
    const uint8_t ceMask = rom ? kAllFourPresent : driveInfo.ceMask;
    for (int ch = 0; ch < kFlashChannels; ++ch) {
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
