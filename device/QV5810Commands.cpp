// QV5810: the controller's vendor commands of the production run, the chunked code download,
// Format NVM, the log pages and sector writes.

#include <algorithm>
#include <cstring>
#include <vector>

#include "device/AdminCommandBuilders.h"
#include "device/QV5810.h"

int QV5810::SendVendorNoData(uint32_t subCommand) {
  // The opcode comes from this object's opcodes_ table and the length field stays 0, since no data
  // phase follows; the sub-command alone selects the action.
  return SendVendorCommand(nullptr, 0, BuildVendorCommand(opcodes_[kVendorOpcodeNoData], 0, subCommand));
}

int QV5810::SendVendorWrite(void* buffer, uint32_t length, uint32_t subCommand) {
  return SendVendorCommand(buffer, length, BuildVendorCommand(opcodes_[kVendorOpcodeWrite], length, subCommand));
}

int QV5810::SendVendorRead(void* buffer, uint32_t length, uint32_t subCommand) {
  return SendVendorCommand(buffer, length, BuildVendorCommand(opcodes_[kVendorOpcodeRead], length, subCommand));
}

int QV5810::ForceRom(bool flag) {
  return SendVendorCommand(nullptr, 0, BuildForceRom(opcodes_[kVendorOpcodeReturnToRom], flag));
}

int QV5810::WriteProductionFlag() { return SendVendorNoData(kSubCommandWriteProductionFlag); }

int QV5810::WriteEfuse() { return SendVendorNoData(kSubCommandWriteEfuse); }

int QV5810::SetPsidMsid(void* buffer, uint32_t length) { return SendVendorWrite(buffer, length, kSubCommandSetPsidMsid); }

int QV5810::DownloadEfuse(void* buffer, uint32_t length) {
  return SendVendorWrite(buffer, length, kSubCommandDownloadEfuse);
}

int QV5810::DownloadMpisp(void* image, uint32_t length, uint32_t packetSectors, uint32_t startSector) {
  return VendorWriteChunked(image, length, packetSectors, startSector, false);
}

int QV5810::VendorWriteChunked(void* image, uint32_t length, uint32_t packetSectors, uint32_t startSector,
                               bool final) {
  // Only a null image with a nonzero length is refused. A null image of length 0 goes on to the
  // plan, and data then stays null for whatever packets it yields.
  if (!image && length) return kCommandBadArguments;
  auto* bytes = static_cast<uint8_t*>(image);
  for (const CodeDownloadPacket& packet :
       PlanCodeDownload(opcodes_[kVendorOpcodeCodeDownload], length, packetSectors, startSector, final)) {
    // The last packet's sectors reach past the image: it goes from a copy padded with zeros.
    std::vector<uint8_t> padded;
    uint8_t* data = bytes ? bytes + packet.offset : nullptr;
    // The sum is taken in 64 bits so that it cannot wrap near 4 GB. For a 1,300-byte image, a
    // packet at offset 1,024 with length 512 ends at 1,536, so it gets the last 276 image bytes
    // and 236 zeros.
    if (uint64_t{packet.offset} + packet.length > length) {
      padded.assign(packet.length, 0);
      std::copy(bytes + packet.offset, bytes + length, padded.begin());
      // padded belongs to this pass of the loop, so the pointer stays valid until the command
      // below has returned.
      data = padded.data();
    }
    int result = SendVendorCommand(data, packet.length, packet.command);
    // Packets already sent are not taken back; a caller that retries starts again from the first
    // one.
    if (result != kCommandSuccess) return result;
  }
  return kCommandSuccess;
}

int QV5810::FormatNvm(uint32_t nsid) { return SendAdminCommand(nullptr, 0, BuildFormatNvm(nsid), true); }

int QV5810::ReadLogPage(void* buffer, uint8_t logId, uint32_t length, uint32_t nsid) {
  return GetLogPage(buffer, logId, 0, length, nsid, 0, 0);
}

int QV5810::GetLogPage(void* buffer, uint8_t logId, uint8_t lsp, uint32_t length, uint32_t nsid, uint32_t offsetLow,
                       uint32_t offsetHigh) {
  // A length below one dword would ask for 2^32 dwords (NUMD = length / 4 - 1).
  if (!buffer || length < 4) return kCommandBadArguments;
  // The null argument is the data to the drive, as a log page only comes back. By the formula
  // above, 512 bytes give NUMD 127, and a remainder below one dword is not asked for.
  return SendStandardAdminCommand(BuildGetLogPage(logId, lsp, length, nsid, offsetLow, offsetHigh), nullptr, buffer,
                                  length);
}

int QV5810::WriteSectors(uint32_t lba, uint16_t count, const uint8_t* buffer) {
  if (!device_) return kSectorWriteNotOpened;
  bool openedHere = false;
  if (!device_->IsOpen()) {
    // With true, a volume that cannot be locked is still opened, so on a drive letter the write
    // may run without the lock.
    if (!device_->Open(true)) return kSectorWriteNotOpened;
    openedHere = true;
  }
  bool written = device_->Write10(lba, count, buffer);
  // A device the caller had already opened stays open, and a volume lock held with it is kept
  // across several writes.
  if (openedHere) device_->Close();
  return written ? kCommandSuccess : kAdminCommandFailed;
}
