/*
 * Puts several program backends behind one, asking them in list order and passing the call on
 * unchanged. The choice is made anew on each call, so nothing is remembered between a query and a
 * later start.
 */
#pragma once
// The outside programs that the simulated machine runs itself, each served by its stand-in: a
// start goes to the first stand-in that provides the program's file.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/LastError.h"
#include "platform/ErrorCodes.h"
#include "platform/ShellExecute.h"

namespace sim {

class StandInPrograms : public platform::ProgramBackend {
 public:
  explicit StandInPrograms(std::vector<platform::ProgramBackend*> standIns) : standIns_(std::move(standIns)) {}

  bool Provides(const std::filesystem::path& program) override { return Provider(program) != nullptr; }
  bool IsSystemProgram(const std::filesystem::path& program) override {
    platform::ProgramBackend* provider = Provider(program);
    return provider != nullptr && provider->IsSystemProgram(program);
  }
  std::unique_ptr<platform::RunningProgram> Start(const std::filesystem::path& program, const std::string& parameters,
                                                  const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& workingFolder, int show) override {
    platform::ProgramBackend* provider = Provider(program);
    // A program that nobody provides is reported like a missing file: a null result, with the
    // reason in the last error.
    if (provider == nullptr) {
      platform::SetLastError(platform::ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    return provider->Start(program, parameters, arguments, workingFolder, show);
  }

 private:
  // The order of the constructor's list decides when two backends provide the same path. Null
  // means that none does, and the callers above test for it.
  platform::ProgramBackend* Provider(const std::filesystem::path& program) const {
    auto found = std::find_if(standIns_.begin(), standIns_.end(),
                              [&program](platform::ProgramBackend* standIn) { return standIn->Provides(program); });
    return found == standIns_.end() ? nullptr : *found;
  }

  // Not owned: the backends must outlive this object, and no entry may be null.
  std::vector<platform::ProgramBackend*> standIns_;
};

}  // namespace sim
