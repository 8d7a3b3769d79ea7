#pragma once
// One storage target of the workstation: a physical disk ("\\.\PHYSICALDRIVE<n>"), a volume
// reached through its drive letter ("\\.\E:") or a SCSI port of an NVMe miniport driver
// ("\\.\Scsi<n>:"). It holds the target's address, its classification (a flag word of device
// kinds), the handle, the identity strings, the capacity and the command time-out, and carries
// every request to the drive: SCSI, SAT and ATA requests through the request executor, NVMe
// commands through the transport that the flag word chooses.
//
// The handle is open only while a caller opened it explicitly: a request that finds it closed
// opens it and closes it again before it returns. A revoked device reaches its target no more.

#include <atomic>
#include <cstdint>

#include "device/AspiRequestBlock.h"
#include "device/NvmePacket.h"
#include "device/UsbDiskInfo.h"
#include "platform/DeviceIo.h"
#include "platform/StorageIoControl.h"

// The flag word of device kinds.
inline constexpr uint32_t DEVICE_PHYSICAL_DRIVE = 0x00000001;
inline constexpr uint32_t DEVICE_DRIVE_LETTER = 0x00000002;
inline constexpr uint32_t DEVICE_INQUIRY = 0x00000004;
inline constexpr uint32_t DEVICE_SCSI_PORT = 0x00000008;
inline constexpr uint32_t DEVICE_USB_NVME_BRIDGE = 0x00000010;
inline constexpr uint32_t DEVICE_TELDO_BRIDGE = 0x00100000;
inline constexpr uint32_t DEVICE_GENESYS = 0x01000000;
inline constexpr uint32_t DEVICE_TEST_ADAPTER = 0x02000000;
inline constexpr uint32_t DEVICE_VOLUME_LOCKED = 0x04000000;
inline constexpr uint32_t DEVICE_POWER_BOARD = 0x08000000;
inline constexpr uint32_t DEVICE_SAT = 0x10000000;
inline constexpr uint32_t DEVICE_INBOX_NVME = 0x20000000;
inline constexpr uint32_t DEVICE_MINIPORT_NVME = 0x40000000;
inline constexpr uint32_t DEVICE_ATA = 0x80000000;

// The scan flags that the open operations honour.
inline constexpr uint32_t SCAN_INQUIRY = 0x0001;
inline constexpr uint32_t SCAN_SAT = 0x0002;
inline constexpr uint32_t SCAN_ATA_BUS = 0x0010;
inline constexpr uint32_t SCAN_MINIPORT_NVME = 0x0100;
inline constexpr uint32_t SCAN_INBOX_NVME = 0x0200;
inline constexpr uint32_t SCAN_USB_NVME_BRIDGE = 0x0400;
inline constexpr uint32_t SCAN_GENESYS = 0x1000;
inline constexpr uint32_t SCAN_TEST_ADAPTER = 0x2000;
inline constexpr uint32_t SCAN_POWER_BOARD = 0x4000;
inline constexpr uint32_t SCAN_TELDO_BRIDGE = 0x8000;
// Scan flags that run the USB branch of the classification.
inline constexpr uint32_t SCAN_USB_BRANCH_MASK = 0xF402;

inline constexpr uint32_t kNoScsiPort = 255;
inline constexpr uint32_t kDefaultTimeoutSeconds = 0x10000;
inline constexpr uint32_t kInquiryLength = 56;
inline constexpr uint32_t kInquiryLongLength = 46;
inline constexpr uint32_t kNvmeIdentifyLength = 4096;
inline constexpr uint32_t kAtaIdentifyLength = 512;

class StorageDevice {
 public:
  StorageDevice();
  // A device of its own on `other`'s target, with its classification, identity and time-out
  // and a handle of its own, closed, not revoked: what the device list does to `other` later
  // leaves it alone.
  explicit StorageDevice(const StorageDevice& other);
  StorageDevice& operator=(const StorageDevice&) = delete;

