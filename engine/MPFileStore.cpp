/*
 * Owns the one run-file store with the version texts and folder that go with it, and manages the
 * three heap buffers the store points to. Allocating and freeing reach the buffers by index
 * through one helper, while the readiness test names each pointer itself.
 */
#include "engine/MPFileStore.h"

#include <cstring>

#include "platform/ZeroFill.h"

RunFileStore MPFileStore{};

uint32_t RunFlashType = 0;
char MpIspVersionText[kVersionTextSize] = {};
char BootIspA1VersionText[kVersionTextSize] = {};
char BootIspA2VersionText[kVersionTextSize] = {};
std::string TestResultFolder;

namespace {

// Returns the address of the store's pointer, so callers can replace or null it in place. The
// index must be below kIspBufferCount.
uint8_t** IspBuffers(RunFileStore& store, size_t index) {
  uint8_t** buffers[] = {&store.IspImageBuffer, &store.IspImageBufferA1, &store.IspImageBufferA2};
  return buffers[index];
}

constexpr size_t kIspBufferCount = 3;

}  // namespace

void ClearMPFileStore() {
  // Must precede the memset, which would wipe the pointers and leak the buffers.
  FreeIspImageBuffers(MPFileStore);
  std::memset(&MPFileStore, 0, sizeof MPFileStore);  // padding included
}

void ClearRunVersionTexts() {
  std::memset(MpIspVersionText, 0, sizeof MpIspVersionText);
  std::memset(BootIspA1VersionText, 0, sizeof BootIspA1VersionText);
  std::memset(BootIspA2VersionText, 0, sizeof BootIspA2VersionText);
}

bool AllocateIspImageBuffers(RunFileStore& store) {
  for (size_t i = 0; i < kIspBufferCount; ++i) {
    uint8_t*& buffer = *IspBuffers(store, i);
    // A buffer already present keeps its contents.
    if (buffer == nullptr) buffer = platform::NewZeroed(kIspImageBufferSize);
  }
  return IspImageBuffersAllocated(store);
}

bool IspImageBuffersAllocated(const RunFileStore& store) {
  return store.IspImageBuffer != nullptr && store.IspImageBufferA1 != nullptr && store.IspImageBufferA2 != nullptr;
}

void FreeIspImageBuffers(RunFileStore& store) {
  for (size_t i = 0; i < kIspBufferCount; ++i) {
    uint8_t*& buffer = *IspBuffers(store, i);
    delete[] buffer;
    buffer = nullptr;
  }
}
