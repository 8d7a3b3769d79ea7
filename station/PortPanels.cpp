/*
 * Draws the port rows, and in KMBMPMode the operator panels, from PortMap, and turns clicks on
 * them into changes of the port masks. A click ends in Select, which changes a mask and then
 * redraws the rows, so what a button or box shows comes from the mask and not from the click
 * itself. The main page works on SelectedPortMask, which can hold several ports, and other pages
 * on CurrentPortMask. A redraw reads the drives again, whereas a reset blanks the display and
 * leaves map and masks alone.
 */
#include "station/PortPanels.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <string>

#include "config/SystemIni.h"
#include "device/BufferHelpers.h"
#include "device/CommonServices.h"
#include "device/DriveInfoBlock.h"
#include "device/DriveScan.h"
#include "device/FileHelpers.h"
#include "device/FlashIdBlock.h"
#include "device/LayoutBytes.h"
#include "device/TesterBoards.h"
#include "platform/Format.h"
#include "toolkit/Application.h"
#include "toolkit/Form.h"

namespace {

constexpr int kPortButtonRadioGroup = 2;
constexpr int kModeFontSize = 14;
constexpr int kNoCardFontSize = 10;
constexpr uint32_t kBytesPerBlock = 512;
constexpr uint32_t kUsbPortBits = 0x00FFFFFF;
constexpr char kFlashIdFile[] = "File For Linux Tool/FlashID.bin";
constexpr char kNoCardStatus[] = "No Card: Please Check the Device Connection!";
constexpr toolkit::Color kRunModeGrey = toolkit::Color::Rgb(128, 128, 128);

// The rows consist of references, which cannot be filled in later, so the array is built in one
// expression. Port 0 gets the controls numbered 1 and port 11 those numbered 12; a change of
// kUiPortCount needs a change of this list.
std::array<PortRow, kUiPortCount> FindPortRows(toolkit::Form& window) {
  auto row = [&window](int port) {
    const int n = port + 1;
    return PortRow{window.Find<toolkit::Panel>("PL_Device%d", n),      window.Find<toolkit::Label>("LB_Device%d", n),
                   window.Find<toolkit::Panel>("PL_StatusDevice%d", n), window.Find<toolkit::Label>("LB_DeviceStatus%d", n),
                   window.Find<toolkit::Label>("LB_DeviceMode%d", n),  window.Find<toolkit::Gauge>("CG_Device%d", n),
                   window.Find<toolkit::Picture>("IMG_FormatHdd%d", n), window.Find<toolkit::CheckBox>("CB_Device%d", n),
                   window.Find<toolkit::SpeedButton>("SBT_Device%d", n)};
  };
  return {row(0), row(1), row(2), row(3), row(4), row(5), row(6), row(7), row(8), row(9), row(10), row(11)};
}

std::array<OperatorPortPanel, kOperatorPortCount> FindOperatorPanels(toolkit::Form& window) {
  auto panel = [&window](int port) {
    // These names count from 0, unlike those of the rows: port 0 is Panel_Port0.
    return OperatorPortPanel{window.Find<toolkit::Panel>("Panel_Port%d", port),
                             window.Find<toolkit::Label>("Label_PanelDeviceStatus%d", port),
                             window.Find<toolkit::Label>("Label_PanelDeviceSN%d", port)};
  };
  return {panel(0), panel(1), panel(2), panel(3), panel(4), panel(5), panel(6), panel(7)};
}

void ShowMode(toolkit::Label& mode, const char* text, toolkit::Color back, toolkit::Color font) {
  mode.SetCaption(text);
  mode.SetBackColor(back);
  mode.SetFontColor(font);
}

void ShowNoMode(toolkit::Label& mode) { ShowMode(mode, "", toolkit::colors::ButtonFace, toolkit::colors::WindowText); }

// A drive-letter device name ("F:") has a colon as its second character.
bool HasDriveLetter(const char* deviceName) { return deviceName[0] != 0 && deviceName[1] == ':'; }

// Handles the waiting window messages, so that new captions appear while the main thread is still
// busy. Waiting clicks are dispatched too, so another handler can run inside this call.
void RepaintWindow() { toolkit::Application::Instance().ProcessMessages(); }

}  // namespace

