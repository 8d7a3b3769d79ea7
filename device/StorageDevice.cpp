// StorageDevice: the object, its handles, the classification of disks, volumes and SCSI ports,
// the identity strings and the volume lock.

#include "device/StorageDevice.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "device/IdentifyController.h"
#include "device/LayoutBytes.h"
#include "platform/Clock.h"
#include "platform/ErrorCodes.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/UsbNvmeBridge.h"

namespace {

// How long a resumed miniport driver may take to answer, and how often it is asked meanwhile.
constexpr uint64_t kDriverResumeLimitMs = 1000;
constexpr uint64_t kDriverResumePollMs = 100;

// Board kinds told apart by their INQUIRY data, first match wins.
enum class BoardKind { None, TestAdapter, PowerBoard, TesterBoard, TeldoBridge };

// No length is checked: the caller must have at least as many readable bytes as the text has
// characters.
bool StartsWith(const uint8_t* bytes, const char* text) { return std::memcmp(bytes, text, std::strlen(text)) == 0; }

// Expects standard INQUIRY data, with the vendor at byte 8 and the product at byte 16. The last
// test reads bytes 35 to 39, so the buffer must hold at least 40 bytes. Vendor "QVXPCIE" also
// starts with "QVX", so the product text is what keeps the kinds apart.
BoardKind BoardKindOf(const uint8_t* inquiry) {
  const uint8_t* vendor = inquiry + 8;
  const uint8_t* product = inquiry + 16;
  if (StartsWith(vendor, "QVXPCIE") && StartsWith(product, "TESTER")) return BoardKind::TestAdapter;
  if (StartsWith(vendor, "QVX") && StartsWith(product, "QVPWR447")) return BoardKind::PowerBoard;
  if (StartsWith(vendor, "QVX") && StartsWith(product, "QV447")) return BoardKind::TesterBoard;
  if (StartsWith(vendor, "QVX") && StartsWith(inquiry + 35, "TELDO")) return BoardKind::TeldoBridge;
  return BoardKind::None;
}

bool IsAtaBus(uint32_t busType) {
  return busType == platform::BusTypeAta || busType == platform::BusTypeSata || busType == platform::BusTypeRaid;
}

// Copies a device-supplied text of `length` bytes into a field one byte longer, terminated.
template <size_t N>
void CopyDeviceText(char (&field)[N], const void* bytes, size_t length, bool swapWords) {
  static_assert(N > 1);
  length = std::min(length, N - 1);
  std::memcpy(field, bytes, length);
  // ATA texts hold the two characters of each word in reverse order: "BADC" becomes "ABCD". A last
  // byte without a partner stays where it is.
  if (swapWords) {
    for (size_t i = 0; i + 1 < length; i += 2) std::swap(field[i], field[i + 1]);
  }
  std::memset(field + length, 0, N - length);
}

}  // namespace

StorageDevice::StorageDevice() : osVersion_(platform::GetOsVersion()) {}

// Every field but the handle and the revocation.
StorageDevice::StorageDevice(const StorageDevice& other)
    : port_(other.port_),
      target_(other.target_),
      lun_(other.lun_),
      locationCode_(other.locationCode_),
      flags_(other.flags_),
      sectorsPerBlock_(other.sectorsPerBlock_),
      blockLengthRefused_(other.blockLengthRefused_),
      usbInfo_(other.usbInfo_),
      diskNumber_(other.diskNumber_),
      busType_(other.busType_),
      capacity_(other.capacity_),
      osVersion_(other.osVersion_),
      timeoutSeconds_(other.timeoutSeconds_) {
  std::memcpy(path_, other.path_, sizeof path_);
  std::memcpy(name_, other.name_, sizeof name_);
  std::memcpy(serial_, other.serial_, sizeof serial_);
  std::memcpy(model_, other.model_, sizeof model_);
  std::memcpy(firmware_, other.firmware_, sizeof firmware_);
}

bool StorageDevice::OpenByPath() {
  // OpenScsiPortHandle and Control make the same test, so revoking a device also stops control
  // codes sent through Control on a handle that is already open.
  if (revoked_) return platform::FailWith(platform::ERROR_ACCESS_DENIED);
  handle_ = platform::DeviceHandle::Open(path_);
  return handle_.IsValid();
}

