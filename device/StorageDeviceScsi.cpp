// StorageDevice: the request executor and the SCSI, SAT and ATA requests on top of it.

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "device/StorageDevice.h"
#include "platform/DebugOutput.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace {

// Builds SCSI command blocks, runs them through one executor and translates the answers, with ATA
// commands carried either natively or wrapped in SCSI. A request method fills a block with
// BuildRequest and passes it to RunRequest; ExecSrb makes sure of a handle, and ExecScsiCmd
// converts the block into the system's pass-through structure and the result into a status and
// sense data. ATA requests enter at AtaPassThrough, which branches on the SAT flag: SatPassThrough
// rejoins the SCSI path, the other branch goes straight to the control code. ReadCapacity sets the
// sectors per block from which Read10 and Write10 compute their buffer lengths, so it has to run
// before them on drives with larger blocks.
uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Writes the low `bytes` bytes of the value, highest first, and drops what lies above: 4096 in 3
// bytes becomes 00 10 00.
void PutBigEndian(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// Sense data of an ATA PASS-THROUGH answered with CK_COND: byte 8 is the code of an ATA Status
// Return descriptor, whose error, count, device and status registers stand at 11, 13, 20, 21.
constexpr int kSenseDescriptorCode = 8;
constexpr uint8_t kAtaStatusReturnDescriptor = 0x09;
constexpr int kSenseAtaError = 11, kSenseAtaCount = 13, kSenseAtaDevice = 20, kSenseAtaStatus = 21;
// The error bit of the ATA status register: 0x50 is a success, 0x51 a failure.
constexpr uint8_t kAtaStatusErr = 0x01;

// The largest logical block the pass-through requests and their buffers are sized for.
constexpr uint32_t kLargestBlockLength = 4096;

// 4096 passes (8 sectors, a power of two). 520 fails because it is no multiple of 512, 1536
// because it makes 3 sectors, and 0 because it is below the minimum.
bool IsCarriedBlockLength(uint32_t length) {
  return length >= 512 && length <= kLargestBlockLength && length % 512 == 0 && std::has_single_bit(length / 512);
}

}  // namespace

// Clearing the block first also clears the sense area, which SatPassThrough reads even when the
// drive returned no sense data. The data buffer is only referenced, so it must live until the
// request has run; the command must fit into the block's CDB field.
void StorageDevice::BuildRequest(SRB_ExecSCSICmd* block, uint8_t direction, uint8_t* buffer, uint32_t length,
                                 const uint8_t* cdb, uint8_t cdbLength) const {
  std::memset(block, 0, sizeof *block);
  block->SRB_Cmd = SC_EXEC_SCSI_CMD;
  block->SRB_HaId = static_cast<uint8_t>(port_);
  block->SRB_Target = static_cast<uint8_t>(target_);
  block->SRB_Lun = static_cast<uint8_t>(lun_);
  block->SRB_Flags = direction;
  block->SRB_BufLen = length;
  block->SRB_BufPointer = buffer;
  block->SRB_SenseLen = SENSE_LEN;
  block->SRB_CDBLen = cdbLength;
  std::memcpy(block->CDBByte, cdb, cdbLength);
}

bool StorageDevice::RunRequest(SRB_ExecSCSICmd* block, bool ignoreLockFailure) {
  ExecSrb(block, ignoreLockFailure);
  return block->SRB_Status == SS_COMP;
}

// The result is left in the block's status, including a failed open. Requests that call this while
// holding an open handle reuse it, which lets several commands run in one session.
void StorageDevice::ExecSrb(SRB_ExecSCSICmd* block, bool ignoreLockFailure) {
  RequestHandle request(*this, [&] { return Open(ignoreLockFailure); });
  if (!IsOpen()) {
    block->SRB_Status = SS_ERR;
    return;
  }
  switch (block->SRB_Cmd) {
    // Nothing is sent for these two; they complete at once, though an open handle is still
    // required.
    case SC_HA_INQUIRY:
    case SC_ABORT_SRB: block->SRB_Status = SS_COMP; break;
    case SC_EXEC_SCSI_CMD: block->SRB_Status = ExecScsiCmd(block); break;
    default: block->SRB_Status = SS_ERR; break;
  }
}

