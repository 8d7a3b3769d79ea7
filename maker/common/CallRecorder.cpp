/*
 * Copies each call into a fixed-size record under one mutex, so entries on several threads can add
 * while a reader walks the list by index from 0 to Count.
 */
#include "maker/common/CallRecorder.h"

#include <algorithm>
#include <cstring>

namespace maker {

void CallRecorder::SetRecording(bool on) { recording_ = on; }

void CallRecorder::Record(std::string_view entry, int32_t slot, std::span<const uint64_t> arguments) {
  if (!recording_) return;
  MakerCallRecord record{};
  // One byte less than the field at most is copied into the zeroed record, so a longer name is cut
  // but still ends in a null.
  std::memcpy(record.entry, entry.data(), std::min(entry.size(), sizeof record.entry - 1));
  record.slot = slot;
  record.argumentCount = static_cast<uint32_t>(std::min<size_t>(arguments.size(), kMakerMaxRecordedArguments));
  std::copy_n(arguments.begin(), record.argumentCount, record.arguments);
  std::lock_guard lock(mutex_);
  calls_.push_back(record);
}

uint32_t CallRecorder::Count() {
  std::lock_guard lock(mutex_);
  return static_cast<uint32_t>(calls_.size());
}

bool CallRecorder::At(uint32_t index, MakerCallRecord& record) {
  std::lock_guard lock(mutex_);
  // Fails with `record` untouched, as when Clear empties the list after the caller's Count.
  if (index >= calls_.size()) return false;
  record = calls_[index];
  return true;
}

void CallRecorder::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

}  // namespace maker