bool StorageDevice::OpenScsiPortHandle(uint32_t portNumber) {
  if (revoked_) return platform::FailWith(platform::ERROR_ACCESS_DENIED);
  handle_ = platform::DeviceHandle::Open(platform::Format("%s%u:", "\\\\.\\Scsi", portNumber));
  return handle_.IsValid();
}

bool StorageDevice::Control(uint32_t code, const void* input, size_t inputLength, void* output, size_t outputLength) {
  if (revoked_) return platform::FailWith(platform::ERROR_ACCESS_DENIED);
  return handle_.IoControl(code, input, inputLength, output, outputLength);
}

void StorageDevice::QueryBusTypeAndAddress() {
  platform::StoragePropertyQuery query{platform::StorageDeviceProperty, platform::PropertyStandardQuery};
  uint8_t reply[1060] = {};
  if (Control(platform::IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, reply, sizeof reply)) {
    busType_ = reinterpret_cast<const platform::StorageDeviceDescriptor*>(reply)->BusType;
  }
  // A USB disk keeps the address fields it had. When the property query fails, busType_ likewise
  // keeps its earlier value and decides here.
  if (busType_ == platform::BusTypeUsb) return;
  platform::ScsiAddress address{};
  if (Control(platform::IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address, sizeof address)) {
    port_ = address.PortNumber;
    target_ = address.TargetId;
    lun_ = address.Lun;
  }
}

// Asks the miniport through the SCSI port instead of the disk path. It needs port_ from
// QueryBusTypeAndAddress, uses handle_ for its own open, and leaves the device closed once that
// open has succeeded.
bool StorageDevice::ProbeMiniportIdentify(bool resumeDriver) {
  if (!OpenScsiPortHandle(port_)) return false;
  std::vector<uint8_t> identify(kNvmeIdentifyLength);
  bool answered = ReadNvmeIdentify(identify.data(), 0, true);
  // The driver is resumed only after a first Identify has failed, and there is no waiting when the
  // resume code itself fails.
  if (!answered && resumeDriver && SendQvxCtrlCode(platform::QVX_CTRL_RESUME_DRIVER)) {
    // A resumed driver answers within a second; it is asked until it does, so that a scan of
    // drives whose drivers were stopped costs what their drivers take, not a second each.
    const uint64_t resumedAt = platform::GetTickCount64();
    for (;;) {
      answered = ReadNvmeIdentify(identify.data(), 0, true);
      const uint64_t waited = platform::GetTickCount64() - resumedAt;
      if (answered || waited >= kDriverResumeLimitMs) break;
      // The last pause is cut to the time left: after 960 ms it sleeps 40 ms, then asks once more.
      // The test above has already left the loop at the limit, so the subtraction cannot wrap.
      platform::Sleep(static_cast<uint32_t>(std::min<uint64_t>(kDriverResumePollMs, kDriverResumeLimitMs - waited)));
    }
  }
  Close();
  return answered;
}

// Steps of both disk classifications on the open handle: bus type and address, the ATA bus,
// the system NVMe driver; then, with the handle closed, the open miniport on the disk's port.
void StorageDevice::ClassifyNvmeAndAta(uint32_t scanFlags, bool resumeDriver) {
  QueryBusTypeAndAddress();
  if ((scanFlags & SCAN_ATA_BUS) && IsAtaBus(busType_)) flags_ |= DEVICE_ATA;
  if ((scanFlags & SCAN_INBOX_NVME) && busType_ == platform::BusTypeNvme) {
    // Set on trial and withdrawn when Identify fails, which leaves the drive open to the miniport
    // probe below.
    flags_ |= DEVICE_INBOX_NVME;
    std::vector<uint8_t> identify(kNvmeIdentifyLength);
    if (!ReadNvmeIdentify(identify.data(), 0, true)) flags_ &= ~DEVICE_INBOX_NVME;
  }
  Close();
  if ((scanFlags & SCAN_MINIPORT_NVME) && busType_ == platform::BusTypeNvme && !(flags_ & DEVICE_INBOX_NVME) &&
      ProbeMiniportIdentify(resumeDriver)) {
    flags_ |= DEVICE_MINIPORT_NVME;
  }
}

