#pragma once
// The plain data that a run's workers read of the station's records, copied once on the main
// thread as the run starts: the station options and the configuration, the run-file store with
// its ISP images, the run's result folder, the barcode batch, the station's bridge and
// command-line modes, the serials of the run's ports, and the libraries' entry table with the
// loads it points into. The workers of one run share it, read-only. A worker that outlives its
// run (engine/PortWorkerEnd.h) keeps its run's copy, so the main thread may change the records,
// load the next run's files and bind the libraries again while it still runs.

#include <cstdint>
#include <memory>
#include <string>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "engine/BarcodeInput.h"
#include "engine/DllEntryPoints.h"
#include "engine/MPFileStore.h"
#include "engine/PortSerialFileNames.h"
#include "platform/SharedLibrary.h"

struct RunSnapshot {
  // The station's records as they are now, for a run of the ports in `ports`.
  explicit RunSnapshot(uint32_t ports);
  RunSnapshot(const RunSnapshot&) = delete;
  RunSnapshot& operator=(const RunSnapshot&) = delete;

  __SYSTEM_INI Options;         // SystemIniSetting
  _TestProcedureStruct Config;  // MPParameter
  // MPFileStore; its ISP buffers are the snapshot's own copies (null where the store had none).
  RunFileStore Files;
  std::string TestResultFolder;
  bool BarcodeInputDone;
  char BarcodeSN[kUiPortCount][kBarcodeSerialSize];
  uint8_t UsbBridgeMode;
  uint8_t AutoRunMode;
  RunSerials Serials;     // of the run's ports, for the files a worker keeps under its serial
  DllEntryTable Entries;  // DllEntryPoints
  // The loads of the two libraries that Entries points into, kept in the process with it.
  std::shared_ptr<const platform::SharedLibrary> PretestLibrary;
  std::shared_ptr<const platform::SharedLibrary> CommandLibrary;

 private:
  // The ISP buffers of Files: the run's image, the A1 and the A2 core-0 images.
  std::unique_ptr<uint8_t[]> ispBuffers_[3];
};

// A snapshot of the station's records now for a run of `ports`; main thread only.
std::shared_ptr<const RunSnapshot> TakeRunSnapshot(uint32_t ports);
