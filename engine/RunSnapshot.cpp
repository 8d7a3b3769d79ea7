/*
 * Copies the station's global records into one object that a run's workers share as const. The
 * member copies come first; the constructor body then handles the barcode array and gives the
 * snapshot ISP buffers of its own.
 */
#include "engine/RunSnapshot.h"

#include <cstring>

#include "device/DriveScan.h"
#include "engine/RunState.h"
#include "engine/VendorLibraries.h"

namespace {

// A copy of one of the store's ISP buffers; null for a buffer the store does not have.
std::unique_ptr<uint8_t[]> CopyOfIspBuffer(const uint8_t* buffer) {
  if (buffer == nullptr) return nullptr;
  auto copy = std::make_unique_for_overwrite<uint8_t[]>(kIspImageBufferSize);
  std::memcpy(copy.get(), buffer, kIspImageBufferSize);
  return copy;
}

}  // namespace

RunSnapshot::RunSnapshot(uint32_t ports)
    : Options(SystemIniSetting),
      Config(MPParameter),
      Files(MPFileStore),
      TestResultFolder(::TestResultFolder),
      BarcodeInputDone(::BarcodeInputDone),
      UsbBridgeMode(::UsbBridgeMode),
      AutoRunMode(::AutoRunMode),
      Serials(NoteRunSerials(ports)),
      Entries(DllEntryPoints),
      PretestLibrary(PretestDllHandle),
      CommandLibrary(CommandDllHandle) {
  std::memcpy(BarcodeSN, ::BarcodeSN, sizeof BarcodeSN);
  // Copying the store copied only its pointers, so Files still refers to the station's buffers
  // here. Each pointer is redirected to a copy owned by ispBuffers_, which frees it with the
  // snapshot; Files itself must not free them.
  uint8_t** buffers[] = {&Files.IspImageBuffer, &Files.IspImageBufferA1, &Files.IspImageBufferA2};
  for (size_t i = 0; i < std::size(buffers); ++i) {
    ispBuffers_[i] = CopyOfIspBuffer(*buffers[i]);
    *buffers[i] = ispBuffers_[i].get();
  }
}

std::shared_ptr<const RunSnapshot> TakeRunSnapshot(uint32_t ports) {
  return std::make_shared<const RunSnapshot>(ports);
}