// Needs an open handle, which ExecSrb provides. The status is stored in the block as well as
// returned, so both always agree.
uint8_t StorageDevice::ExecScsiCmd(SRB_ExecSCSICmd* block) {
  block->SRB_Status = SS_PENDING;
  ScsiPassThroughBuffer buffer{};
  // SCSI commands go only to a physical drive or a drive letter; a SCSI port is refused before
  // anything is sent.
  if (!IsDisk()) return block->SRB_Status = SS_NO_DEVICE;

  platform::ScsiPassThroughDirect& sptd = buffer.sptd;
  sptd.Length = sizeof sptd;
  sptd.TargetId = block->SRB_Target;
  sptd.Lun = block->SRB_Lun;
  // The lengths come from the block, so both are cut to the size of the fields they describe
  // before anything is copied.
  sptd.CdbLength = std::min<uint8_t>(block->SRB_CDBLen, sizeof sptd.Cdb);
  sptd.SenseInfoLength = std::min<uint8_t>(block->SRB_SenseLen, sizeof buffer.sense);
  // A request without a direction counts as data out; its length of zero means that nothing moves.
  sptd.DataIn = (block->SRB_Flags & SRB_DIR_IN) ? platform::SCSI_IOCTL_DATA_IN : platform::SCSI_IOCTL_DATA_OUT;
  sptd.DataTransferLength = block->SRB_BufLen;
  sptd.TimeOutValue = timeoutSeconds_;
  sptd.DataBuffer = block->SRB_BufPointer;
  // The sense data return in the same structure, behind the pass-through header, and this offset
  // tells the driver where.
  sptd.SenseInfoOffset = offsetof(ScsiPassThroughBuffer, sense);
  std::memcpy(sptd.Cdb, block->CDBByte, sptd.CdbLength);

  size_t senseLength = std::min<size_t>(block->SRB_SenseLen, sizeof block->SenseArea);
  if (!ScsiPassThroughDirect(block, &buffer)) {
    // Read right after the failed call, before another call can replace the error code.
    bool invalidParameter = platform::GetLastError() == platform::ERROR_INVALID_PARAMETER;
    std::memset(block->SenseArea, 0, senseLength);
    // The command did not get through, so the drive supplied no sense data. A minimal fixed-format
    // record (0x70) with a sense key is made up, which lets callers treat this like an error of
    // the drive.
    block->SenseArea[0] = 0x70;
    block->SenseArea[2] = invalidParameter ? 0x05 : 0x04;  // ILLEGAL REQUEST, HARDWARE ERROR
    return block->SRB_Status = invalidParameter ? SS_INVALID_SRB : SS_ERR;
  }
  block->SRB_TargStat = sptd.ScsiStatus;
  block->SRB_HaStat = 0;
  switch (sptd.ScsiStatus) {
    case 0x00: return block->SRB_Status = SS_COMP;
    case 0x02: {
      std::memcpy(block->SenseArea, buffer.sense, std::min(senseLength, sizeof buffer.sense));
      // An ATA pass-through that asks for its registers back ends in CHECK CONDITION even when it
      // worked. It counts as complete if the descriptor is there and the ATA error bit is clear;
      // any other CHECK CONDITION is an error.
      bool ataSuccess = buffer.sense[kSenseDescriptorCode] == kAtaStatusReturnDescriptor &&
                        !(buffer.sense[kSenseAtaStatus] & kAtaStatusErr);
      return block->SRB_Status = ataSuccess ? SS_COMP : SS_ERR;
    }
    default: return block->SRB_Status = SS_ERR;
  }
}

