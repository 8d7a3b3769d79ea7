// The main window's close path: the tester's power restored after a finished run, and what the
// station holds freed, once no worker runs.

#include "config/SystemIni.h"
#include "engine/MPFileStore.h"
#include "engine/PortWorkerEnd.h"
#include "engine/RunState.h"
#include "engine/VendorLibraries.h"
#include "station/TMainForm.h"

void TMainForm::FormCloseQuery(toolkit::Component&, bool& CanClose) { CanClose = true; }

void TMainForm::FormClose(toolkit::Component&, toolkit::CloseAction&) {
  // A worker that still runs keeps what it uses, an abandoned one too.
  if (RunningPorts() != 0 || AbandonedWorkerRunning()) return;
  // A finished run's drives, and those that an RDT read left off, get their power back.
  const auto restoreTesterPower = [this] {
    if (SystemIniSetting.UseInboxDriver != 0) {
      BTN_PowerOnClick(*this);
    } else {
      BTN_StopClick(*this);
    }
  };
  if (MPRunFinished && !TesterPowerRestored) restoreTesterPower();
  if (SystemIniSetting.ReadRDTThenPowerOff != 0 && RdtPowerOffPending) restoreTesterPower();
  FreeVendorLibraries();
  FreeRdtResultMemory();
  if (SystemIniSetting.KMBMPMode != 0) serialLink.RS232RelatedHandleFree();
  if (SystemIniSetting.ENABLENETCONNECT != 0) tcpLink.Close();
  FreeIspImageBuffers(MPFileStore);
}
