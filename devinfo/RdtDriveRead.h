#pragma once
// The RDT page's read of one drive's RDT result block through the pretest library, with the
// files it leaves: the block as "RDT File/<serial>_RDT.bin", and in "RDT File/DBG/" the
// parameter table (Param.bin), the card-mode buffer (CardMode.bin) and the status table
// (Status.bin after a read that succeeded, "<serial>_Fail_Status.bin" after a failure).
// Main thread.

#include <cstdint>

#include "engine/LoadMPFiles.h"
#include "engine/RdtResultBlock.h"
#include "toolkit/Form.h"
#include "toolkit/TextControls.h"

// What the read takes from the window: the port labels LB_Device<n> that show the serials, the
// RDT page's result field (progress and failures) and firmware-version field, and what the
// load of the run files takes from the main window.
struct RdtDriveReadPage {
  const toolkit::Form& Window;
  toolkit::Edit& Edit_RDTResult;
  toolkit::Edit& Edit_RDTFWVer;
  RunFileInputs RunFiles;
};

// Reads the RDT result block of the drive of UI port `port`, whose controller id is
// `controllerId`, into `block`; true only when every step succeeded and the block was saved.
// Every failure is shown in red in the result field.
bool ReadRDTResultFromDrive(const RdtDriveReadPage& page, int port, uint32_t controllerId, RdtResultBlock& block);
