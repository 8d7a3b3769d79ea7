// The main window's close path: what the station holds is freed once no worker runs.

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
  FreeVendorLibraries();
  FreeRdtResultMemory();
  if (SystemIniSetting.KMBMPMode != 0) serialLink.RS232RelatedHandleFree();
  if (SystemIniSetting.ENABLENETCONNECT != 0) tcpLink.Close();
  FreeIspImageBuffers(MPFileStore);
}
