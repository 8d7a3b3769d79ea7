/*
 * Puts the shared run-state globals back to zero or empty, one after another, so that a new main
 * window starts without the flags, counts or texts of an earlier run.
 */
#include "station/GlobalVariables.h"

#include <cstring>

#include "config/LightSwitchItem.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/DriveScan.h"
#include "device/MessageFunctions.h"
#include "engine/BarcodeInput.h"
#include "engine/MPFileStore.h"
#include "engine/PortRunSummary.h"
#include "engine/RunState.h"
#include "engine/VendorLibraries.h"
#include "engine/VendorLibraryScan.h"
#include "station/FixtureSwitching.h"
#include "station/TMainForm.h"

void InitGlobalVariables() {
  OneSlotTesterPresent = 0;
  ClearOneSlotTesterTable();
  LightSwitchItemRecord = __LIGHT_SWITCH_ITEM{};
  DoNotPowerOff = 0;
  MPParameter.Clear();
  ClearPortRunSummaries();
  RepeatMPChecked = 0;
  ClearBarcodeInput();
  // The settings must be loaded before this call, because they decide here whether the memory is
  // allocated; with ReadRDTThenPowerOff at 0 the && skips the allocation. A failure is shown and
  // the remaining resets still run.
  if (SystemIniSetting.ReadRDTThenPowerOff != 0 && !AllocateRdtResultMemory()) {
    ShowErrorMessage("RDT Result Memory Init Fail");
  }
  MPRunFinished = 0;
  TesterPowerRestored = 0;
  RdtPowerOffPending = 0;
  DeviceChangeStopDone = 0;
  OneButtonRdtRun = 0;
  StartupFailed = 0;
  PassCount = 0;
  FailCount = 0;
  TotalTestCount = 0;
  StopAllOnError = 0;
  QcRunMode = 0;
  std::memset(PretestDllVersionText, 0, sizeof PretestDllVersionText);
  std::memset(ToolVersionText, 0, sizeof ToolVersionText);
  ClearRunVersionTexts();
  UsbBridgeMode = 0;
  std::memset(ScannedDeviceIdTexts, 0, sizeof ScannedDeviceIdTexts);
  FfuRunMode = 0;
  AutoRunMode = 0;
}
