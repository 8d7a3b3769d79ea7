#pragma once
// A fixture board that stops answering holds nobody: each request to a board runs on a thread of
// its own, over a copy of the board's device with its own handle and buffers, and its caller
// waits for it only kBoardRequestBoundMs. A request that has not answered by then counts as
// unanswered: the trace names the board and the command, its thread is left behind until the
// board answers it and then ends, and what it reads then reaches no caller. A later request to the
// same board goes out at once, beside the one that hangs; but a board holds at most
// kBoardUnansweredRequestLimit requests that it has not answered (those on their way counted):
// while it holds them, a further request to it fails at once as an unanswered one does, and it
// takes requests again once it answers one.

#include <cstdint>

#include "device/AspiRequestBlock.h"
#include "device/StorageDevice.h"

// How long a caller waits for a board's answer (station milliseconds). A board answers in
// milliseconds.
inline constexpr uint32_t kBoardRequestBoundMs = 3000;
// Two, so that a new request still goes out beside one that hangs.
inline constexpr uint32_t kBoardUnansweredRequestLimit = 2;

// Carries the request block to the board's device (StorageDevice::ExecSrb), with the block's own
// data buffer. True when the board answered within the bound: the block's status, sense and data
// are then the answer's. False when it did not, or when the request did not go out (the board's
// limit of unanswered requests): the block's status is SS_PENDING and its buffer is left as it
// was.
bool ExecBoardRequest(const StorageDevice& board, SRB_ExecSCSICmd& block);

// True while a request that was left behind still waits for its board.
bool BoardRequestsUnanswered();
