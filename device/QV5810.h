#pragma once
// The earlier controller model and the command core of all controller classes: admin and
// vendor commands through the bound device's transport with the status rule of the core, the
// maker's miniport control codes, Identify, the flash-ID read, the identity texts, and the
// detections by flash-ID signature (slot 0) and by PCI id (slot 1).

#include <cstdint>

#include "device/FlashIdBlock.h"
#include "device/NVMeSsdHba.h"
#include "device/VendorCommandBuilders.h"
#include "platform/NvmeMiniport.h"

// The signature compared with the flash-ID block's.
inline constexpr uint32_t kSignatureCapacity = sizeof(FlashIdBlock::signature);
inline constexpr uint32_t kPciIdTableEntries = 11;

class QV5810 : public NVMeSsdHba {
 public:
  QV5810();

  // Detection by the flash-ID signature for a device that can take NVMe commands; reads no
  // identity, and keeps the device pointer when it does not detect.
  bool Detect(StorageDevice* device) override;
  // Detection by the controller's PCI id (control code 0xE0001C28).
  virtual bool DetectByControllerId(StorageDevice* device);

  // One command through the core: `length` bytes of `buffer` go to the drive (opcode bit 0) or
  // come back into it (bit 1). Results: kCommandSuccess, kCommandStatusError,
  // kCommandBadArguments (a length without buffer or a buffer without length),
  // kCommandTransportFailed, kCommandNoMemory. SCT 7 with SC C0h counts as success.
  int SendAdminCommand(void* buffer, uint32_t length, const platform::NvmeCommand& command, bool admin);
  // The same on the admin queue with only DW0, NSID and CDW10 to CDW15 of the command.
  int SendVendorCommand(void* buffer, uint32_t length, const platform::NvmeCommand& command);
  // A control code of the maker's miniport. The controller id (0xE0001C00) is answered without
  // the miniport on the system NVMe driver (the location code) and behind the USB-NVMe bridge
  // (the bridge information word); other codes do nothing there and return 0.
  int SendQvxCtrl(void* buffer, uint32_t length, uint32_t controlCode);
  // Identify of the controller (which also fills the serial, model and firmware texts) or of a
  // namespace into 4,096 bytes; true only for a status of 0 (no C0h exception).
  bool ReadIdentify(uint8_t* buffer, uint32_t nsid, bool controller);
  // The flash-ID block (2,048 bytes: run mode at byte 4, signature at byte 496).
  int ReadFlashId(void* buffer, uint32_t length, uint8_t argument);

  // Vendor commands; each returns SendVendorCommand's result. The controller back to its ROM
  // (the flag in CDW13); the production flag; programming the downloaded eFuse data.
  int ForceRom(bool flag);
  int WriteProductionFlag();
  int WriteEfuse();
  // The 512-byte PSID/MSID block (PSID text at byte 0, MSID text at byte 32); the 1,024-byte
  // eFuse data.
  int SetPsidMsid(void* buffer, uint32_t length);
  int DownloadEfuse(void* buffer, uint32_t length);
  // A code image into the controller's RAM in packets of `packetSectors` sectors from
  // `startSector` (VendorWriteChunked without the final flag).
  int DownloadMpisp(void* image, uint32_t length, uint32_t packetSectors, uint32_t startSector);
  // The code download of PlanCodeDownload; the first packet that fails ends it with its result.
  // The last packet is padded with zeros to its whole sectors.
  int VendorWriteChunked(void* image, uint32_t length, uint32_t packetSectors, uint32_t startSector,
                         bool final);

  // Format NVM of `nsid` (LBA format 0) through SendAdminCommand: its results, SCT 7 / SC C0h
  // counting as success.
  int FormatNvm(uint32_t nsid);
  // Get Log Page with LSP 0 from offset 0.
  int ReadLogPage(void* buffer, uint8_t logId, uint32_t length, uint32_t nsid);
  // Get Log Page: kCommandBadArguments without a buffer or with a length below one dword,
  // else the results of SendStandardAdminCommand (the data copied only on status 0).
  int GetLogPage(void* buffer, uint8_t logId, uint8_t lsp, uint32_t length, uint32_t nsid, uint32_t offsetLow,
                 uint32_t offsetHigh);

  // The bound device's capacity in logical blocks as the scan measured it; 0 when unknown.
  uint64_t GetCapacity() const { return device_ ? device_->GetCapacity() : 0; }
  // SCSI WRITE (10) of `count` blocks at `lba` through the bound device, which is opened for
  // the write when it is closed: 0, kAdminCommandFailed when the write failed,
  // kSectorWriteNotOpened when the device cannot be opened (or none is bound). The buffer holds
  // `count` blocks of the device's block length, which the scan checked.
  int WriteSectors(uint32_t lba, uint16_t count, const uint8_t* buffer);

  // At most min(size, 64) - 1 bytes of the model text and a NUL; nothing for size 0.
  void GetModelNumber(char* out, uint32_t size) const;
  // min(size, 32) bytes of the serial text, min(size, 16) of the firmware revision; no NUL added.
  void GetSerialNumber(char* out, uint32_t size) const;
  void GetFirmwareRevision(char* out, uint32_t size) const;

 protected:
  QV5810(const QV5810&) = default;

  // Detection by the flash-ID signature without identity (QV5810 and QV5810RN).
  bool DetectBySignature(StorageDevice* device, bool requireNvmeFlags);
  // Reads the flash-ID block; 0 when read, and whether it carries this object's signature.
  int ReadSignature(bool* matches);
  void SetSignature(const char* text, uint32_t length);
  // A vendor command of the table's kind (no data, data to the drive, data from it) with its
  // sub-command.
  int SendVendorNoData(uint32_t subCommand);
  int SendVendorWrite(void* buffer, uint32_t length, uint32_t subCommand);
  int SendVendorRead(void* buffer, uint32_t length, uint32_t subCommand);

  uint8_t opcodes_[8];
  char signature_[kSignatureCapacity] = {};
  uint32_t signatureLength_ = 0;
  uint32_t pciIds_[kPciIdTableEntries] = {};

 private:
  int Run(void* buffer, uint32_t length, const platform::NvmeCommand& command, bool admin);
};
