#pragma once
// The finish prompt that run completion shows when the operator is to change the drives: Restart
// (or Enter) and Stop (or Escape) note the choice and arm the main window's device-change timer,
// whose handler takes the choice up once this modal prompt has closed. Closed by its frame, the
// prompt notes nothing and arms nothing.

#include <cstdint>

#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/Form.h"
#include "toolkit/TextControls.h"

class TFM_MPFinishPopChangeDevice : public toolkit::Form {
 public:
  TFM_MPFinishPopChangeDevice();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  COMPONENT(GroupBox, GroupBox_ChangeDeviceStep);
  COMPONENT(Button, Button_Restart);
  COMPONENT(Button, Stop);
#undef COMPONENT

  void FormShow(toolkit::Component& Sender);
  void Button_RestartClick(toolkit::Component& Sender);
  void StopClick(toolkit::Component& Sender);
  // Enter acts as Restart, Escape as Stop; the key goes no further.
  void FormKeyDown(toolkit::Component& Sender, uint16_t& Key, toolkit::ShiftState Shift);

  // 1 when the last showing ended with Stop.
  uint32_t GetStopChoice() const { return StopChosen; }

  uint32_t RestartChosen = 0;
  uint32_t StopChosen = 0;
};

inline TFM_MPFinishPopChangeDevice* FM_MPFinishPopChangeDevice = nullptr;