  // Construction, classification and reset (the device list).
  bool OpenPhysicalDrive(uint32_t diskNumber, uint32_t scanFlags);
  bool OpenDriveLetter(char letter, uint32_t scanFlags, uint32_t* diskNumber);
  bool OpenScsiPort(uint32_t portNumber, uint32_t scanFlags);
  void Reset();
  void SetAddress(uint32_t port, uint32_t target, uint32_t lun);
  void SetUsbInfo(UsbDiskInfo info) { usbInfo_ = info; }
  void SetLocationCode(uint32_t code) { locationCode_ = code; }
  uint32_t SetTimeout(uint32_t seconds);
  // For good, from any thread: from now on no handle is opened and an open one carries no
  // control code, so every request fails (ERROR_ACCESS_DENIED) without reaching the target; a
  // request under way finishes.
  void Revoke() { revoked_ = true; }

  // Handles.
  bool Open(bool ignoreLockFailure);
  bool OpenLocked() { return Open(false); }
  bool OpenScsiPortByAddress();
  void Close();
  bool IsOpen() const { return handle_.IsValid(); }
  bool LockVolume();
  void UnlockVolume();

  // Read-only accessors.
  uint32_t GetFlags() const { return flags_; }
  uint32_t GetDiskNumber() const { return diskNumber_; }
  uint32_t GetPort() const { return port_; }
  uint32_t GetTarget() const { return target_; }
  uint32_t GetLun() const { return lun_; }
  uint32_t GetAddressCode() const { return (port_ & 0xFF) << 16 | (target_ & 0xFF) << 8 | (lun_ & 0xFF); }
  void GetName(char* out) const;
  const char* GetPath() const { return path_; }
  uint64_t GetCapacity() const { return capacity_; }
  uint32_t GetLocationCode() const { return locationCode_; }
  UsbDiskInfo GetUsbInfo() const { return usbInfo_; }
  uint32_t GetTimeout() const { return timeoutSeconds_; }
  uint32_t GetSectorsPerBlock() const { return sectorsPerBlock_; }
  bool IsDisk() const { return (flags_ & (DEVICE_PHYSICAL_DRIVE | DEVICE_DRIVE_LETTER)) != 0; }
  const char* GetSerial() const { return serial_; }
  const char* GetModel() const { return model_; }
  const char* GetFirmware() const { return firmware_; }

  // Identity.
  void ReadIdentityStrings();
  void ReadBridgeSerial(char (&out)[30]);

  // SCSI, SAT and ATA requests.
  void ExecSrb(SRB_ExecSCSICmd* block, bool ignoreLockFailure);
  uint8_t ExecScsiCmd(SRB_ExecSCSICmd* block);
  bool ScsiPassThroughDirect(SRB_ExecSCSICmd* block, ScsiPassThroughBuffer* buffer);
  // False also when the answered block length is not one the transports carry (512 bytes times
  // a power of two, up to 4096); blockLengthRefused_ then tells why, and the scan refuses the
  // device.
  bool ReadCapacity(uint64_t* blocks, uint32_t* blockLength);
  bool Inquiry(uint8_t* out);
  bool InquiryLong(uint8_t* out);
  bool InquiryStrings(int* deviceType, int* removable, char* vendor, char* product, char* revision);
  // The buffer holds exactly blocks x GetSectorsPerBlock() x 512 bytes, the blocks' length as
  // READ CAPACITY gave it (one 512-byte sector before that).
  bool Read10(uint32_t lba, uint16_t blocks, uint8_t* buffer);
  bool Write10(uint32_t lba, uint16_t blocks, const uint8_t* buffer);
  bool ReadBuffer(uint8_t mode, uint8_t bufferId, uint32_t sectors, uint8_t* buffer);
  bool WriteBuffer(uint8_t mode, uint8_t bufferId, uint32_t sectors, const uint8_t* buffer);
  bool SatPassThrough(platform::AtaPassThroughDirect* registers);
  bool SatIdentify(uint8_t* out);
  bool AtaPassThrough(uint8_t* buffer, uint32_t length, platform::AtaPassThroughDirect* registers, bool bounce,
                      bool ignoreLockFailure);
  bool AtaIdentify(uint8_t* out);
  bool AtaReadSectors(uint32_t lba, uint8_t sectorCount, uint8_t* buffer, bool dma);

