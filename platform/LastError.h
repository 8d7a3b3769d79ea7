#pragma once
// The calling thread's last error code: set by a platform call that fails, read by the caller
// right after it, as the station does with its system calls.

#include <cstdint>

namespace platform {

uint32_t GetLastError();
void SetLastError(uint32_t code);
// Sets the last error from errno.
void SetLastErrorFromErrno();
// Sets the last error from errno and returns false: the usual end of a failed call.
bool FailWithErrno();
bool FailWith(uint32_t code);

}  // namespace platform
