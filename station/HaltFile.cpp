/*
 * Writes an empty marker file, then looks for it every 2000 ms, so its deletion may be noticed
 * only about two seconds later.
 */
#include "station/HaltFile.h"

#include <string>

#include "device/CommonServices.h"
#include "device/FileHelpers.h"
#include "platform/Files.h"

namespace {
constexpr const char* kHaltFileName = "HaltOnError.dbg";
constexpr uint32_t kPollMs = 2000;
}  // namespace

void WaitWhileHaltOnErrorFile(const std::function<bool()>& closing) {
  const std::string path = GetExeFolder() + kHaltFileName;
  if (!WriteBinaryFile(path, {})) return;
  while (platform::FileExists(path)) {
    if (!DelayUnless(kPollMs, closing)) return;
  }
}
