#pragma once
// Loading of the run files into the run-file store at the start of a production run (and
// before the Linux tool's file set and the RDT result read): the boot, MPISP and ISP images,
// tables, MP info image, light-switch block, SPI image and manufacturing key file from the
// folders beside the program, after copying the chosen flash family's images into Firmware/.
// Main thread, while no worker runs.

#include <functional>
#include <string>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/OperatorMessage.h"
#include "engine/MPFileStore.h"

// What the run start hands the load besides the files.
struct RunFileInputs {
  std::string FlashPartName;      // the chosen part, as the flash list shows it
  bool DownloadEfuseKey = false;  // the eFuse key download is chosen
  __SYSTEM_INI Options{};
  // Where System.ini's read measured the ISP image layout that Options holds (FirmwareFolder).
  std::string MeasuredFirmwareFolder;
  _TestProcedureStruct Config;    // ProgramRDT, EnableRXBIST and CapacityMethod are read
  // With [OPTION] UseLightSwitchPage: loads the configuration's light-switch table and writes
  // Firmware/LightSwitch5813.bin from it (the light-switch page's LoadLightSwitchCSV, then its
  // BuildLightSwitchBin); false after telling the operator why.
  std::function<bool()> BuildLightSwitchBlock;
};

// Loads every run file into the store and creates the run's test-result folders; sets
// RunFlashType, the version texts and TestResultFolder. True when every file was read. False
// after one message: told, "Cannot Open <path>" for a file that is missing, unreadable or larger
// than its field, why the loaded ISP images cannot hold what the load places into them, or that
// the part's family images imply another layout than the one measured at start (the flags
// LargeCore1Isp, Fw2Firmware and Fw2LargeCore1 of Options place what the run writes into the
// images, so a run never mixes two layouts); shown by the copy routine itself for a failed
// family copy. The store is then partly refreshed.
bool LoadMPFiles(RunFileStore& store, const RunFileInputs& inputs, const OperatorMessageSink& tell);
