#pragma once
// The device-information dialog of one port's drive: model, serial number, firmware revision,
// ISP version, bad-block counts, the flash ids of one CE per channel (all CEs through
// "Display All"), and on request the drive's card mode decoded. Created once at start-up and
// shown modally for the port given before.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "device/FlashIdBlock.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/Form.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

// The flash ids of the drive: CE, channel, id byte.
using DeviceFlashId = std::array<uint8_t, sizeof(FlashIdEntry::id)>;
using DeviceFlashIds = std::array<std::array<DeviceFlashId, kFlashChannels>, kFlashChipEnables>;

// The card mode of a drive-information block in words: the flash geometry, then the card mode,
// flash parameter and flash option bytes with a line for each bit that has one, CR LF after each
// line.
std::string CardModeText(std::span<const uint8_t> driveInfo);

class TFM_DeviceInfomation : public toolkit::Form {
 public:
  TFM_DeviceInfomation();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  COMPONENT(Panel, Panel1);
  COMPONENT(Edit, EDT_ModelName);
  COMPONENT(Edit, EDT_SN);
  COMPONENT(Edit, EDT_FWVersion);
  COMPONENT(Edit, EDT_RealISPVersion);
  COMPONENT(Edit, Edit_OriginalBadCount);
  COMPONENT(Edit, Edit_PretestBadCount);
  COMPONENT(ComboBox, ComboBox_CE);
  COMPONENT(Button, Button_DisplayAllFlashID);
  COMPONENT(Memo, Memo_CardMode);
  COMPONENT(Button, Button_GetCardMode);
  COMPONENT(Memo, Memo_CID);
  COMPONENT(Button, Button_GetCID);
#undef COMPONENT
  // Edit_CH<c>_ID<b + 1>: id byte b of channel c.
  std::array<std::array<toolkit::Edit*, sizeof(FlashIdEntry::id)>, kFlashChannels> FlashIdEdits;

  // The UI port shown by the next show.
  void SetPort(int port);
  int Port() const { return port_; }

  // Reads the drive (flash-ID block, Identify Controller, drive information) and shows it; each
  // failed read is told and leaves the later fields as they were. A drive not in ISP mode is
  // shown with the card-mode button disabled.
  void FormShow(toolkit::Component& Sender);
  void ComboBox_CEChange(toolkit::Component& Sender);
  void Button_DisplayAllFlashIDClick(toolkit::Component& Sender);
  void Button_GetCardModeClick(toolkit::Component& Sender);
  // Replaces the card-mode memo's text with CardModeText of the block.
  void CardModeParsing(std::span<const uint8_t> driveInfo);

 private:
  void ShowChipEnable(int ce);

  int port_ = -1;
  DeviceFlashIds flashIds_{};
};

inline TFM_DeviceInfomation* FM_DeviceInfomation = nullptr;
