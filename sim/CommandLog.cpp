/*
 * Keeps a bounded history of requests behind one mutex; readers get copies, so they can examine
 * entries while other threads add more.
 */
#include "sim/CommandLog.h"

#include <cstring>

namespace sim {

platform::NvmeCommand LogEntry::Nvme() const {
  platform::NvmeCommand command{};
  // Copies no more than the shorter of the two, so a short or empty command leaves the remaining
  // fields zero.
  std::memcpy(&command, this->command.data(), std::min(sizeof command, this->command.size()));
  return command;
}

uint64_t LogEntry::Detail(const std::string& key) const {
  auto found = details.find(key);
  // A missing detail looks the same as a stored 0.
  return found == details.end() ? 0 : found->second;
}

void CommandLog::SetRecording(bool on) {
  std::lock_guard lock(mutex_);
  recording_ = on;
}

void CommandLog::Add(LogEntry entry) {
  std::lock_guard lock(mutex_);
  if (!recording_) return;
  if (entries_.size() >= kCapacity) entries_.pop_front();
  entries_.push_back(std::move(entry));
}

std::vector<LogEntry> CommandLog::Entries() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

std::vector<LogEntry> CommandLog::Entries(Layer layer) const {
  std::lock_guard lock(mutex_);
  std::vector<LogEntry> result;
  for (const LogEntry& entry : entries_) {
    if (entry.layer == layer) result.push_back(entry);
  }
  return result;
}

std::vector<LogEntry> CommandLog::Entries(Layer layer, uint32_t code) const {
  // Takes no lock itself: the overload locks the mutex, which is not recursive, and the filter
  // works on a private copy.
  std::vector<LogEntry> result = Entries(layer);
  std::erase_if(result, [code](const LogEntry& entry) { return entry.code != code; });
  return result;
}

size_t CommandLog::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void CommandLog::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace sim