bool StorageDevice::ScsiPassThroughDirect(SRB_ExecSCSICmd*, ScsiPassThroughBuffer* buffer) {
  return Control(platform::IOCTL_SCSI_PASS_THROUGH_DIRECT, buffer, sizeof *buffer, buffer, sizeof *buffer);
}

// READ CAPACITY(10) returns the last block address and the block length, both big-endian. Either
// output may be null, but the sectors per block are updated only when the block length is asked
// for. After a failure or a refused length both outputs are 0.
bool StorageDevice::ReadCapacity(uint64_t* blocks, uint32_t* blockLength) {
  uint8_t data[8] = {};
  const uint8_t cdb[10] = {0x25};
  SRB_ExecSCSICmd block;
  BuildRequest(&block, SRB_DIR_IN, data, sizeof data, cdb, sizeof cdb);
  bool ok = RunRequest(&block, true);
  uint32_t lastLba = ok ? BigEndian32(data) : 0;
  uint32_t length = ok ? BigEndian32(data + 4) : 0;
  blockLengthRefused_ = ok && !IsCarriedBlockLength(length);
  if (blockLengthRefused_) {
    platform::DebugPrintf("[Scan] %s refused: block length %u bytes is not 512 times a power of two up to %u",
                          path_, length, kLargestBlockLength);
    ok = false;
    lastLba = 0;
    length = 0;
  }
  // The count is one more than the last address, added in 64 bits so that 0xFFFFFFFF becomes 2^32
  // and not 0. A last address of 0 is reported as no blocks.
  if (blocks) *blocks = lastLba == 0 ? 0 : uint64_t{lastLba} + 1;
  if (blockLength) {
    *blockLength = length;
    // 4096 bytes give 8 sectors. A failed request has length 0 and falls back to 1, so Read10 and
    // Write10 never compute with zero.
    sectorsPerBlock_ = std::max<uint32_t>(1, length / 512);
  }
  return ok;
}

// `out` must hold 56 bytes; they are cleared first, so a shorter answer ends in zeros.
bool StorageDevice::Inquiry(uint8_t* out) {
  std::memset(out, 0, kInquiryLength);
  const uint8_t cdb[6] = {0x12, 0x00, 0x00, 0x00, kInquiryLength, 0x00};
  SRB_ExecSCSICmd block;
  BuildRequest(&block, SRB_DIR_IN, out, kInquiryLength, cdb, sizeof cdb);
  return RunRequest(&block, true);
}

bool StorageDevice::InquiryLong(uint8_t* out) {
  uint8_t data[kInquiryLength] = {};
  const uint8_t cdb[6] = {0x12, 0x00, 0x00, 0x55, kInquiryLongLength, 0x00};
  SRB_ExecSCSICmd block;
  BuildRequest(&block, SRB_DIR_IN, data, sizeof data, cdb, sizeof cdb);
  bool ok = RunRequest(&block, true);
  // Copies 46 bytes, the length requested in the command, even when the request failed; the local
  // buffer is larger than what `out` has to hold.
  std::memcpy(out, data, kInquiryLongLength);
  return ok;
}

// Every output may be null. The text buffers need 9, 17 and 5 characters, because a terminator
// follows the fixed fields; padding blanks are kept. Check the result before using product or
// revision, which a failure leaves unchanged.
bool StorageDevice::InquiryStrings(int* deviceType, int* removable, char* vendor, char* product, char* revision) {
  uint8_t data[kInquiryLength];
  if (!Inquiry(data)) {
    if (deviceType) *deviceType = -1;
    if (removable) *removable = 0;
    if (vendor) vendor[0] = '\0';
    return false;
  }
  if (deviceType) *deviceType = data[0] & 0x1F;
  // The removable flag is the top bit, so 0x80 gives 1.
  if (removable) *removable = data[1] >> 7;
  auto copyText = [&](char* out, int offset, size_t length) {
    if (!out) return;
    std::memcpy(out, data + offset, length);
    out[length] = '\0';
  };
  copyText(vendor, 8, 8);
  copyText(product, 16, 16);
  copyText(revision, 32, 4);
  return true;
}

