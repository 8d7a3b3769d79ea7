#include "device/BoardRequest.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/Thread.h"

namespace {

// One request on its way: the board's device, the block and the data it carries, all its own,
// and the thread that waits for the board.
struct PendingBoardRequest {
  PendingBoardRequest(const StorageDevice& board, const SRB_ExecSCSICmd& sent)
      : device(board), block(sent), data(sent.SRB_BufLen), thread([this] { device.ExecSrb(&block, true); }) {
    if (sent.SRB_BufPointer != nullptr) std::copy_n(sent.SRB_BufPointer, sent.SRB_BufLen, data.begin());
    block.SRB_BufPointer = data.empty() ? nullptr : data.data();
  }

  StorageDevice device;
  SRB_ExecSCSICmd block;
  std::vector<uint8_t> data;
  platform::Thread thread;  // last: its body uses every field above
};

std::mutex leftBehindMutex;

// Never destroyed: a request still waiting at the program's end is not joined.
std::vector<std::unique_ptr<PendingBoardRequest>>& LeftBehind() {
  static auto* requests = new std::vector<std::unique_ptr<PendingBoardRequest>>;
  return *requests;
}

void ReleaseAnsweredRequests() {
  std::erase_if(LeftBehind(),
                [](const std::unique_ptr<PendingBoardRequest>& request) { return request->thread.Finished(); });
}

void TraceUnanswered(const StorageDevice& board, const SRB_ExecSCSICmd& block) {
  const uint8_t* cdb = block.CDBByte;
  platform::DebugPrintf("[Tester]Board %s did not answer %02X %02X %02X %02X within %u ms", board.GetPath(), cdb[0],
                        cdb[1], cdb[2], cdb[3], kBoardRequestBoundMs);
}

}  // namespace

bool ExecBoardRequest(const StorageDevice& board, SRB_ExecSCSICmd& block) {
  auto request = std::make_unique<PendingBoardRequest>(board, block);
  request->thread.Resume();
  if (!request->thread.WaitFor(kBoardRequestBoundMs)) {
    TraceUnanswered(board, block);
    block.SRB_Status = SS_PENDING;
    std::lock_guard lock(leftBehindMutex);
    ReleaseAnsweredRequests();
    LeftBehind().push_back(std::move(request));
    return false;
  }
  uint8_t* const buffer = block.SRB_BufPointer;
  block = request->block;
  block.SRB_BufPointer = buffer;
  if (buffer != nullptr) std::copy(request->data.begin(), request->data.end(), buffer);
  return true;
}

bool BoardRequestsUnanswered() {
  std::lock_guard lock(leftBehindMutex);
  ReleaseAnsweredRequests();
  return !LeftBehind().empty();
}
