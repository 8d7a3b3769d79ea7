// The namespaces of the simulated drive: Identify Namespace, Namespace Management (create and
// delete) within the capacity budget, Namespace Attachment to the one controller, Format NVM,
// and reads and writes of an attached namespace.

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"
#include "sim/NvmeDrive.h"
#include "sim/NvmeLayouts.h"

namespace sim {

namespace {

constexpr uint32_t kAllNamespaces = 0xFFFFFFFF;
constexpr uint64_t kSlcBlocksPerBlock = 3;

uint64_t BudgetTaken(const SimNamespace& ns) {
  return ns.media.BlockCount() * (ns.slc ? kSlcBlocksPerBlock : 1);
}

NvmeResult CommandSpecific(uint8_t sc) { return NvmeResult::Status(kSctCommandSpecific, sc); }
NvmeResult Generic(uint8_t sc) { return NvmeResult::Status(kSctGeneric, sc); }

}  // namespace

BlockStore* NvmeDrive::Namespace(uint32_t nsid) {
  auto found = namespaces_.find(nsid);
  return found == namespaces_.end() ? nullptr : &found->second.media;
}

SimNamespace* NvmeDrive::Attached(uint32_t nsid) {
  auto found = namespaces_.find(nsid);
  return found == namespaces_.end() || !found->second.attached ? nullptr : &found->second;
}

uint64_t NvmeDrive::UnallocatedBlocks() const {
  uint64_t taken = 0;
  for (const auto& entry : namespaces_) taken += BudgetTaken(entry.second);
  return settings_.capacityBlocks - std::min(taken, settings_.capacityBlocks);
}

// An attached namespace reports its size; an identifier within the controller's range without
// one attached reads as zeros; any other identifier is invalid.
NvmeResult NvmeDrive::IdentifyNamespace(uint32_t nsid, std::span<uint8_t> data) const {
  if (nsid == 0 || nsid > kSimMaxNamespaces) return Generic(kScInvalidNamespace);
  sim::IdentifyNamespace identify{};
  auto found = namespaces_.find(nsid);
  if (found != namespaces_.end() && found->second.attached) {
    const SimNamespace& ns = found->second;
    identify.nsze = identify.ncap = identify.nuse = ns.media.BlockCount();
    uint8_t lbads = 0;
    while ((1u << lbads) < ns.media.BlockSize()) ++lbads;
    // The format in use and, for 512-byte blocks, the 4 KB format the controller also offers,
    // which performs better.
    identify.lbaf[0].lbads = lbads;
    identify.lbaf[0].rp = lbads == 12 ? 0 : 1;
    if (lbads != 12) {
      identify.nlbaf = 1;
      identify.lbaf[1].lbads = 12;
    }
    identify.dlfeat = 0x01;  // deallocated blocks read zeros
    identify.noiob = static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, 131072 / ns.media.BlockSize()));
    Put128(identify.nvmcap, ns.media.BlockCount() * ns.media.BlockSize());
    for (size_t i = 0; i < 8; ++i) identify.eui64[i] = static_cast<uint8_t>(0x58 + nsid * 0x11 + i);
    if (programmed_ && nsid == 1) std::copy(programmed_->eui64.begin(), programmed_->eui64.end(), identify.eui64);
    std::copy(std::begin(identify.eui64), std::end(identify.eui64), identify.nguid + 8);
    identify.slcNamespace = ns.slc ? 1 : 0;
  }
  CopyOut(identify, data);
  return {};
}

