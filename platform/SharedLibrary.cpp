/*
 * Owns one dlopen handle, passed on by moves and closed by the last owner, so addresses got from
 * Symbol must not be used after that.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

namespace platform {

namespace {
thread_local std::string lastLoadError;
}

std::optional<SharedLibrary> SharedLibrary::Load(const std::string& path) {
  void* handle = ::dlopen(ResolvePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Reading dlerror also clears it, so it is read once and kept for ErrorText. It may be null,
    // which a std::string cannot be made from.
    const char* text = ::dlerror();
    lastLoadError = text ? text : "";
    SetLastError(ERROR_MOD_NOT_FOUND);
    return std::nullopt;
  }
  return SharedLibrary(handle);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  // Without this test, a move to itself would close the library it keeps.
  if (this != &other) {
    if (handle_) ::dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  if (handle_) ::dlclose(handle_);
}

void* SharedLibrary::Symbol(const std::string& name) const {
  void* address = handle_ ? ::dlsym(handle_, name.c_str()) : nullptr;
  if (!address) SetLastError(ERROR_PROC_NOT_FOUND);
  return address;
}

std::string SharedLibrary::ErrorText() { return lastLoadError; }

}  // namespace platform