// The block address is in the drive's own blocks, not in 512-byte sectors. With 8 sectors per
// block, 16 blocks fill 65536 bytes, and the buffer must be that large because it is cleared in
// full first.
bool StorageDevice::Read10(uint32_t lba, uint16_t blocks, uint8_t* buffer) {
  uint32_t length = uint32_t{blocks} * sectorsPerBlock_ * 512;
  std::memset(buffer, 0, length);
  uint8_t cdb[10] = {0x28, 0x04};
  PutBigEndian(cdb + 2, lba, 4);
  PutBigEndian(cdb + 7, blocks, 2);
  SRB_ExecSCSICmd block;
  BuildRequest(&block, SRB_DIR_IN, buffer, length, cdb, sizeof cdb);
  return RunRequest(&block, true);
}

bool StorageDevice::Write10(uint32_t lba, uint16_t blocks, const uint8_t* buffer) {
  uint32_t length = uint32_t{blocks} * sectorsPerBlock_ * 512;
  // The logical unit number goes into the top three bits: unit 1 gives 0x24.
  uint8_t cdb[10] = {0x2A, static_cast<uint8_t>((lun_ << 5) | 0x04)};
  PutBigEndian(cdb + 2, lba, 4);
  PutBigEndian(cdb + 7, blocks, 2);
  SRB_ExecSCSICmd block;
  // The block has one pointer type for both directions, hence the cast; with the direction set to
  // out, the data are a source.
  BuildRequest(&block, SRB_DIR_OUT, const_cast<uint8_t*>(buffer), length, cdb, sizeof cdb);
  // Unlike the reads, a write does not ask the open to ignore a failed volume lock. This matters
  // only when the handle is not open yet.
  return RunRequest(&block, false);
}

// The length field has 24 bits, so `sectors` must stay below 32768. The buffer is cleared first,
// which keeps callers that check a signature from finding old content.
bool StorageDevice::ReadBuffer(uint8_t mode, uint8_t bufferId, uint32_t sectors, uint8_t* buffer) {
  uint32_t length = sectors * 512;
  std::memset(buffer, 0, length);
  uint8_t cdb[10] = {0x3C, mode, bufferId};
  PutBigEndian(cdb + 6, length, 3);
  SRB_ExecSCSICmd block;
  BuildRequest(&block, SRB_DIR_IN, buffer, length, cdb, sizeof cdb);
  return RunRequest(&block, true);
}

bool StorageDevice::WriteBuffer(uint8_t mode, uint8_t bufferId, uint32_t sectors, const uint8_t* buffer) {
  uint32_t length = sectors * 512;
  uint8_t cdb[10] = {0x3B, mode, bufferId};
  PutBigEndian(cdb + 6, length, 3);
  SRB_ExecSCSICmd block;
  BuildRequest(&block, SRB_DIR_OUT, const_cast<uint8_t*>(buffer), length, cdb, sizeof cdb);
  return RunRequest(&block, false);
}