PortPanels::PortPanels(toolkit::Form& window)
    : window_(window), Rows(FindPortRows(window)), OperatorPanels(FindOperatorPanels(window)) {
  // The rows share their handlers, which tell the port by the sender's Tag. The Tag of these
  // controls must therefore be the zero-based port.
  for (const PortRow& row : Rows) {
    row.SBT_Device.OnClick = [this](toolkit::Component& sender) { SBT_Device1Click(sender); };
    row.CB_Device.OnMouseUp = [this](toolkit::Component& sender, toolkit::MouseButton button, toolkit::ShiftState shift,
                                     int x, int y) { CB_Device1MouseUp(sender, button, shift, x, y); };
    row.PL_Device.OnMouseDown = [this](toolkit::Component& sender, toolkit::MouseButton button,
                                       toolkit::ShiftState shift, int x, int y) {
      PL_Device1MouseDown(sender, button, shift, x, y);
    };
    auto labelMouseDown = [this](toolkit::Component& sender, toolkit::MouseButton button, toolkit::ShiftState shift,
                                 int x, int y) { LB_Device1MouseDown(sender, button, shift, x, y); };
    row.LB_Device.OnMouseDown = labelMouseDown;
    row.LB_DeviceStatus.OnMouseDown = labelMouseDown;
  }
}

// Decides which mask a choice belongs to, and whether the port buttons work independently or as
// one group.
bool PortPanels::OnMainPage() const { return PC_Main.ActivePage() == &TS_MultiDevice; }

// Callers test the returned pointer instead of the mode: with KMBMPMode set, port 7 has a panel
// and port 8 gets null. The port must not be negative.
const OperatorPortPanel* PortPanels::OperatorPanel(int port) const {
  if (SystemIniSetting.KMBMPMode == 0 || port >= kOperatorPortCount) return nullptr;
  return &OperatorPanels[port];
}

void PortPanels::ResetPortPanels() {
  for (int port = 0; port < kUiPortCount; ++port) {
    ShowEmptyRow(port);
    if (const OperatorPortPanel* panel = OperatorPanel(port)) {
      // ShowEmptyRow has just blanked these captions, so the placeholder texts have to be written
      // after it.
      panel->Label_PanelDeviceStatus.SetFontColor(toolkit::colors::Black);
      panel->Label_PanelDeviceStatus.SetCaption("Status");
      panel->Label_PanelDeviceSN.SetCaption("SN");
      panel->Panel_Port.SetBackColor(toolkit::colors::ButtonFace);
    }
  }
  RepaintWindow();
}

// Writes the reason in red on the row and, where there is one, on the operator panel; without a
// panel the second entry stays null and is skipped. A later refresh of a port with a drive
// replaces the panel's text, but leaves the row's status text unless it has to show No Card.
void PortPanels::ShowNotRun(int port, const std::string& reason) {
  std::array<toolkit::Label*, 2> labels = {&Rows[port].LB_DeviceStatus, nullptr};
  if (const OperatorPortPanel* panel = OperatorPanel(port)) labels[1] = &panel->Label_PanelDeviceStatus;
  for (toolkit::Label* label : labels) {
    if (!label) continue;
    label->SetFontColor(toolkit::colors::Red);
    label->SetCaption(reason);
  }
}

void PortPanels::RefreshPortPanels() {
  // Shared by the whole loop, so one refresh writes the flash ID file once, from the first port
  // that has a drive.
  bool flashIdWritten = false;
  for (int port = 0; port < kUiPortCount; ++port) {
    const PortRow& row = Rows[port];
    // Restores the normal size, since No Card is shown in a smaller font that would otherwise stay
    // after a card was found.
    row.LB_DeviceMode.SetFontSize(kModeFontSize);
    row.CG_Device.SetProgress(0);
    if (PortHasDrive(PortMap[port])) {
      ShowDriveRow(port, flashIdWritten);
    } else {
      ShowEmptyRow(port);
    }
  }
  PL_Tester.SetVisible(IsPlxTesterReady());
  RepaintWindow();
}

// Does not repaint; both callers do that once, after their loop over the ports.
void PortPanels::ShowEmptyRow(int port) {
  const PortRow& row = Rows[port];
  row.SBT_Device.SetCaption("");
  row.SBT_Device.SetGlyph(Image2);
  row.SBT_Device.SetDown(false);
  row.LB_Device.SetCaption(platform::Format("[Port%d]", ShownPortNumber(port)));
  row.LB_DeviceStatus.SetCaption("");
  ShowNoMode(row.LB_DeviceMode);
  row.CG_Device.SetProgress(0);
  row.CB_Device.SetChecked(false);
  row.IMG_FormatHdd.Hide();
  if (const OperatorPortPanel* panel = OperatorPanel(port)) {
    panel->Label_PanelDeviceStatus.SetCaption("");
    panel->Label_PanelDeviceSN.SetCaption("");
  }
}