bool StorageDevice::OpenPhysicalDrive(uint32_t diskNumber, uint32_t scanFlags) {
  // Nonzero flags mean the object already stands for a device; Reset must clear them before it can
  // take another.
  if (flags_ != 0) return false;
  platform::CopyToField(path_, platform::Format("\\\\.\\PHYSICALDRIVE%u", diskNumber));
  platform::CopyToField(name_, platform::Format("PHYSICALDRIVE%u", diskNumber));
  if (!OpenByPath()) return false;
  // Only the physical-drive path may resume a stopped miniport driver; OpenDriveLetter passes
  // false.
  ClassifyNvmeAndAta(scanFlags, true);
  flags_ |= DEVICE_PHYSICAL_DRIVE;
  diskNumber_ = diskNumber;
  return FinishDiskClassification(DEVICE_PHYSICAL_DRIVE, scanFlags);
}

bool StorageDevice::OpenDriveLetter(char letter, uint32_t scanFlags, uint32_t* diskNumber) {
  if (flags_ != 0) return false;
  platform::CopyToField(path_, platform::Format("\\\\.\\%c:", letter));
  platform::CopyToField(name_, platform::Format("%c:", letter));
  if (!OpenByPath()) return false;
  platform::VolumeDiskExtents extents{};
  if (!Control(platform::IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &extents, sizeof extents)) {
    Close();
    return false;
  }
  // The volume is tied to the disk of its first extent only.
  diskNumber_ = extents.Extents[0].DiskNumber;
  if (diskNumber) *diskNumber = diskNumber_;
  ClassifyNvmeAndAta(scanFlags, false);
  // Set only after ClassifyNvmeAndAta, whose Close would otherwise run UnlockVolume on a volume
  // that was never locked.
  flags_ |= DEVICE_DRIVE_LETTER;
  return FinishDiskClassification(DEVICE_DRIVE_LETTER, scanFlags);
}

bool StorageDevice::FinishDiskClassification(uint32_t openBit, uint32_t scanFlags) {
  if (busType_ == platform::BusTypeUsb && (scanFlags & SCAN_USB_BRANCH_MASK)) ClassifyUsb(scanFlags);
  constexpr uint32_t kClassified =
      DEVICE_GENESYS | DEVICE_TEST_ADAPTER | DEVICE_SAT | DEVICE_INBOX_NVME | DEVICE_MINIPORT_NVME | DEVICE_ATA;
  // The plain SCSI step is the fallback for disks that no earlier step has classified, so it sends
  // no further INQUIRY to a known NVMe or ATA drive.
  if ((scanFlags & SCAN_INQUIRY) && !(flags_ & kClassified)) ClassifyPlainScsi(scanFlags);
  // With nothing but the open bit the disk was not recognised and the object becomes free again.
  // DEVICE_INQUIRY alone is enough to keep it, which is how a plain SCSI disk gets through.
  if ((flags_ & ~openBit) == 0) {
    flags_ = 0;
    return false;
  }
  // Must follow the classification, because the flags choose between the NVMe and the ATA
  // Identify.
  ReadIdentityStrings();
  uint32_t blockLength = 0;
  ReadCapacity(&capacity_, &blockLength);
  if (blockLengthRefused_) {
    // Close comes before the flags are cleared, since it reads DEVICE_DRIVE_LETTER to decide
    // whether to unlock the volume.
    Close();
    flags_ = 0;
    return false;
  }
  return true;
}

