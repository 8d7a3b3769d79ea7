/*
 * Finds the one-slot power boards among the physical disks and switches their slots, all by SCSI
 * pass-through requests. FindOneSlotPowerBoard recognises a board by its INQUIRY texts and stores
 * its path in a record; the two Do functions later reopen that path and send the power command.
 * Both commands end in OneSlotScsiPassThrough, which picks the request form by the data length and
 * reports a failure in OneSlotLastError.
 */
#include "device/OneSlotPowerBoard.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "platform/DebugOutput.h"
#include "platform/ErrorCodes.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/StorageIoControl.h"

// Each command zeroes this record before it is sent, so a later success also wipes an earlier
// failure; read it before the next command.
OneSlotPassThroughError OneSlotLastError = {};

namespace {

constexpr uint32_t kDirectFromLength = 8;
constexpr uint8_t kSenseLength = 24;
constexpr uint32_t kOneSlotInquiryLength = 36;
constexpr uint32_t kPowerReplyLength = 36;
constexpr uint32_t kPowerTimeoutSeconds = 30, kInquiryTimeoutSeconds = 5;

// The direct form: the structure and its sense data in one 80-byte block.
struct DirectBlock {
  platform::ScsiPassThroughDirect sptd;
  uint8_t sense[80 - sizeof(platform::ScsiPassThroughDirect)];
};
static_assert(sizeof(DirectBlock) == 80);

// The buffered form: the structure, its sense data, and the data from byte 80 on.
inline constexpr size_t kBufferedDataOffset = 80;
// With the 56-byte structure of 64-bit Windows, sense has 80 - 56 = 24 bytes, exactly
// kSenseLength; a larger value there would let sense data run into data.
struct BufferedBlock {
  platform::ScsiPassThrough spt;
  uint8_t sense[kBufferedDataOffset - sizeof(platform::ScsiPassThrough)];
  uint8_t data[512];
};
static_assert(offsetof(BufferedBlock, data) == kBufferedDataOffset);
static_assert(sizeof(BufferedBlock) == 592);

// Fills what both structures share. Fields not set here keep the zeros of the caller's memset, so
// the block must be cleared first.
template <typename Header>
void FillHeader(Header& header, const uint8_t* cdb, uint8_t cdbLength, uint32_t dataLength, uint32_t timeoutSeconds,
                uint32_t senseOffset) {
  header.Length = sizeof header;
  header.CdbLength = cdbLength;
  header.SenseInfoLength = kSenseLength;
  header.DataIn = platform::SCSI_IOCTL_DATA_IN;
  header.DataTransferLength = dataLength;
  header.TimeOutValue = timeoutSeconds;
  header.SenseInfoOffset = senseOffset;
  std::memcpy(header.Cdb, cdb, std::min<size_t>(cdbLength, sizeof header.Cdb));
}

platform::DeviceHandle OpenBoard(const char* path) {
  return platform::DeviceHandle::Open(path, platform::GENERIC_READ | platform::GENERIC_WRITE,
                                      platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE);
}

// Does not look at the found flag, so the record must be one that FindOneSlotPowerBoard filled. A
// failed command leaves its trace only in OneSlotLastError.
void SwitchBoard(const OneSlotTesterRecord* record, bool on, const char* function) {
  std::string path(platform::FieldText(record->path));
  platform::DeviceHandle handle = OpenBoard(path.c_str());
  if (!handle.IsValid()) {
    platform::DebugPrintf("[RUReze]<%s> : %s, Get handle fail\n", function, path.c_str());
    return;
  }
  SetOneSlotPower(handle, on);
}

}  // namespace

