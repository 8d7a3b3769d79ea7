#pragma once
// The controller base class: one object binds one scanned StorageDevice, decides whether the
// drive behind it carries the served controller, keeps the drive's identity texts, and is the
// single door of every NVMe command to that drive. The command core records the status of the
// last command; the bridge operations switch and describe drives behind the maker's USB-NVMe
// bridge.

#include <cstdint>

#include "device/NvmePacket.h"
#include "device/StorageDevice.h"

// Results of the controller classes' commands.
inline constexpr int kCommandSuccess = 0;
inline constexpr int kCommandStatusError = -1;     // NVMe status other than success
inline constexpr int kCommandBadArguments = -2;    // buffer and length disagree
inline constexpr int kCommandTransportFailed = -3;  // the transport did not carry the command
inline constexpr int kCommandNoMemory = 128;        // no memory for the packet
// Results of the standard admin commands of the firmware update and the log pages (Get Log
// Page, Firmware Commit, Firmware Image Download), and of sector writes.
inline constexpr int kAdminCommandNoMemory = -1;     // also an argument out of range
inline constexpr int kAdminCommandFailed = -127;     // NVMe status other than 0; a sector write failed
inline constexpr int kSectorWriteNotOpened = -12;    // the device cannot be opened

// The status code type that a failed transport leaves as the last status.
inline constexpr uint16_t kSctTransportFailed = 7;

class NVMeSsdHba {
 public:
  NVMeSsdHba() = default;
  virtual ~NVMeSsdHba() = default;
  NVMeSsdHba& operator=(const NVMeSsdHba&) = delete;

  // Offers a scanned device: true when the object recognises the controller behind it.
  virtual bool Detect(StorageDevice* device) = 0;

  bool IsDetected() const { return detected_; }
  // The bound device's flag word; 0 while unbound.
  uint32_t GetDeviceFlags() const { return device_ ? device_->GetFlags() : 0; }
  // Copies the drive name of the last detection, with its terminator.
  void GetDriveName(char* out) const;
  // The bound device's command time-out (0 means 65,536 seconds); returns the value set, 0
  // while unbound.
  uint32_t SetTimeout(uint32_t seconds) { return device_ ? device_->SetTimeout(seconds) : 0; }
  // Carries one packet through the bound device's transport; true when it was carried. Records
  // SC and SCT of the completion, or SCT 7 when the transport failed.
  bool SendCommand(NvmePassThroughPacket* packet, uint32_t dataLength, uint32_t metaLength, bool admin,
                   bool ignoreLockFailure);
  // The bridge information word of a drive behind the maker's USB-NVMe bridge: port, hub port
  // count and hub of its USB place in bits 0-23; bit 31 and the bridge's GPIO bits 24-30 on a
  // tester hub, else bits 24-31 all set. False only while unbound.
  bool GetBridgeInfo(uint32_t* info);
  // The bridge's power switch of the drive; after a successful switch the thread sleeps the
  // wait (0: 5,000 ms) without handling messages. The extra step sends GPIO 5 first.
  bool BridgePowerOff(bool extraStep, uint32_t waitMs);
  bool BridgePowerOn(uint32_t waitMs);

  // Firmware Commit of `slot` with commit `action` (boot partition 0); the firmware update
  // commits action 3, slot 1. Results 0, kAdminCommandNoMemory (also an action or slot above
  // 7), kCommandTransportFailed, kAdminCommandFailed (any status other than 0).
  int CommitFirmware(uint32_t action, uint32_t slot) { return FirmwareCommit(action, slot, false); }
  int FirmwareCommit(uint32_t action, uint32_t slot, bool bootPartition);
  // Firmware Image Download of `length` bytes at byte `offset`: kCommandBadArguments without
  // data or with a length below one dword, else 0, kAdminCommandNoMemory,
  // kCommandTransportFailed or kAdminCommandFailed.
  int FirmwareImageDownload(const void* data, uint32_t length, uint32_t offset);

  // The last command's status.
  uint16_t LastStatusCode() const { return sc_; }
  uint16_t LastStatusCodeType() const { return sct_; }
  StorageDevice* BoundDevice() const { return device_; }

 protected:
  // A copy bound to the same device: the controller classes' copies onto a device of their own.
  NVMeSsdHba(const NVMeSsdHba&) = default;

  // Opens the device for a detection unless it is open: by its path on the system NVMe driver
  // and behind the USB-NVMe bridge, by its SCSI port otherwise. `openedHere` tells whether this
  // call opened it. False when it cannot be opened.
  bool OpenForDetection(bool* openedHere);
  // The last command succeeded, or completed with SCT 7 and SC C0h, which counts as success.
  bool LastStatusAcceptable() const { return (sc_ == 0 && sct_ == 0) || (sct_ == 7 && sc_ == 0xC0); }
  void ClearIdentity();
  // A standard admin command in a packet of its own: `length` bytes of `toDrive` go to the
  // drive (opcode bit 0) or come back into `fromDrive` (bit 1). Results 0,
  // kAdminCommandNoMemory, kCommandTransportFailed, kAdminCommandFailed (no exception for
  // SCT 7 / SC C0h).
  int SendStandardAdminCommand(const platform::NvmeCommand& command, const void* toDrive, void* fromDrive,
                               uint32_t length);

  StorageDevice* device_ = nullptr;
  bool detected_ = false;
  char serial_[32] = {};    // 20 bytes from Identify Controller bytes 4-23
  char model_[64] = {};     // 40 bytes from bytes 24-63
  char firmware_[16] = {};  // 8 bytes from bytes 64-71
  char driveName_[50] = {};
  uint16_t sc_ = 0;
  uint16_t sct_ = 0;
};