void StorageDevice::ClassifyUsb(uint32_t scanFlags) {
  uint8_t inquiry[kInquiryLength] = {};
  if (!Inquiry(inquiry)) return;
  flags_ |= DEVICE_INQUIRY;
  BoardKind kind = BoardKindOf(inquiry);
  if ((scanFlags & SCAN_TEST_ADAPTER) && kind == BoardKind::TestAdapter) flags_ |= DEVICE_TEST_ADAPTER;
  if ((scanFlags & SCAN_POWER_BOARD) && kind == BoardKind::PowerBoard) flags_ |= DEVICE_POWER_BOARD;
  if ((scanFlags & SCAN_TELDO_BRIDGE) && kind == BoardKind::TeldoBridge) flags_ |= DEVICE_TELDO_BRIDGE;
  ProbeSat(scanFlags, inquiry);
  // Runs after ProbeSat, so a match sets the ATA and SAT flags even when the SAT probe has just
  // withdrawn them. Byte 32 is the first character of the product revision, and "N" to "Z" are
  // accepted.
  if (scanFlags & SCAN_GENESYS) {
    uint8_t inquiryLong[kInquiryLongLength] = {};
    if (InquiryLong(inquiryLong) && std::memcmp(inquiryLong + 8, "Genesys", 7) == 0 && inquiryLong[32] >= 'N' &&
        inquiryLong[32] <= 'Z') {
      flags_ |= DEVICE_ATA | DEVICE_SAT | DEVICE_GENESYS;
    }
  }
  // BoardKind::None also shuts out a tester board, which gets no flag of its own in this method
  // but must not be probed as a bridge.
  if ((scanFlags & SCAN_USB_NVME_BRIDGE) && kind == BoardKind::None) {
    uint32_t blockLength = 0;
    ReadCapacity(nullptr, &blockLength);
    if (blockLengthRefused_) return;
    // Room for one device block: 8 sectors per block make 4,096 bytes. The result of the read is
    // not looked at; the presence query below decides alone.
    std::vector<uint8_t> block(size_t{sectorsPerBlock_} * 512);
    Read10(0, 1, block.data());
    flags_ |= DEVICE_USB_NVME_BRIDGE;
    uint32_t value = 0;
    if (!GetBridgeGpioValue(platform::kGpioPresence, &value)) flags_ &= ~DEVICE_USB_NVME_BRIDGE;
  }
  // DEVICE_INQUIRY was set on trial above and stays only with one of these four kinds. A USB disk
  // known just by SAT ends with DEVICE_ATA and DEVICE_SAT; one with no kind at all can regain the
  // flag in ClassifyPlainScsi.
  if (!(flags_ & (DEVICE_USB_NVME_BRIDGE | DEVICE_GENESYS | DEVICE_TEST_ADAPTER | DEVICE_POWER_BOARD))) {
    flags_ &= ~DEVICE_INQUIRY;
  }
}

void StorageDevice::ClassifyPlainScsi(uint32_t scanFlags) {
  uint8_t inquiry[kInquiryLength] = {};
  if (!Inquiry(inquiry)) return;
  flags_ |= DEVICE_INQUIRY;
  ProbeSat(scanFlags, inquiry);
}

void StorageDevice::ProbeSat(uint32_t scanFlags, const uint8_t* inquiry) {
  // The low four bits of byte 3 are the INQUIRY response data format; devices reporting less than
  // 2 are not asked for SAT.
  if (!(scanFlags & SCAN_SAT) || (inquiry[3] & 0x0F) < 2) return;
  uint8_t identify[kAtaIdentifyLength] = {};
  // Word 2 holds one of the four specific-configuration values, whose two bytes complement.
  if (!SatIdentify(identify) || identify[4] != static_cast<uint8_t>(~identify[5])) return;
  flags_ |= DEVICE_ATA | DEVICE_SAT;
  uint8_t sector[512];
  // Identify alone is not enough: one sector must also be readable through ATA, or both flags are
  // withdrawn.
  if (!AtaReadSectors(0, 1, sector, true)) flags_ &= ~(DEVICE_ATA | DEVICE_SAT);
}

// Takes a port as an NVMe miniport if its Identify answers. Each false return leaves flags_ at 0,
// even when the call was refused because the object was already in use.
bool StorageDevice::OpenScsiPort(uint32_t portNumber, uint32_t scanFlags) {
  if (flags_ != 0 || !(scanFlags & SCAN_MINIPORT_NVME)) {
    flags_ = 0;
    return false;
  }
  // A SCSI-port device is opened by its port only; no path of an earlier device stays behind.
  path_[0] = '\0';
  if (!OpenScsiPortHandle(portNumber)) {
    flags_ = 0;
    return false;
  }
  std::vector<uint8_t> identify(kNvmeIdentifyLength);
  if (ReadNvmeIdentify(identify.data(), 0, true)) {
    flags_ |= DEVICE_MINIPORT_NVME | DEVICE_SCSI_PORT;
    platform::CopyToField(name_, platform::Format("SCSI %u:", portNumber));
  }
  Close();
  // For a SCSI-port device this field holds the port number, not a disk number, and a capacity of
  // 0 stands for unknown.
  diskNumber_ = portNumber;
  capacity_ = 0;
  if (flags_ & DEVICE_MINIPORT_NVME) return true;
  flags_ = 0;
  return false;
}