bool OneSlotScsiPassThrough(OneSlotPassThroughError* error, const uint8_t* cdb, uint8_t cdbLength,
                            uint32_t dataLength, uint8_t* data, uint32_t timeoutSeconds,
                            platform::DeviceHandle& handle) {
  std::memset(error, 0, sizeof *error);
  // An invalid handle gives false with an all-zero record: false together with errorClass 0 means
  // that nothing was sent.
  if (!handle.IsValid()) return false;
  bool called;
  uint8_t status, senseKey;
  if (dataLength >= kDirectFromLength) {
    auto block = std::make_unique<DirectBlock>();
    std::memset(block.get(), 0, sizeof *block);
    FillHeader(block->sptd, cdb, cdbLength, dataLength, timeoutSeconds, offsetof(DirectBlock, sense));
    block->sptd.DataBuffer = data;
    called = handle.IoControl(platform::IOCTL_SCSI_PASS_THROUGH_DIRECT, block.get(), sizeof *block, block.get(),
                              sizeof *block);
    status = block->sptd.ScsiStatus;
    senseKey = block->sense[2];
  } else {
    auto block = std::make_unique<BufferedBlock>();
    std::memset(block.get(), 0, sizeof *block);
    FillHeader(block->spt, cdb, cdbLength, dataLength, timeoutSeconds, offsetof(BufferedBlock, sense));
    block->spt.DataBufferOffset = kBufferedDataOffset;
    // Only the structure goes in; structure, sense data and data come back, so 4 data bytes make
    // an output length of 80 + 4 = 84.
    called = handle.IoControl(platform::IOCTL_SCSI_PASS_THROUGH, block.get(), sizeof block->spt, block.get(),
                              kBufferedDataOffset + dataLength);
    // The copy does not wait for the SCSI status, so data may change although the function returns
    // false.
    if (called) std::memcpy(data, block->data, dataLength);
    status = block->spt.ScsiStatus;
    senseKey = block->sense[2];
  }
  if (called && status == 0) return true;
  error->callResult = called;
  error->scsiStatus = status;
  error->senseKey = senseKey;
  // A call that went through but ended with SCSI status 2 gives callResult 1, systemError 0 and
  // kOneSlotErrorOther.
  if (!called) {
    error->systemError = platform::GetLastError();
    error->errorClass = error->systemError == platform::ERROR_SEM_TIMEOUT    ? kOneSlotErrorTimeout
                        : error->systemError == platform::ERROR_DEV_NOT_EXIST ? kOneSlotErrorDeviceGone
                                                                              : kOneSlotErrorOther;
  } else {
    error->errorClass = kOneSlotErrorOther;
  }
  return false;
}

bool SetOneSlotPower(platform::DeviceHandle& handle, bool on) {
  const uint8_t cdb[12] = {0xC0, 0x52, static_cast<uint8_t>(on ? 0x01 : 0x00), 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x08};
  uint8_t reply[kPowerReplyLength] = {};
  return OneSlotScsiPassThrough(&OneSlotLastError, cdb, sizeof cdb, sizeof reply, reply, kPowerTimeoutSeconds, handle);
}

bool OneSlotInquiry(platform::DeviceHandle& handle, uint8_t out[36]) {
  const uint8_t cdb[6] = {0x12, 0x00, 0x00, 0x00, kOneSlotInquiryLength, 0x00};
  return OneSlotScsiPassThrough(&OneSlotLastError, cdb, sizeof cdb, kOneSlotInquiryLength, out, kInquiryTimeoutSeconds,
                                handle);
}

// The record is written only on a match; after a failed probe an old entry stays as it was.
bool FindOneSlotPowerBoard(int diskNumber, OneSlotTesterRecord* record) {
  std::string path = platform::Format("\\\\.\\PhysicalDrive%d", diskNumber);
  platform::DeviceHandle handle = OpenBoard(path.c_str());
  if (!handle.IsValid()) {
    platform::DebugPrintf("[RUReze] : PhysicalDrive%d, Get handle fail\n", diskNumber);
    return false;
  }
  uint8_t inquiry[kOneSlotInquiryLength] = {};
  // Standard INQUIRY data holds the vendor from byte 8 and the product from byte 16. Only 3 and 8
  // characters are compared, so the padding after them does not matter.
  if (!OneSlotInquiry(handle, inquiry) || std::memcmp(inquiry + 8, "QVX", 3) != 0 ||
      std::memcmp(inquiry + 16, "QVPWR447", 8) != 0) {
    return false;
  }
  record->found = 1;
  platform::CopyToField(record->path, path);
  return true;
}

void DoPowerOnOneSlot447Tester(const OneSlotTesterRecord* record) {
  SwitchBoard(record, true, "DoPowerOnOneSlot447Tester");
}

void DoPowerOffOneSlot447Tester(const OneSlotTesterRecord* record) {
  SwitchBoard(record, false, "DoPowerOffOneSlot447Tester");
}