// Create (select 0) takes the requested identifier when it is free (NSID 0: the lowest free
// one) and answers it in dword 0; size and capacity must agree (no thin provisioning), LBA
// format 0 only; an SLC namespace takes three times its size of the budget. Delete (select 1)
// of one namespace or of all (NSID FFFFFFFFh, also when there is none) detaches them first.
NvmeResult NvmeDrive::NamespaceManagement(const platform::NvmeCommand& command, std::span<const uint8_t> data) {
  uint32_t select = command.cdw10 & 0x0F;
  uint32_t nsid = command.nsid;
  if (select == 1) {
    if (nsid == kAllNamespaces) {
      namespaces_.clear();
      return {};
    }
    if (namespaces_.erase(nsid) == 0) return Generic(kScInvalidNamespace);
    return {};
  }
  if (select != 0) return Generic(kScInvalidField);
  sim::IdentifyNamespace request{};
  if (data.size() < sizeof request) return Generic(kScInvalidField);
  std::memcpy(&request, data.data(), sizeof request);
  if (nsid == 0 || nsid == kAllNamespaces) {
    nsid = 1;
    while (nsid <= kSimMaxNamespaces && namespaces_.count(nsid)) ++nsid;
  }
  if (nsid > kSimMaxNamespaces || namespaces_.count(nsid)) return CommandSpecific(kScNamespaceIdUnavailable);
  if (request.nsze == 0 || request.ncap != request.nsze) return Generic(kScInvalidField);
  if ((request.flbas & 0x0F) != 0) return CommandSpecific(kScInvalidFormat);
  SimNamespace created{BlockStore(request.nsze, settings_.blockSize), request.slcNamespace == 1, false};
  if (request.nsze > settings_.capacityBlocks || BudgetTaken(created) > UnallocatedBlocks()) {
    return CommandSpecific(kScNamespaceInsufficientCapacity);
  }
  namespaces_.emplace(nsid, std::move(created));
  NvmeResult result;
  result.dw0 = nsid;
  return result;
}

// Attach (select 0) and detach (select 1) of one namespace to the controller list, which must
// name this controller.
NvmeResult NvmeDrive::NamespaceAttachment(const platform::NvmeCommand& command, std::span<const uint8_t> data) {
  uint32_t select = command.cdw10 & 0x0F;
  if (select > 1) return Generic(kScInvalidField);
  if (data.size() < 4) return CommandSpecific(kScControllerListInvalid);
  uint16_t count = platform::LoadLe16(data, 0);
  bool namesThisController = false;
  for (size_t i = 0; i < count && 2 + 2 * i + 1 < data.size(); ++i) {
    namesThisController |= platform::LoadLe16(data, 2 + 2 * i) == kSimControllerId;
  }
  if (count == 0 || !namesThisController) return CommandSpecific(kScControllerListInvalid);
  auto found = namespaces_.find(command.nsid);
  if (found == namespaces_.end()) return Generic(kScInvalidNamespace);
  bool attach = select == 0;
  if (found->second.attached == attach) {
    return CommandSpecific(attach ? kScNamespaceAlreadyAttached : kScNamespaceNotAttached);
  }
  found->second.attached = attach;
  return {};
}

// Formats one attached namespace, or all (NSID FFFFFFFFh), with LBA format 0; the erase count of
// every good flash block grows by one.
NvmeResult NvmeDrive::FormatNvm(const platform::NvmeCommand& command) {
  if (command.nsid != kAllNamespaces && !Attached(command.nsid)) return Generic(kScInvalidNamespace);
  if ((command.cdw10 & 0x0F) != 0) return CommandSpecific(kScInvalidFormat);
  for (auto& [nsid, ns] : namespaces_) {
    if (command.nsid == kAllNamespaces || nsid == command.nsid) ns.media.Clear();
  }
  for (uint16_t& count : eraseCounts_) {
    if (count != kBadBlockEraseCount) count = static_cast<uint16_t>(std::min(count + 1, 0x7FFF));
  }
  ++formatCount_;
  return {};
}

NvmeResult NvmeDrive::ReadWrite(const platform::NvmeCommand& command, std::span<uint8_t> data, bool write) {
  SimNamespace* ns = Attached(command.nsid);
  if (!ns) return Generic(kScInvalidNamespace);
  uint64_t lba = command.cdw10 | uint64_t{command.cdw11} << 32;
  uint64_t blocks = (command.cdw12 & 0xFFFF) + 1;
  BlockStore& media = ns->media;
  if (!media.InRange(lba, blocks)) return Generic(kScLbaOutOfRange);
  uint64_t length = blocks * media.BlockSize();
  if (data.size() < length) return Generic(kScDataTransferError);
  if (write) {
    media.Write(lba, data.first(length));
    ++hostWrites_;
    bytesWritten_ += length;
  } else {
    media.Read(lba, data.first(length));
    ++hostReads_;
    bytesRead_ += length;
  }
  return {};
}

}  // namespace sim
