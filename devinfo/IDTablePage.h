#pragma once
// The ID-table page of the main window: reads one drive's Identify Controller, Identify
// Namespace, SMART / Health and vendor C6h log pages, its erase-count table or its stored MP
// info block and shows them decoded in the list or as a hex dump in the memo; the way into the
// device-information dialog; and the port strip's device-information buttons. Everything runs
// on the UI thread, outside production runs.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "config/PageComponent.h"
#include "devinfo/IDTablePageReads.h"
#include "devinfo/IdTableRows.h"
#include "device/QV5813RN.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/ListControls.h"
#include "toolkit/TextControls.h"

// IDTableShownPage: which read last filled the page.
inline constexpr int32_t kShownNothing = -1;
inline constexpr int32_t kShownIdentifyController = 1;
inline constexpr int32_t kShownSmart = 3;  // 2 stands for it as well
inline constexpr int32_t kShownVendorLogC6 = 4;
inline constexpr int32_t kShownIdentifyNamespace = 5;
inline constexpr int32_t kShownEraseCount = 6;
inline constexpr int32_t kShownMpInfo = 7;

class IDTablePage {
 public:
  // Finds the page's components in the window and binds their handlers.
  explicit IDTablePage(toolkit::Form& window);

 private:
  toolkit::Form& window_;

 public:
  PAGE_COMPONENT(ComboBox, ComboBox_DiskIndex);
  PAGE_COMPONENT(SpeedButton, SpeedButton_IdentifyController);
  PAGE_COMPONENT(SpeedButton, SpeedButton_IdentifyNamespace);
  PAGE_COMPONENT(SpeedButton, SpeedButton_GetSmart);
  PAGE_COMPONENT(SpeedButton, SpeedButton_GetEraseCnt);
  PAGE_COMPONENT(SpeedButton, SpeedButton_GetC6Page);
  PAGE_COMPONENT(Button, Button_GetMPInfo);
  PAGE_COMPONENT(CheckBox, CheckBox_IdentifyController);
  PAGE_COMPONENT(RadioButton, RadioButton_BinFile);
  PAGE_COMPONENT(CheckBox, CB_Rawdata);
  PAGE_COMPONENT(ListView, ListView_IDTable);
  PAGE_COMPONENT(Memo, MM_Rawdata);

  // Which read last filled the page (kShown...); only a successful read sets it, a failed one
  // clears it with the list and the memo.
  int32_t IDTableShownPage = kShownNothing;

  // Fills the port list with "Port %d" for every UI port that holds a drive (numbered from 1 on
  // the twelve-port fixture, from 0 elsewhere), selects the first, and ticks the Identify
  // Controller page and the binary file kind for a save.
  void ShowIDTableInit();

  void SpeedButton_IdentifyControllerClick(toolkit::Component& Sender);
  void SpeedButton_IdentifyNamespaceClick(toolkit::Component& Sender);
  void SpeedButton_GetSmartClick(toolkit::Component& Sender);
  void SpeedButton_GetEraseCntClick(toolkit::Component& Sender);
  void SpeedButton_GetC6PageClick(toolkit::Component& Sender);
  // The MP info block that the run wrote (8 KB): its MP info area's fields, or the whole block
  // dumped.
  void Button_GetMPInfoClick(toolkit::Component& Sender);
  // Reads the page last shown again, in the form the check box now selects.
  void CB_RawdataClick(toolkit::Component& Sender);

  // The read of one page kind (kShown...; 2 stands for SMART) from the chosen drive, shown as
  // the read buttons show it: true when it was read and shown, false after a message (or with
  // no port listed, or for a kind that names no read).
  bool ReadPage(int32_t page);

  // The drive of the chosen port (the buttons read the selection when they are pressed; a change
  // of it does nothing): the list's entry that the box's text names and the controller
  // of its port; null after a message when the text names no entry or the port has no drive.
  QV5813RN* ChosenDrive();

  // The device-information dialog of a UI port that holds a drive. No control of the window
  // opens it: the two handlers below are bound to none.
  void JumpDeviceInformationDialog(int port);
  void ShowDeviceInformationByPanel(toolkit::Component& Sender);
  void ShowDeviceInformationByLabel(toolkit::Component& Sender);
  // The port strip's TSB_DeviceInformation<n> (Tag: the UI port): runs the companion utility.
  void ShowDeviceInformationByTSBDevice(toolkit::Component& Sender);

  // Set by the window that owns them: shows the device-information dialog of a UI port
  // modally; starts the companion utility for a UI port and returns when it ends.
  std::function<void(int port)> ShowDeviceInformationDialog;
  std::function<void(int port)> OpenLathkit;

 private:
  // One read button: the chosen drive, the read into a zeroed buffer of N bytes, then the page
  // shown (or the failure told).
  template <size_t N>
  bool ReadAndShow(int32_t page, const char* failure, bool (*read)(QV5813RN& drive, std::span<uint8_t, N> data),
                   void (*decode)(std::span<const uint8_t, N> data, IdTableRows& rows));
  bool ReadEraseCount();
  bool ReadMPInfo();
  // The chosen port as the list names it (-1 after a message when it names none).
  int ChosenPort();
  // A successful read: the rows in the list, or the whole buffer dumped into the memo.
  void ShowPage(int32_t page, std::span<const uint8_t> data, const IdTableRows& rows);
  // A failed read: the message, and nothing of an earlier read stays on the page.
  void ShowFailedRead(const char* title, const char* text);
};