// The port must have a drive, because its controller pointer is dereferenced at once.
void PortPanels::ShowDriveRow(int port, bool& flashIdWritten) {
  const PortRow& row = Rows[port];
  PortMapEntry& entry = PortMap[port];
  QV5813RN& controller = *entry.Controller;
  const int shown = ShownPortNumber(port);

  // A failed read leaves its buffer as it was: zeroes read as run mode 0.
  char model[64] = {};
  controller.GetModelNumber(model, sizeof model);
  char deviceName[50] = {};
  controller.GetDeviceName(deviceName);
  FlashIdBlock flashId{};
  controller.ReadFlashId(&flashId, sizeof flashId, 0);
  // The capacity is counted in blocks of 512 bytes. For example, 1,000,215,216 blocks are
  // 512,110,190,592 bytes, which the caption's three divisions by 1000 show as 512GB.
  const uint64_t capacityBytes = controller.GetCapacity() * kBytesPerBlock;
  // One byte more than the length passed, so the text still ends in a zero when the read fills all
  // 20 characters. The firmware buffer below follows the same rule.
  char serial[21] = {};
  controller.GetSerialNumber(serial, 20);
  char firmware[9] = {};
  controller.GetFirmwareRevision(firmware, 8);
  char shortModel[41] = {};
  controller.GetModelNumber(shortModel, sizeof shortModel);
  DriveInfoBlock driveInfo{};
  controller.ReadDriveInfo(&driveInfo, sizeof driveInfo);

  if (!flashIdWritten) {
    WriteBinaryFile(AppDir + kFlashIdFile, LayoutBytes(flashId));
    flashIdWritten = true;
  }
  if (const OperatorPortPanel* panel = OperatorPanel(port)) {
    panel->Label_PanelDeviceStatus.SetCaption("Connected");
    panel->Label_PanelDeviceStatus.SetFontColor(toolkit::colors::Green);
    panel->Label_PanelDeviceSN.SetCaption(serial);
  }

  std::string caption =
      capacityBytes < 1000
          ? platform::Format("%.10s\n\rDisk%d:%dMB\n\r ", model, shown, static_cast<int>(capacityBytes))
          : platform::Format("%.10s\n\rDisk%d:%dGB\n\r ", model, shown,
                             static_cast<int>(capacityBytes / 1000 / 1000 / 1000));
  uint8_t runMode = flashId.runMode;
  if (UsbBridgeMode) {
    // Behind the bridge, a capacity of 0 is taken as a missing card, whatever run mode the flash
    // ID gave. The caption then gets no USB port.
    if (capacityBytes == 0) {
      runMode = kRunModeNoCard;
    } else {
      // The low 24 bits of the location word name the USB port, in the same form as in the fixed
      // port file. A word of 0x80020401 gives "F020401" for a drive named "f:", and "Port:020401 "
      // for one without a letter.
      const uint32_t usbPort = controller.GetControllerId() & kUsbPortBits;
      caption += HasDriveLetter(deviceName)
                     ? platform::Format("%c%06X", std::toupper(static_cast<unsigned char>(deviceName[0])), usbPort)
                     : platform::Format("Port:%06X ", usbPort);
    }
  } else if (HasDriveLetter(deviceName)) {
    caption += deviceName;
  }
  // Stored after the bridge check, so the map holds the mode that the row shows, No Card included.
  entry.RunMode = runMode;
  row.SBT_Device.SetCaption(caption);
  row.SBT_Device.SetGlyph(Image1);

  // The port's bit in the mask of the active page, as a bool: with a mask of 0x0B, port 3 gives
  // 0x08 and so true. Button and check box both take this value, which keeps them in step.
  const bool chosen = (OnMainPage() ? SelectedPortMask : CurrentPortMask) & PortBit(port);
  row.SBT_Device.SetDown(chosen);
  row.CB_Device.SetChecked(chosen);
  row.IMG_FormatHdd.SetVisible(HasDriveLetter(deviceName));
  row.LB_Device.SetCaption(platform::Format("[Port%d]FW Rev:%s\rMN:%s\rSN:%s", shown, firmware, shortModel, serial));

  toolkit::Label& mode = row.LB_DeviceMode;
  switch (runMode) {
    case kRunModeRom: ShowMode(mode, "ROM", kRunModeGrey, toolkit::colors::White); break;
    case kRunModeMpisp: ShowMode(mode, "MPISP", kRunModeGrey, toolkit::colors::White); break;
    case kRunModeIsp:
      // The run mode alone does not tell RDT from ISP, so the drive info block decides.
      if (IsRdtDriveInfo(LayoutBytes(driveInfo))) {
        ShowMode(mode, "RDT", toolkit::colors::Blue, toolkit::colors::White);
      } else {
        ShowMode(mode, "ISP", toolkit::colors::Black, toolkit::colors::White);
      }
      break;
    case kRunModeNoCard:
      ShowMode(mode, "No Card", toolkit::colors::ButtonFace, toolkit::colors::Red);
      mode.SetFontSize(kNoCardFontSize);
      row.LB_DeviceStatus.SetCaption(kNoCardStatus);
      row.LB_DeviceStatus.SetFontColor(toolkit::colors::Red);
      break;
    // A run mode without a case of its own leaves the label blank.
    default: ShowNoMode(mode); break;
  }
}

