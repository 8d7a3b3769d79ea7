#include <cstdint>

#include "device/DriveScan.h"
#include "engine/RunState.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "station/TMainForm.h"

namespace {
// The maker's miniport code that reads the drive's PCIe maximum payload size (4 bytes).
constexpr uint32_t kMaxPayloadSizeControlCode = 0xE0001E44;
}  // namespace

void TMainForm::CheckBox_RepeatMPClick(toolkit::Component&) { RepeatMPChecked = CheckBox_RepeatMP.Checked() ? 1 : 0; }

// The last drive read wins the label; a drive whose read fails is skipped.
void TMainForm::ShowMaxPayloadSize() {
  for (QV5813RN& controller : ControllerObjects) {
    if (!controller.IsDetected()) continue;
    uint32_t maxPayloadSize = 0;
    if (controller.SendQvxCtrl(&maxPayloadSize, sizeof maxPayloadSize, kMaxPayloadSizeControlCode) != 0) continue;
    platform::DebugPrintf("[RUReze]:DataMaxPayloadSize = 0x%X", maxPayloadSize);
    Label_MPS.SetCaption(platform::Format("MPS: 0x%X", maxPayloadSize));
  }
}

void TMainForm::Button_GetMPSClick(toolkit::Component&) { ShowMaxPayloadSize(); }
