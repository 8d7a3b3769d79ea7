/*
 * Holds the library's one recorder and fault set, and runs an entry's opening step, where a
 * matching fault delays the call, hangs it or fails it.
 */
#include "maker/common/LibraryServices.h"

#include "platform/Clock.h"

namespace maker {

void SetStatus(uint8_t* status, uint8_t byte0, uint8_t byte1) {
  if (!status) return;
  status[0] = byte0;
  status[1] = byte1;
}

LibraryServices& Services() {
  static LibraryServices services;
  return services;
}

bool BeginEntry(std::string_view entry, int32_t slot, uint8_t* status, std::span<const uint64_t> arguments,
                const std::function<bool()>& driveGone) {
  LibraryServices& services = Services();
  // Comes before the fault is matched, so a call that a fault then fails still reaches the
  // recorder.
  services.calls.Record(entry, slot, arguments);
  std::optional<MakerFaultRule> fault = services.faults.Match(entry, slot);
  if (!fault) return true;
  switch (fault->kind) {
    case kMakerFaultSlow: platform::Sleep(fault->delayMs); return true;
    case kMakerFaultHang:
      services.faults.Hang(driveGone);
      SetStatus(status, kStatusNotReached, 0);
      return false;
    default: SetStatus(status, fault->status0, fault->status1); return false;
  }
}

}  // namespace maker
