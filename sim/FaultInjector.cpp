/*
 * Turns the text form of fault rules into FaultRule values and decides, call by call, which rule
 * strikes a simulated request. ParseFaultTarget and ParseFaultEffect fill a rule, Add stores it,
 * and Check then matches and counts it. A request that has to hang blocks in Hang until
 * ReleaseHangs advances a generation counter. One mutex guards the rules, that counter and the
 * number of hanging requests.
 */
#include "sim/FaultInjector.h"

#include <cctype>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/Paths.h"

namespace sim {

namespace {

// Empty parts are kept, so the result has at least one element: "" gives one empty part and "ata:"
// gives two. Callers may therefore read parts[0] unchecked.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

uint32_t ParseNumber(const std::string& text) {
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: "0x10" is 16, "010" is 8 and "10" is 10.
  unsigned long value = std::strtoul(text.c_str(), &end, 0);
  // Empty text needs its own test, because strtoul stops at the terminator there too and the
  // result would pass as 0.
  if (text.empty() || *end != '\0') throw BenchError("not a number in a fault rule: '" + text + "'");
  return static_cast<uint32_t>(value);
}

std::vector<uint32_t> ParseNumbers(const std::string& text, size_t count) {
  std::vector<uint32_t> numbers;
  for (const std::string& part : Split(text, ',')) numbers.push_back(ParseNumber(part));
  // The exact count is what lets callers index the result directly. An effect without its
  // arguments arrives here as "", which ParseNumber has already refused.
  if (numbers.size() != count) throw BenchError("fault rule needs " + std::to_string(count) + " numbers: '" + text + "'");
  return numbers;
}

}  // namespace

std::string ShortDeviceName(std::string_view name) {
  // For a name shorter than four characters substr returns what there is, so it matches neither
  // prefix and nothing is removed.
  if (name.substr(0, 4) == "\\\\.\\" || name.substr(0, 4) == "\\??\\") name.remove_prefix(4);
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

void ParseFaultTarget(std::string_view text, FaultRule& rule) {
  std::vector<std::string> parts = Split(text, ':');
  static const std::pair<const char*, Layer> layers[] = {
      {"ioctl", Layer::IoControl}, {"scsi", Layer::Scsi}, {"ata", Layer::Ata},
      {"nvme", Layer::Nvme},       {"gpio", Layer::Gpio}, {"control", Layer::MiniportControl},
      {"open", Layer::Open}, {"devicetree", Layer::DeviceTree}, {"service", Layer::Service}};
  for (const auto& [name, layer] : layers) {
    if (platform::EqualsIgnoreCase(parts[0], name)) {
      rule.layer = layer;
      // Only nvme and scsi take a third part. The break leads to the throw below, so "ata:4:1"
      // fails just as an unknown layer name does.
      if (parts.size() > 3 || (parts.size() == 3 && layer != Layer::Nvme && layer != Layer::Scsi)) break;
      // Parts that are absent reset the optionals, so a bare "ioctl" matches any code even if the
      // rule held one before.
      rule.code = parts.size() >= 2 ? std::optional(ParseNumber(parts[1])) : std::nullopt;
      rule.subCode = parts.size() == 3 ? std::optional(ParseNumber(parts[2])) : std::nullopt;
      return;
    }
  }
  throw BenchError("unknown fault target '" + std::string(text) + "'");
}

void ParseFaultEffect(std::string_view text, FaultRule& rule) {
  std::vector<std::string> parts = Split(text, ':');
  const std::string& kind = parts[0];
  // Taken from the original text, not from parts[1], so further colons stay in it: "error:31:2"
  // leaves "31:2", which is then refused as a number.
  std::string arguments = parts.size() > 1 ? std::string(text.substr(kind.size() + 1)) : "";
  if (platform::EqualsIgnoreCase(kind, "error")) {
    rule.kind = FaultKind::Refuse;
    rule.lastError = ParseNumbers(arguments, 1)[0];
  } else if (platform::EqualsIgnoreCase(kind, "check")) {
    std::vector<uint32_t> sense = ParseNumbers(arguments, 3);
    rule.kind = FaultKind::CheckCondition;
    rule.senseKey = static_cast<uint8_t>(sense[0]);
    rule.asc = static_cast<uint8_t>(sense[1]);
    rule.ascq = static_cast<uint8_t>(sense[2]);
  } else if (platform::EqualsIgnoreCase(kind, "ata")) {
    rule.kind = FaultKind::AtaError;
    rule.ataError = static_cast<uint8_t>(ParseNumbers(arguments, 1)[0]);
  } else if (platform::EqualsIgnoreCase(kind, "status")) {
    std::vector<uint32_t> status = ParseNumbers(arguments, 2);
    rule.kind = FaultKind::NvmeStatus;
    rule.sct = static_cast<uint8_t>(status[0]);
    rule.sc = static_cast<uint8_t>(status[1]);
  } else if (platform::EqualsIgnoreCase(kind, "transport") && arguments.empty()) {
    // The effects without arguments require an empty rest; "transport:1" matches no branch and
    // ends in the throw.
    rule.kind = FaultKind::Transport;
  } else if (platform::EqualsIgnoreCase(kind, "timeout") && arguments.empty()) {
    rule.kind = FaultKind::Timeout;
  } else if (platform::EqualsIgnoreCase(kind, "hang") && arguments.empty()) {
    rule.kind = FaultKind::Hang;
  } else if (platform::EqualsIgnoreCase(kind, "baddata") && arguments.empty()) {
    rule.kind = FaultKind::BadData;
  } else if (platform::EqualsIgnoreCase(kind, "short")) {
    rule.kind = FaultKind::ShortData;
    rule.transferred = ParseNumbers(arguments, 1)[0];
  } else {
    throw BenchError("unknown fault effect '" + std::string(text) + "'");
  }
}

FaultInjector::~FaultInjector() {
  // Called before the lock is taken, because ReleaseHangs locks the same non-recursive mutex. The
  // wait that follows keeps the mutex and the condition alive until the last blocked thread has
  // left Hang.
  ReleaseHangs();
  std::unique_lock lock(mutex_);
  hangsChanged_.WaitFor(lock, platform::INFINITE, [this] { return hanging_ == 0; });
}

void FaultInjector::Add(FaultRule rule) {
  std::lock_guard lock(mutex_);
  // Stored in the short form, so that Check has to shorten only the names of the request.
  rule.device = rule.device.empty() ? "" : ShortDeviceName(rule.device);
  rules_.push_back({std::move(rule)});
}

void FaultInjector::Clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

// The earliest added rule that strikes wins. The result is a copy, so it stays valid after the
// lock is released and the rules are cleared.
std::optional<FaultRule> FaultInjector::Check(const std::vector<std::string>& devices, Layer layer, uint32_t code,
                                             std::optional<uint32_t> subCode) {
  std::lock_guard lock(mutex_);
  std::optional<FaultRule> strike;
  for (ActiveRule& active : rules_) {
    const FaultRule& rule = active.rule;
    if (rule.layer != layer || (rule.code && *rule.code != code)) continue;
    // A rule with a sub-code does not match a call that has none, since a filled optional differs
    // from an empty one.
    if (rule.subCode && rule.subCode != subCode) continue;
    if (!rule.device.empty()) {
      bool named = false;
      for (const std::string& device : devices) named = named || ShortDeviceName(device) == rule.device;
      if (!named) continue;
    }
    // Calls are numbered from 0. With after = 2 and times = 1, calls 0 and 1 pass, call 2 strikes
    // and call 3 passes; with times = 0 every call from 2 on strikes.
    uint32_t call = active.calls++;
    bool strikes = call >= rule.after && (rule.times == 0 || call < rule.after + rule.times);
    // The loop goes on after a strike, so that later matching rules count this call too.
    if (strikes && !strike) strike = rule;
  }
  return strike;
}

void FaultInjector::Hang() {
  std::unique_lock lock(mutex_);
  // Remembering the generation at entry means that only a later release ends this hang; a request
  // that arrives after a release blocks again.
  const uint64_t generation = releaseGeneration_;
  ++hanging_;
  hangsChanged_.WaitFor(lock, platform::INFINITE, [&] { return releaseGeneration_ != generation; });
  --hanging_;
  // Wakes the destructor, which waits on the same condition for the count to reach zero.
  hangsChanged_.NotifyAll();
}

void FaultInjector::ReleaseHangs() {
  std::lock_guard lock(mutex_);
  ++releaseGeneration_;
  hangsChanged_.NotifyAll();
}

uint32_t FaultInjector::HangingRequests() {
  std::lock_guard lock(mutex_);
  return hanging_;
}

}  // namespace sim