  // NVMe dispatch and transports; each takes the packet, the data and meta-data lengths, the
  // admin queue flag and the lock rule of an open by path.
  bool SendNvmeCommand(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t metaLength, bool admin,
                       bool ignoreLockFailure);
  bool NvmeProtocolCommand(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t metaLength, bool admin,
                           bool ignoreLockFailure);
  bool NvmeFirmwareActivate(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t metaLength, bool admin,
                            bool ignoreLockFailure);
  bool NvmeFirmwareDownload(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t metaLength, bool admin,
                            bool ignoreLockFailure);
  bool NvmeQueryProtocolData(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t metaLength, bool admin,
                             bool ignoreLockFailure);
  bool NvmeOverBridge(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t metaLength, bool admin,
                      bool ignoreLockFailure);
  bool NvmeMiniportPassThrough(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t metaLength, bool admin,
                               bool ignoreLockFailure);
  bool ReadNvmeIdentify(uint8_t* out, uint32_t nsid, bool controller);
  bool SendQvxCtrlCode(uint32_t controlCode);

  // GPIO requests of the maker's USB-NVMe bridge.
  bool SetBridgeGpio(uint8_t subCommand, uint16_t value);
  bool GetBridgeGpio(uint8_t subCommand, uint8_t* out);
  bool GetBridgeGpioValue(uint8_t subCommand, uint32_t* value);
  bool ReadBridgeInfo(uint8_t subCommand, uint8_t* out);

 private:
  // Opens the device for one request when its handle is closed (with the given open) and closes
  // it again at the end of the scope when it opened it; a handle that was open stays open.
  class RequestHandle {
   public:
    template <typename OpenFunction>
    RequestHandle(StorageDevice& device, OpenFunction open) : device_(device), opened_(!device.IsOpen() && open()) {}
    ~RequestHandle() {
      if (opened_) device_.Close();
    }
    RequestHandle(const RequestHandle&) = delete;
    RequestHandle& operator=(const RequestHandle&) = delete;

   private:
    StorageDevice& device_;
    bool opened_;
  };

  bool OpenByPath();
  bool OpenScsiPortHandle(uint32_t portNumber);
  // A control code on the handle, refused once the device is revoked.
  bool Control(uint32_t code, const void* input, size_t inputLength, void* output, size_t outputLength);
  // Steps shared by both disk classifications.
  void QueryBusTypeAndAddress();
  void ClassifyNvmeAndAta(uint32_t scanFlags, bool resumeDriver);
  bool ProbeMiniportIdentify(bool resumeDriver);
  void ClassifyUsb(uint32_t scanFlags);
  void ClassifyPlainScsi(uint32_t scanFlags);
  void ProbeSat(uint32_t scanFlags, const uint8_t* inquiry);
  bool FinishDiskClassification(uint32_t openBit, uint32_t scanFlags);
  // Fills a fresh request block for this device's address.
  void BuildRequest(SRB_ExecSCSICmd* block, uint8_t direction, uint8_t* buffer, uint32_t length,
                    const uint8_t* cdb, uint8_t cdbLength) const;
  bool RunRequest(SRB_ExecSCSICmd* block, bool ignoreLockFailure);
  bool WriteBridgeCommandBlock(const platform::NvmeCommand* command, uint8_t queueOrGpio);

  uint32_t port_ = kNoScsiPort;
  uint32_t target_ = 0;
  uint32_t lun_ = 0;
  uint32_t locationCode_ = 0;
  uint32_t flags_ = 0;
  uint32_t sectorsPerBlock_ = 1;
  bool blockLengthRefused_ = false;
  platform::DeviceHandle handle_;
  UsbDiskInfo usbInfo_{};
  char path_[50] = {};
  char name_[50] = {};
  uint32_t diskNumber_ = 0;
  uint32_t busType_ = 0;
  uint64_t capacity_ = 0;
  platform::OsVersion osVersion_;
  uint32_t timeoutSeconds_ = kDefaultTimeoutSeconds;
  char serial_[21] = {};
  char model_[41] = {};
  char firmware_[9] = {};
  std::atomic<bool> revoked_{false};
};
