#pragma once
// What every entry of a stand-in library goes through: its call is recorded, its faults are
// applied, and a failure leaves its reason in status-table bytes 0 and 1. Each library has its
// own recorder and faults.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "maker/common/CallRecorder.h"
#include "maker/common/EntryFaults.h"

namespace maker {

// Status-table byte 0 of a failed call (byte 1 gives the detail named).
enum StatusCode : uint8_t {
  kStatusNone = 0x00,
  kStatusNoDrive = 0x01,       // the slot holds no drive of the last open
  kStatusNotReached = 0x02,    // the drive did not answer (switched off, removed); byte 1: 0
  kStatusRefused = 0x03,       // the drive failed the command; byte 1: its NVMe status code
  kStatusBadArgument = 0x04,   // a buffer missing or too small for what was asked
  kStatusCheckFailed = 0x05,   // the drive answered, but not what the entry checks for
};

void SetStatus(uint8_t* status, uint8_t byte0, uint8_t byte1);

// The library's name in the bench description's [MakerFault<k>] rules; each library defines it.
extern const char* const kLibraryName;

struct LibraryServices {
  CallRecorder calls;
  EntryFaults faults{kLibraryName};
};
LibraryServices& Services();

// Records the call and applies the entry's faults. False when the call must fail now (with the
// rule's status bytes, or kStatusNotReached after a hang); `driveGone` tells a hang when to end.
bool BeginEntry(std::string_view entry, int32_t slot, uint8_t* status, std::span<const uint64_t> arguments,
                const std::function<bool()>& driveGone);

}  // namespace maker
