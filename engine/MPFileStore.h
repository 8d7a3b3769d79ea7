#pragma once
// The run-file store: the production files of one run and the flash record of the chosen flash
// part. One instance, zeroed when the main window is created, filled on the main thread before
// a run and read-only while the workers run.

#include "device/FlashDatabase.h"

struct RunFileStore {
  // The chosen flash part, loaded by the flash list (TMainForm::CMB_FlashListChange); its 512
  // bytes from kFlashRecordParameterOffset go unchanged into the drive-setting table.
  ::FlashRecord FlashRecord;
};

extern RunFileStore MPFileStore;

void ClearMPFileStore();