void PortPanels::SetPortButtonGroups() {
  const bool mainPage = OnMainPage();
  for (int port = 0; port < kUiPortCount; ++port) {
    // On the main page a button has a group to itself, 1 to 12, so several can be down at once. On
    // other pages they share one group, which fits the single port that a choice there puts into
    // CurrentPortMask.
    Rows[port].SBT_Device.SetGroupIndex(mainPage ? port + 1 : kPortButtonRadioGroup);
  }
}

// On the main page this sets or clears one bit: with mask 0x05, choosing port 1 gives 0x07.
// Elsewhere the choice replaces the mask, here with 0x02, and releasing a button changes nothing,
// so the current port remains. A port without a drive cannot be chosen; the refresh then puts its
// button and box back to the unchosen state. A port out of range returns before that.
void PortPanels::Select(int port, bool chosen) {
  if (port < 0 || port >= kUiPortCount) return;
  const bool withDrive = PortHasDrive(PortMap[port]);
  if (OnMainPage()) {
    if (withDrive && chosen) {
      SelectedPortMask |= PortBit(port);
    } else {
      SelectedPortMask &= ~PortBit(port);
    }
  } else if (withDrive && chosen) {
    CurrentPortMask = PortBit(port);
  }
  RefreshPortPanels();
}

void PortPanels::SBT_Device1Click(toolkit::Component& Sender) {
  // The cast relies on this handler being bound to speed buttons alone, as the constructor does.
  auto& button = static_cast<toolkit::SpeedButton&>(Sender);
  Select(button.Tag(), button.Down());
}

void PortPanels::CB_Device1MouseUp(toolkit::Component& Sender, toolkit::MouseButton, toolkit::ShiftState, int, int) {
  auto& box = static_cast<toolkit::CheckBox&>(Sender);
  Select(box.Tag(), box.Checked());
}

void PortPanels::PL_Device1MouseDown(toolkit::Component& Sender, toolkit::MouseButton Button, toolkit::ShiftState, int,
                                     int) {
  // A right click asks for the port's report. It needs a controller in the map and a
  // ShowPortReport that has been set; otherwise the click does nothing.
  const int port = Sender.Tag();
  if (Button != toolkit::MouseButton::Right || port < 0 || port >= kUiPortCount) return;
  if (PortMap[port].Controller != nullptr && ShowPortReport) ShowPortReport(port);
}

void PortPanels::LB_Device1MouseDown(toolkit::Component& Sender, toolkit::MouseButton Button, toolkit::ShiftState Shift,
                                     int X, int Y) {
  // A press on a label reaches the label and not the panel, so it is passed on. The label's own
  // Tag supplies the port.
  PL_Device1MouseDown(Sender, Button, Shift, X, Y);
}

// Changes the look of the buttons and blocks the strip until EnableDevicePanel. The masks stay as
// they are, so the next refresh shows the chosen ports again.
void PortPanels::ResetDeviceButtons() {
  PL_Device.SetEnabled(false);
  for (const PortRow& row : Rows) {
    row.SBT_Device.SetGlyph(Image2);
    row.SBT_Device.SetDown(false);
  }
}

void PortPanels::EnableDevicePanel() { PL_Device.SetEnabled(true); }
