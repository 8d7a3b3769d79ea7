#pragma once
// The entry faults of a stand-in library: rules from the bench description's [MakerFault<k>]
// sections (read again whenever the library finds its drives anew) and from tests
// (MakerTestAddFault).
// A faulty entry fails with chosen status bytes, hangs until its drive goes or a test releases
// it, or is slow.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "maker/MakerTestEntries.h"
#include "platform/ClockCondition.h"

namespace maker {

class EntryFaults {
 public:
  // `library` names the library's rules in the bench description ("Pretest", "Command").
  explicit EntryFaults(std::string_view library);

  void Add(const MakerFaultRule& rule);
  void Clear();
  // Replaces the rules read from the bench description with those it holds now.
  void ReadBenchRules();

  // The rule that this call of the entry on the slot meets, counted; nullopt when none.
  std::optional<MakerFaultRule> Match(std::string_view entry, int32_t slot);

  // Blocks a hanging call until the test releases the hangs or `driveGone` answers true (asked
  // every 20 ms of station time).
  void Hang(const std::function<bool()>& driveGone);
  void ReleaseHangs();
  uint32_t HangingCalls();

 private:
  struct Rule {
    MakerFaultRule rule;
    bool fromBench = false;
    uint32_t seen = 0;
  };

  std::string_view library_;
  std::mutex mutex_;
  platform::ClockCondition released_;
  std::vector<Rule> rules_;
  uint64_t releaseGeneration_ = 0;
  uint32_t hanging_ = 0;
};

}  // namespace maker
