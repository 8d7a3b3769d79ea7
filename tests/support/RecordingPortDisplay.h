#pragma once
// The engine's display as the worker tests see it: every call of every port, in order, kept
// under a lock since the workers call at once. A hook sees each call as it comes, on the
// worker's thread.

#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "engine/PortRunDisplay.h"

namespace test_support {

class RecordingPortDisplay : public PortRunDisplay {
 public:
  using Shown = std::variant<PortStatus, DeviceInformation, CompactResult>;
  struct Call {
    int Port;
    Shown What;
  };

  void ShowPortStatus(int port, const PortStatus& status) override { Record(port, status); }
  void ShowDeviceInformation(int port, const DeviceInformation& information) override { Record(port, information); }
  void ShowCompactResult(int port, const CompactResult& result) override { Record(port, result); }

  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // What one port was shown, in order.
  std::vector<Shown> ShownOn(int port) const {
    std::vector<Shown> shown;
    for (const Call& call : Calls()) {
      if (call.Port == port) shown.push_back(call.What);
    }
    return shown;
  }
  // What one port was shown of one kind, in order.
  template <class T>
  std::vector<T> ShownOfKind(int port) const {
    std::vector<T> shown;
    for (const Shown& what : ShownOn(port)) {
      if (const T* value = std::get_if<T>(&what)) shown.push_back(*value);
    }
    return shown;
  }
  // The texts of one port's status lines, in order.
  std::vector<std::string> StatusTexts(int port) const {
    std::vector<std::string> texts;
    for (const PortStatus& status : ShownOfKind<PortStatus>(port)) texts.push_back(status.Text);
    return texts;
  }
  // Forgets every call so far; while no worker runs.
  void Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  // Called with each call before it is recorded; set before the workers run.
  std::function<void(int port, const Shown& what)> OnCall;

 private:
  void Record(int port, Shown what) {
    if (OnCall) OnCall(port, what);
    std::lock_guard lock(mutex_);
    calls_.push_back({port, std::move(what)});
  }

  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace test_support
