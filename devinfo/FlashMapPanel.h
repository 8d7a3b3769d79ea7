#pragma once
// The flash map: a panel laid over the main window that shows, per flash channel, the flash id
// that the drive of the port selected in the port strip reports for each CE ("--" where the
// drive has no such channel or CE). While it is shown the rest of the window is disabled.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/PageComponent.h"
#include "device/FlashIdBlock.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

// The memo lines of one channel: one per CE, "CE%-2d" and the six id bytes (" %02X" each) of
// that CE's entry of the flash-ID block, or " --" six times when the masks lack the channel or
// the CE.
std::vector<std::string> FlashMapChannelLines(const FlashIdBlock& flashIdBlock, uint8_t channelMask, uint8_t ceMask,
                                              int channel);

class FlashMapPanel {
 public:
  // Finds the panel's and the window's components and binds the two buttons.
  explicit FlashMapPanel(toolkit::Form& window);

 private:
  toolkit::Form& window_;

 public:
  PAGE_COMPONENT(Panel, PL_FlashMap);
  PAGE_COMPONENT(Label, LB_FlashMapTitle);
  PAGE_COMPONENT(Button, BTN_FlashMapClose);
  PAGE_COMPONENT(SpeedButton, SpeedButton_FlashMap);
  std::array<toolkit::Memo*, kFlashChannels> MO_FlashMapCH;
  // What stays disabled while the panel is shown; the list it clears.
  PAGE_COMPONENT(PageControl, PC_Main);
  PAGE_COMPONENT(Panel, PL_Device);
  PAGE_COMPONENT(Panel, PL_Header);
  PAGE_COMPONENT(ListView, ListView_IDTable);

  // Shows the panel for the first port whose device button is down and whose drive is
  // detected ("No device selected !!" when there is none). A failed read leaves the memos as
  // they were.
  void SpeedButton_FlashMapClick(toolkit::Component& Sender);
  // Hides the panel and enables the window again.
  void BTN_FlashMapCloseClick(toolkit::Component& Sender);

 private:
  // The UI port shown, -1 for none.
  int SelectedPort() const;
};
