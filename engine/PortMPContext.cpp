/*
 * Gives every port its own context and, on a hand-over, swaps in a fresh one bound to the port.
 */
#include "engine/PortMPContext.h"

#include <utility>

PortContextTable PortMPContexts;

PortContextTable::PortContextTable() {
  // make_unique zeroes the record, so PortMapEntry is null until it is bound.
  for (auto& context : contexts_) context = std::make_unique<PortMPContext>();
}

std::unique_ptr<PortMPContext> PortContextTable::HandOver(int port) {
  auto fresh = std::make_unique<PortMPContext>();
  fresh->PortMapEntry = &PortMap[port];
  fresh->UiPortIndex = static_cast<uint32_t>(port);
  return std::exchange(contexts_[port], std::move(fresh));
}
