#pragma once
// A shared library loaded at run time by path, and the addresses of its exported names.

#include <optional>
#include <string>

namespace platform {

class SharedLibrary {
 public:
  // Nullopt with ERROR_MOD_NOT_FOUND when the library cannot be loaded (see ErrorText).
  static std::optional<SharedLibrary> Load(const std::string& path);

  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  ~SharedLibrary();

  // The exported name's address, or null with ERROR_PROC_NOT_FOUND.
  void* Symbol(const std::string& name) const;
  template <typename Function>
  Function Entry(const std::string& name) const {
    return reinterpret_cast<Function>(Symbol(name));
  }

  // The loader's text for the last failed load in this thread.
  static std::string ErrorText();

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace platform