void StorageDevice::Reset() {
  // Closing first lets the volume be unlocked while the flags still say it is a drive letter.
  // Resetting port_ afterwards lets SetAddress work again.
  Close();
  flags_ = 0;
  port_ = kNoScsiPort;
}

void StorageDevice::SetAddress(uint32_t port, uint32_t target, uint32_t lun) {
  // The first address wins: one already found by QueryBusTypeAndAddress or set earlier is not
  // replaced until Reset.
  if (port_ != kNoScsiPort) return;
  port_ = port;
  target_ = target;
  lun_ = lun;
}

uint32_t StorageDevice::SetTimeout(uint32_t seconds) {
  timeoutSeconds_ = seconds == 0 ? kDefaultTimeoutSeconds : seconds;
  return timeoutSeconds_;
}

bool StorageDevice::Open(bool ignoreLockFailure) {
  if (!OpenByPath()) return false;
  if (!(flags_ & DEVICE_DRIVE_LETTER)) return true;
  bool locked = LockVolume();
  if (ignoreLockFailure || locked) return true;
  // The handle is closed directly, because Close would also try to unlock a volume whose lock was
  // not obtained.
  handle_.Close();
  return false;
}

bool StorageDevice::OpenScsiPortByAddress() { return OpenScsiPortHandle(port_); }

void StorageDevice::Close() {
  if (!IsOpen()) return;
  // The unlock needs the open handle, so it has to come before the handle is closed.
  if (flags_ & DEVICE_DRIVE_LETTER) UnlockVolume();
  handle_.Close();
}

bool StorageDevice::LockVolume() {
  if (!Control(platform::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0)) return false;
  // Up to major version 5 the lock alone counts as success and the dismount is skipped. Later
  // versions need both, and a failed dismount gives the lock back below, so a false result holds
  // no lock.
  if (osVersion_.majorVersion <= 5 || Control(platform::FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0)) {
    flags_ |= DEVICE_VOLUME_LOCKED;
    return true;
  }
  Control(platform::FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0);
  return false;
}

void StorageDevice::UnlockVolume() {
  if (Control(platform::FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0) && osVersion_.majorVersion > 5) {
    Control(platform::FSCTL_IS_VOLUME_MOUNTED, nullptr, 0, nullptr, 0);
  }
  // Cleared even when the unlock request failed, so the flag does not outlive the handle that
  // Close shuts next.
  flags_ &= ~DEVICE_VOLUME_LOCKED;
}

// Nothing limits the copy, so the caller's buffer must have room for the longest name and its NUL.
void StorageDevice::GetName(char* out) const { std::memcpy(out, name_, std::strlen(name_) + 1); }

void StorageDevice::ReadIdentityStrings() {
  serial_[0] = model_[0] = firmware_[0] = '\0';
  if (flags_ & (DEVICE_INBOX_NVME | DEVICE_MINIPORT_NVME | DEVICE_USB_NVME_BRIDGE)) {
    // The structure starts zeroed and the result of the read is not tested, so an Identify that
    // delivers nothing yields empty texts.
    IdentifyController identify{};
    ReadNvmeIdentify(LayoutBytes(identify).data(), 0, true);
    CopyDeviceText(serial_, identify.sn, sizeof identify.sn, false);
    CopyDeviceText(model_, identify.mn, sizeof identify.mn, false);
    CopyDeviceText(firmware_, identify.fr, sizeof identify.fr, false);
  } else {
    uint8_t identify[kAtaIdentifyLength] = {};
    AtaIdentify(identify);
    // Byte offsets are twice the ATA word numbers: the serial starts at word 10, the firmware at
    // word 23 and the model at word 27.
    CopyDeviceText(serial_, &identify[20], 20, true);
    CopyDeviceText(model_, &identify[54], 40, true);
    CopyDeviceText(firmware_, &identify[46], 8, true);
  }
}

void StorageDevice::ReadBridgeSerial(char (&out)[30]) {
  std::memset(out, 0, sizeof out);
  if (!(flags_ & DEVICE_USB_NVME_BRIDGE)) return;
  uint8_t reply[platform::kBridgeBlockSize];
  // When the bridge does not answer, the zeros written at the top stay and the caller gets an
  // empty text. At most 29 characters are copied, which keeps a final NUL.
  if (GetBridgeGpio(platform::kGpioSerial, reply)) CopyDeviceText(out, reply + platform::kGpioSerialOffset, platform::kGpioSerialLength, false);
}
