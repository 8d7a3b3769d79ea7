#pragma once
// The handle slot that a port's library calls take, looked up at each call: a worker's slot can
// change under it (the run's end that leaves a worker behind gives it a slot that holds no
// drive), so a step that keeps its slot for many calls passes the slot of the moment to each.

#include <atomic>

#include "maker/VendorLibraryEntries.h"

class HandleSlotRef {
 public:
  // A slot that stays as given.
  HandleSlotRef(QvxDriveHandle* slot) : fixed_(slot) {}
  // The slot that `current` holds at each call.
  explicit HandleSlotRef(const std::atomic<QvxDriveHandle*>& current) : current_(&current) {}

  // The slot of the moment, as the libraries' entries take it.
  operator QvxDriveHandle*() const { return current_ != nullptr ? current_->load() : fixed_; }

 private:
  QvxDriveHandle* fixed_ = nullptr;
  const std::atomic<QvxDriveHandle*>* current_ = nullptr;
};
