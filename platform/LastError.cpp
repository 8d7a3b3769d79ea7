/*
 * Keeps one error code per thread and translates errno values into the system codes that callers
 * read back. Failing functions can end in FailWithErrno or FailWith, which record the code and
 * give false in one return statement.
 */
#include "platform/LastError.h"

#include <cerrno>

#include "platform/ErrorCodes.h"

namespace platform {

namespace {
thread_local uint32_t lastError = ERROR_SUCCESS;
}

uint32_t ErrorCodeFromErrno(int errnoValue) {
  switch (errnoValue) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    // These four share one code, so a caller cannot tell a read-only file system (EROFS) from a
    // directory (EISDIR).
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ETIMEDOUT: return ERROR_SEM_TIMEOUT;
    case ENODEV:
    case ENXIO: return ERROR_DEV_NOT_EXIST;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    // An errno value not listed above still becomes an error, never ERROR_SUCCESS.
    default: return ERROR_GEN_FAILURE;
  }
}

uint32_t GetLastError() { return lastError; }

void SetLastError(uint32_t code) { lastError = code; }

// Call it straight after the failed call, since library calls in between may overwrite errno.
void SetLastErrorFromErrno() { lastError = ErrorCodeFromErrno(errno); }

bool FailWithErrno() {
  SetLastErrorFromErrno();
  return false;
}

bool FailWith(uint32_t code) {
  lastError = code;
  return false;
}

}  // namespace platform