// Wraps an ATA register set in the 16-byte ATA PASS-THROUGH command and puts the returned
// registers back into the same structure. If both direction flags are set, data in wins.
bool StorageDevice::SatPassThrough(platform::AtaPassThroughDirect* registers) {
  using namespace platform;
  bool dataIn = registers->AtaFlags & ATA_FLAGS_DATA_IN;
  bool dataOut = !dataIn && (registers->AtaFlags & ATA_FLAGS_DATA_OUT);
  bool dma = registers->AtaFlags & ATA_FLAGS_USE_DMA;
  uint8_t cdb[16] = {0x85};
  if (dataIn) {
    cdb[1] = dma ? 0x15 : 0x08;
    // The 0x20 in all three variants asks for the ATA registers in the sense data. The low bits
    // say that the sector count gives the length in blocks, and 0x08 marks the direction towards
    // the host.
    cdb[2] = 0x2E;
  } else if (dataOut) {
    cdb[1] = dma ? 0x16 : 0x0A;
    cdb[2] = 0x26;
  } else {
    cdb[1] = 0x06;
    cdb[2] = 0x20;
  }
  const uint8_t* previous = registers->PreviousTaskFile;
  uint8_t* current = registers->CurrentTaskFile;
  // The register bytes are interleaved: odd positions take the high halves of a 48-bit command,
  // even ones the current values. Without the flag the high halves stay zero.
  if (registers->AtaFlags & ATA_FLAGS_48BIT_COMMAND) {
    cdb[1] |= 0x01;
    cdb[3] = previous[AtaRegister::Features];
    cdb[5] = previous[AtaRegister::Count];
    cdb[7] = previous[AtaRegister::LbaLow];
    cdb[9] = previous[AtaRegister::LbaMid];
    cdb[11] = previous[AtaRegister::LbaHigh];
  }
  cdb[4] = current[AtaRegister::Features];
  cdb[6] = current[AtaRegister::Count];
  cdb[8] = current[AtaRegister::LbaLow];
  cdb[10] = current[AtaRegister::LbaMid];
  cdb[12] = current[AtaRegister::LbaHigh];
  cdb[13] = current[AtaRegister::Device];
  cdb[14] = current[AtaRegister::Command];

  SRB_ExecSCSICmd block;
  BuildRequest(&block, dataIn ? SRB_DIR_IN : dataOut ? SRB_DIR_OUT : 0, static_cast<uint8_t*>(registers->DataBuffer),
               registers->DataTransferLength, cdb, sizeof cdb);
  bool done = RunRequest(&block, true);
  // When the drive answered with plain GOOD, the sense area is still zero, so the status register
  // reads 0 and AtaPassThrough sees no error.
  current[AtaRegister::Error] = block.SenseArea[kSenseAtaError];
  current[AtaRegister::Count] = block.SenseArea[kSenseAtaCount];
  current[AtaRegister::Device] = block.SenseArea[kSenseAtaDevice];
  current[AtaRegister::Status] = block.SenseArea[kSenseAtaStatus];
  return done;
}

// IDENTIFY DEVICE (0xEC) for one sector, sent without looking at the SAT flag, so it also works on
// a device not yet classified as SAT.
bool StorageDevice::SatIdentify(uint8_t* out) {
  std::memset(out, 0, kAtaIdentifyLength);
  const uint8_t cdb[16] = {0x85, 0x08, 0x2E, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0xE0, 0xEC, 0};
  SRB_ExecSCSICmd block;
  BuildRequest(&block, SRB_DIR_IN, out, kAtaIdentifyLength, cdb, sizeof cdb);
  return RunRequest(&block, true);
}

