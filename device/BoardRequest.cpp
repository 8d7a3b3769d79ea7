#include "device/BoardRequest.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/Thread.h"

namespace {

struct PendingBoardRequest;

// The requests that have gone out to each board (by its device path) and that it has not
// answered yet, and those of them that their callers gave up on. Never destroyed: a request
// still waiting at the program's end is not joined, and it counts its answer here.
struct BoardRequests {
  std::mutex mutex;
  std::map<std::string, uint32_t> unanswered;
  std::vector<std::unique_ptr<PendingBoardRequest>> leftBehind;
};

BoardRequests& Requests() {
  static auto* requests = new BoardRequests;
  return *requests;
}

// Takes a place for a request to the board; false while it has its limit of unanswered ones.
bool TakeRequestPlace(const std::string& board) {
  std::lock_guard lock(Requests().mutex);
  uint32_t& unanswered = Requests().unanswered[board];
  if (unanswered >= kBoardUnansweredRequestLimit) return false;
  ++unanswered;
  return true;
}

void GiveBackRequestPlace(const std::string& board) {
  std::lock_guard lock(Requests().mutex);
  if (--Requests().unanswered[board] == 0) Requests().unanswered.erase(board);
}

// One request on its way: the board's device, the block and the data it carries, all its own,
// and the thread that waits for the board and gives the request's place back once it answers.
struct PendingBoardRequest {
  PendingBoardRequest(const StorageDevice& board, const SRB_ExecSCSICmd& sent)
      : device(board), block(sent), data(sent.SRB_BufLen), thread([this] {
          device.ExecSrb(&block, true);
          GiveBackRequestPlace(device.GetPath());
        }) {
    if (sent.SRB_BufPointer != nullptr) std::copy_n(sent.SRB_BufPointer, sent.SRB_BufLen, data.begin());
    block.SRB_BufPointer = data.empty() ? nullptr : data.data();
  }

  StorageDevice device;
  SRB_ExecSCSICmd block;
  std::vector<uint8_t> data;
  platform::Thread thread;  // last: its body uses every field above
};

// Under the requests' mutex.
void ReleaseAnsweredRequests() {
  std::erase_if(Requests().leftBehind,
                [](const std::unique_ptr<PendingBoardRequest>& request) { return request->thread.Finished(); });
}

void LeaveBehind(std::unique_ptr<PendingBoardRequest> request) {
  std::lock_guard lock(Requests().mutex);
  ReleaseAnsweredRequests();
  Requests().leftBehind.push_back(std::move(request));
}

// The caller's answer to a request that the board did not answer, or that did not go out.
bool Unanswered(const StorageDevice& board, SRB_ExecSCSICmd& block) {
  const uint8_t* cdb = block.CDBByte;
  platform::DebugPrintf("[Tester]Board %s did not answer %02X %02X %02X %02X within %u ms", board.GetPath(), cdb[0],
                        cdb[1], cdb[2], cdb[3], kBoardRequestBoundMs);
  block.SRB_Status = SS_PENDING;
  return false;
}

}  // namespace

bool ExecBoardRequest(const StorageDevice& board, SRB_ExecSCSICmd& block) {
  if (!TakeRequestPlace(board.GetPath())) return Unanswered(board, block);
  auto request = std::make_unique<PendingBoardRequest>(board, block);
  request->thread.Resume();
  if (!request->thread.WaitFor(kBoardRequestBoundMs)) {
    LeaveBehind(std::move(request));
    return Unanswered(board, block);
  }
  uint8_t* const buffer = block.SRB_BufPointer;
  block = request->block;
  block.SRB_BufPointer = buffer;
  if (buffer != nullptr) std::copy(request->data.begin(), request->data.end(), buffer);
  return true;
}

bool BoardRequestsUnanswered() {
  std::lock_guard lock(Requests().mutex);
  ReleaseAnsweredRequests();
  return !Requests().leftBehind.empty();
}
