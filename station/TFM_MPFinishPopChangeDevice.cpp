/*
 * Notes how the operator answered and enables the main window's timer just before closing. The two
 * flags exclude each other, and each showing clears both, so an old answer cannot be taken for a
 * new one.
 */
#include "station/TFM_MPFinishPopChangeDevice.h"

#include "station/TMainForm.h"
#include "toolkit/KeyCodes.h"

TFM_MPFinishPopChangeDevice::TFM_MPFinishPopChangeDevice() : Form("TFM_MPFinishPopChangeDevice") {
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  OnKeyDown = [this](toolkit::Component& sender, uint16_t& key, toolkit::ShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
  Button_Restart.OnClick = [this](toolkit::Component& sender) { Button_RestartClick(sender); };
  Stop.OnClick = [this](toolkit::Component& sender) { StopClick(sender); };
}

void TFM_MPFinishPopChangeDevice::FormShow(toolkit::Component&) {
  RestartChosen = 0;
  StopChosen = 0;
  Button_Restart.SetFocus();
}

void TFM_MPFinishPopChangeDevice::Button_RestartClick(toolkit::Component&) {
  RestartChosen = 1;
  StopChosen = 0;
  // The choice is stored before the timer is enabled, because the timer's handler acts on it.
  MainForm->TM_DeviceChangeDialog.SetEnabled(true);
  Close();
}

void TFM_MPFinishPopChangeDevice::StopClick(toolkit::Component&) {
  StopChosen = 1;
  RestartChosen = 0;
  MainForm->TM_DeviceChangeDialog.SetEnabled(true);
  Close();
}

void TFM_MPFinishPopChangeDevice::FormKeyDown(toolkit::Component& Sender, uint16_t& Key, toolkit::ShiftState) {
  if (Key == toolkit::VK_RETURN) {
    // Restart has the focus from the start, so an Enter passed on could press it a second time.
    Key = 0;
    Button_RestartClick(Sender);
  } else if (Key == toolkit::VK_ESCAPE) {
    Key = 0;
    StopClick(Sender);
  }
}