// The data always passes through an aligned bounce buffer, whatever `bounce` says.
bool StorageDevice::AtaPassThrough(uint8_t* buffer, uint32_t length, platform::AtaPassThroughDirect* registers,
                                   bool /*bounce*/, bool ignoreLockFailure) {
  using namespace platform;
  // Data need both a buffer and a direction; without a direction flag it would be unclear whether
  // to copy before or after the request.
  if (length > 0 && (!buffer || !(registers->AtaFlags & (ATA_FLAGS_DATA_IN | ATA_FLAGS_DATA_OUT)))) return false;
  RequestHandle request(*this, [&] { return Open(ignoreLockFailure); });
  if (!IsOpen()) return false;

  std::unique_ptr<uint8_t[]> bounce;
  uint8_t* aligned = nullptr;
  if (length > 0) {
    // Zeroed, so bytes the device did not send read as zero, not as what the heap held.
    bounce.reset(new (std::nothrow) uint8_t[size_t{length} + 16]());
    if (!bounce) return false;
    auto address = reinterpret_cast<uintptr_t>(bounce.get());
    // Moves up to the next multiple of 16: an address ending in 8 advances by 8, one already
    // aligned by 0. The 16 extra bytes leave room for the largest shift, 15.
    aligned = bounce.get() + ((16 - address % 16) % 16);
    if (registers->AtaFlags & ATA_FLAGS_DATA_OUT) std::memcpy(aligned, buffer, length);
  }
  registers->Length = sizeof *registers;
  registers->AtaFlags |= ATA_FLAGS_DRDY_REQUIRED;
  registers->TimeOutValue = timeoutSeconds_;
  registers->DataTransferLength = length;
  // Points into the bounce buffer, which is freed on return, so the caller must not use this field
  // afterwards.
  registers->DataBuffer = aligned;

  // Both ways leave the drive's registers in CurrentTaskFile, so the error bit can be tested in
  // one place.
  bool carried = (flags_ & DEVICE_SAT)
                     ? SatPassThrough(registers)
                     : Control(IOCTL_ATA_PASS_THROUGH_DIRECT, registers, sizeof *registers, registers,
                               sizeof *registers);
  if (!carried || (registers->CurrentTaskFile[AtaRegister::Status] & kAtaStatusErr)) return false;
  // Copied only after success; a failed read leaves the caller's buffer unchanged.
  if (length > 0 && (registers->AtaFlags & ATA_FLAGS_DATA_IN)) std::memcpy(buffer, aligned, length);
  return true;
}

// Goes through AtaPassThrough and so follows the SAT flag, unlike SatIdentify. `out` must hold 512
// bytes.
bool StorageDevice::AtaIdentify(uint8_t* out) {
  if (!out) return false;
  platform::AtaPassThroughDirect registers{};
  registers.AtaFlags = platform::ATA_FLAGS_DATA_IN;
  registers.CurrentTaskFile[platform::AtaRegister::Count] = 1;
  registers.CurrentTaskFile[platform::AtaRegister::Device] = 0xE0;
  registers.CurrentTaskFile[platform::AtaRegister::Command] = 0xEC;
  return AtaPassThrough(out, kAtaIdentifyLength, &registers, true, true);
}

// Uses 28-bit addressing, so lba must not exceed 0x0FFFFFFF. sectorCount has to be at least 1: the
// buffer length is the count times 512, while ATA takes a count of 0 as 256 sectors.
bool StorageDevice::AtaReadSectors(uint32_t lba, uint8_t sectorCount, uint8_t* buffer, bool dma) {
  using namespace platform;
  if (!buffer) return false;
  AtaPassThroughDirect registers{};
  registers.AtaFlags = dma ? (ATA_FLAGS_DATA_IN | ATA_FLAGS_USE_DMA) : (ATA_FLAGS_DATA_IN | ATA_FLAGS_NO_MULTIPLE);
  uint8_t* taskFile = registers.CurrentTaskFile;
  taskFile[AtaRegister::Count] = sectorCount;
  taskFile[AtaRegister::LbaLow] = static_cast<uint8_t>(lba);
  taskFile[AtaRegister::LbaMid] = static_cast<uint8_t>(lba >> 8);
  taskFile[AtaRegister::LbaHigh] = static_cast<uint8_t>(lba >> 16);
  // The top four address bits share this register with the LBA mode bits: lba 0x01234567 gives
  // 0x67, 0x45, 0x23 and 0xE1.
  taskFile[AtaRegister::Device] = static_cast<uint8_t>(0xE0 | ((lba >> 24) & 0x0F));
  taskFile[AtaRegister::Command] = dma ? 0xC8 : 0x20;
  return AtaPassThrough(buffer, uint32_t{sectorCount} * 512, &registers, true, true);
}
