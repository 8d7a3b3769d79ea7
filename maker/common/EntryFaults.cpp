/*
 * Holds one list of fault rules, from the bench description and from tests, and decides per call
 * which rule applies. Match only picks and counts; acting on the rule is left to its caller, which
 * can use Hang to block. The mutex covers the rules, their counts and the release generation that
 * wakes hanging calls.
 */
#include "maker/common/EntryFaults.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace maker {

namespace {
constexpr uint32_t kHangPollMs = 20;
constexpr int kMaxBenchRules = 100;

// "status:<byte 0>,<byte 1>", "hang" or "slow:<ms>"; false for anything else.
bool ParseEffect(const std::string& text, MakerFaultRule& rule) {
  // Base 0 takes decimal, 0x and leading-zero octal numbers; text that is no number throws and
  // ends in the catch below.
  auto number = [](const std::string& part) { return static_cast<uint32_t>(std::stoul(part, nullptr, 0)); };
  try {
    if (text.rfind("status:", 0) == 0) {
      size_t comma = text.find(',');
      if (comma == std::string::npos) return false;
      rule.kind = kMakerFaultFail;
      // In "status:2,0x81" the first number starts at 7, behind the prefix, and the comma is at 8,
      // which gives the bytes 2 and 81h.
      rule.status0 = static_cast<uint8_t>(number(text.substr(7, comma - 7)));
      rule.status1 = static_cast<uint8_t>(number(text.substr(comma + 1)));
      return true;
    }
    if (text == "hang") {
      rule.kind = kMakerFaultHang;
      return true;
    }
    if (text.rfind("slow:", 0) == 0) {
      rule.kind = kMakerFaultSlow;
      rule.delayMs = number(text.substr(5));
      return true;
    }
  } catch (const std::exception&) {
  }
  // The kind may already be set when a number turns out bad, so `rule` is of use only after true.
  return false;
}
}  // namespace

EntryFaults::EntryFaults(std::string_view library) : library_(library) {}

void EntryFaults::ReadBenchRules() {
  std::vector<Rule> read;
  platform::IniFile bench(platform::ProgramFolder() + "Bench.ini");
  for (int k = 0; k < kMaxBenchRules; ++k) {
    std::string section = platform::Format("MakerFault%d", k);
    // Gaps in the numbering are allowed: a missing section is skipped and does not end the search.
    if (!bench.SectionExists(section)) continue;
    if (!platform::EqualsIgnoreCase(bench.ReadString(section, "Library", "Pretest"), library_)) continue;
    MakerFaultRule rule{};
    std::string entry = bench.ReadString(section, "Entry", "");
    std::memcpy(rule.entry, entry.data(), std::min(entry.size(), sizeof rule.entry - 1));
    rule.slot = bench.ReadInteger(section, "Slot", -1);
    rule.after = static_cast<uint32_t>(bench.ReadInteger(section, "After", 0));
    rule.times = static_cast<uint32_t>(bench.ReadInteger(section, "Times", 1));
    // A rule whose effect cannot be read is left out rather than guessed at.
    if (ParseEffect(bench.ReadString(section, "Fail", ""), rule)) read.push_back({rule, true});
  }
  // The file is read before the lock is taken, so calls in Match do not wait for it. Rules added
  // by tests stay in front with their counts, while the bench rules start again from zero.
  std::lock_guard lock(mutex_);
  std::erase_if(rules_, [](const Rule& rule) { return rule.fromBench; });
  rules_.insert(rules_.end(), read.begin(), read.end());
}

void EntryFaults::Add(const MakerFaultRule& rule) {
  std::lock_guard lock(mutex_);
  rules_.push_back({rule});
}

void EntryFaults::Clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::optional<MakerFaultRule> EntryFaults::Match(std::string_view entry, int32_t slot) {
  std::lock_guard lock(mutex_);
  for (Rule& candidate : rules_) {
    const MakerFaultRule& rule = candidate.rule;
    if (rule.entry[0] != '\0' && entry != rule.entry) continue;
    if (rule.slot >= 0 && rule.slot != slot) continue;
    // Only calls that get this far count; one answered by an earlier rule is not seen by the later
    // ones. With After 2 and Times 3, the calls seen as 0 and 1 pass, 2 to 4 meet the rule and 5
    // passes again. Times 0 sets no end.
    uint32_t seen = candidate.seen++;
    if (seen < rule.after) continue;
    if (rule.times != 0 && seen >= rule.after + rule.times) continue;
    return rule;
  }
  return std::nullopt;
}

void EntryFaults::Hang(const std::function<bool()>& driveGone) {
  std::unique_lock lock(mutex_);
  // A release ends just the hangs that began before it: a later call notes the new generation and
  // waits for the next one.
  uint64_t generation = releaseGeneration_;
  ++hanging_;
  while (releaseGeneration_ == generation) {
    // The drive is asked without the lock so that other calls can match rules or release hangs
    // meanwhile. A release in this gap is not lost, because the generation is compared again.
    lock.unlock();
    bool gone = driveGone();
    lock.lock();
    if (gone) break;
    released_.WaitFor(lock, kHangPollMs, [&] { return releaseGeneration_ != generation; });
  }
  --hanging_;
}

void EntryFaults::ReleaseHangs() {
  std::lock_guard lock(mutex_);
  ++releaseGeneration_;
  released_.NotifyAll();
}

uint32_t EntryFaults::HangingCalls() {
  std::lock_guard lock(mutex_);
  return hanging_;
}

}  // namespace maker
