#pragma once
// The layout of the 8 KB MP info block (offsets are block offsets): bytes 0000h-0FFFh the
// light-switch half, the firmware option block; bytes 1000h-1FFFh the MP info area. Its writers
// (ApplyConfigToLightSwitchBlock, the per-port preparation, the Linux file set), its checker (the
// QC procedure) and its readers (the MP info display, the RDT probes) all use these names. Bytes
// that no field names keep the firmware file's content. Hex-id texts ("1A2B") are stored pair by
// pair, the last pair at the lowest offset, so that a 4-digit id reads as its little-endian u16.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/BlockField.h"

namespace mpinfo {

// Bytes 0000h-0FFFh: the light-switch half (kLightSwitchBlockSize), also embedded in the ISP
// image.

// Identity fields, written by the block's two writers themselves.
inline constexpr BlockBytes kFwRevision{0x0008, 8};
inline constexpr BlockBytes kSerial{0x010C, 20};  // 20 spaces, then the serial
inline constexpr BlockBytes kModel{0x0128, 40};   // space padded
inline constexpr BlockBytes kGuid{0x0290, 16};
inline constexpr BlockBytes kPpid{0x04C0, 32};

// Bytes 0180h-01FFh: general options.
inline constexpr BlockField kOutputUart = BlockField::Flag(0x0182, 0);
inline constexpr BlockField kFixModeEraseCountThreshold = BlockField::U16(0x01D0);

// Bytes 0200h-023Fh: PCIe.
inline constexpr BlockBytes kPciVendorId{0x0200, 2};  // hex id
inline constexpr BlockBytes kPciDeviceId{0x0202, 2};
inline constexpr BlockField kPcieSpeed = BlockField::Bits(0x0214, 0, 4);  // the speed list's index + 1
inline constexpr BlockField kPcieLanes = BlockField::Bits(0x0214, 4, 3);  // 2 to the power of the lane list's index
inline constexpr BlockField kAspm = BlockField::Bits(0x0215, 2, 2);       // 0 none, 1 L0s, 2 L1, 3 both
inline constexpr BlockField kClockPowerManagement = BlockField::Flag(0x0216, 2);
inline constexpr BlockField kAspmL12 = BlockField::Flag(0x0220, 2);
inline constexpr BlockField kAspmL11 = BlockField::Flag(0x0220, 3);
inline constexpr BlockBytes kPciSubsystemVendorId{0x0230, 2};
inline constexpr BlockBytes kPciSubsystemId{0x0232, 2};

// Bytes 0240h-02FFh: NVMe identity.
inline constexpr BlockField kPowerStates = BlockField::U8(0x0247);  // kPowerStateCounts by NPSS
inline constexpr BlockField kApsta = BlockField::Flag(0x0248, 0);
inline constexpr BlockBytes kNvmeVendorId{0x026A, 2};
inline constexpr BlockBytes kNvmeSubsystemVendorId{0x026C, 2};
inline constexpr BlockBytes kIeee{0x028D, 3};  // hex id of six digits
inline constexpr BlockBytes kEui64{0x02A0, 8};  // hex id of sixteen digits
inline constexpr BlockField kPreCr = BlockField::Flag(0x02B6, 0);
inline constexpr BlockField kHmbDisabled = BlockField::Flag(0x02B7, 0);
inline constexpr BlockField kMultiNamespace = BlockField::Flag(0x02B7, 1);
inline constexpr BlockField kIrstPassthrough = BlockField::Flag(0x02B7, 2);

// Bytes 0300h-037Fh: security.
inline constexpr BlockField kSecurityByte = BlockField::U8(0x0300);
inline constexpr BlockField kSecurityKind = BlockField::Bits(0x0300, 0, 3);
inline constexpr BlockField kAtaPassthrough = BlockField::Flag(0x0300, 4);
inline constexpr BlockField kRpmb = BlockField::Flag(0x0301, 0);
inline constexpr BlockField kSecurityEnable = BlockField::U8(0x0304);
inline constexpr BlockField kFirmwareAuthentication = BlockField::Flag(0x0305, 0);

// Bytes 0380h-03DFh: power and thermal.
inline constexpr BlockField kThermalThrottle = BlockField::Flag(0x0390, 0);
inline constexpr BlockField kFfuKeepCid = BlockField::Flag(0x0390, 3);
inline constexpr BlockField kMt1 = BlockField::U8(0x0393);  // degrees C: kTemperatureBase + the page's index
inline constexpr BlockField kMt2 = BlockField::U8(0x0395);
inline constexpr BlockField kMt3 = BlockField::U8(0x0397);
inline constexpr BlockField kPs0SystemClock = BlockField::U16(0x03A0);  // MHz, kPs0SystemClocksMhz
inline constexpr BlockField kPs0LdpcClock = BlockField::U16(0x03A2);    // MHz, kPs0LdpcAndFlashClocksMhz
inline constexpr BlockField kPs0FlashClock = BlockField::U16(0x03A4);   // MHz, kPs0LdpcAndFlashClocksMhz
inline constexpr BlockField kSmartTemperatureOption = BlockField::U8(0x03CC);
inline constexpr BlockField kSmartTemperatureValue = BlockField::U8(0x03CD);

// Bytes 03E0h-04FFh: protection.
inline constexpr BlockField kWriteProtect = BlockField::Flag(0x03F0, 2);
inline constexpr BlockField kBdgScan = BlockField::Flag(0x03F0, 3);

// Bytes 0500h-050Fh: VDT.
inline constexpr BlockField kVdt27And23 = BlockField::Flag(0x0500, 2);
inline constexpr BlockField kVdt12 = BlockField::Flag(0x0500, 3);
inline constexpr BlockField kVdt27Level = BlockField::U8(0x0501);
inline constexpr BlockField kVdt23Level = BlockField::U8(0x0502);
inline constexpr BlockField kVdt12Level = BlockField::U8(0x0504);

// Bytes 0510h-05FFh: platform.
inline constexpr BlockField kWatchDog = BlockField::U8(0x059C);
inline constexpr BlockField kBypassExtPowerDown = BlockField::Flag(0x059D, 0);
inline constexpr BlockField kBackgroundGc = BlockField::Flag(0x059E, 0);
inline constexpr BlockField kCacheRead = BlockField::Flag(0x059E, 1);
inline constexpr BlockField kCacheProgram = BlockField::Flag(0x059E, 2);
inline constexpr BlockField kReadScrub = BlockField::Flag(0x059E, 3);
// The thermal levels of the Halvard mode without the Brevik mode, in degrees C as kMt1 to kMt3.
inline constexpr BlockField kHalvardMt1 = BlockField::U8(0x05A0);
inline constexpr BlockField kHalvardMt2 = BlockField::U8(0x05A2);
inline constexpr BlockField kHalvardMt3 = BlockField::U8(0x05A3);
inline constexpr BlockField kAsicShutdown = BlockField::U8(0x05A5);

// Bytes 0E00h-0E47h: RDT.
inline constexpr BlockField kSlcRdtLoop = BlockField::U8(0x0E00);
inline constexpr BlockField kRdtErase = BlockField::Flag(0x0E01, 0);
inline constexpr BlockField kRdtProgram = BlockField::Flag(0x0E01, 1);
inline constexpr BlockField kRdtRead = BlockField::Flag(0x0E01, 2);
inline constexpr BlockField kRdtTestMode = BlockField::Flag(0x0E01, 5);
inline constexpr BlockField kRdtDisableThermalThrottle = BlockField::Flag(0x0E01, 6);
inline constexpr BlockField kRdtWriteAllThenRead = BlockField::Flag(0x0E01, 7);
inline constexpr BlockField kRdtReferenceMode = BlockField::U8(0x0E04);
inline constexpr BlockField kRdtSlcEccThreshold = BlockField::U8(0x0E05);  // bits; kRdtNoEccThreshold for none
inline constexpr BlockField kRdtTlcEccThreshold = BlockField::U8(0x0E06);
inline constexpr BlockField kRdtTemperatureThreshold = BlockField::U8(0x0E07);
inline constexpr BlockField kRdtTotalFailThreshold = BlockField::U16(0x0E08);
inline constexpr BlockField kRdtEraseFailThreshold = BlockField::U16(0x0E0A);
inline constexpr BlockField kRdtProgramFailThreshold = BlockField::U16(0x0E0C);
inline constexpr BlockField kRdtReadFailThreshold = BlockField::U16(0x0E0E);
inline constexpr BlockField kRdtByte11 = BlockField::U8(0x0E11);  // always kRdtByte11Value
inline constexpr BlockField kRdtTestBlockCount = BlockField::U16(0x0E12);
inline constexpr BlockField kRdtTestModeLoop = BlockField::U8(0x0E14);
inline constexpr BlockField kRdtThermalThrottleTemperature = BlockField::U8(0x0E15);
inline constexpr BlockField kTlcRdtLoop = BlockField::U8(0x0E20);
inline constexpr BlockField kRdtRetry = BlockField::U8(0x0E21);
inline constexpr BlockField kRdtSlcDelayMin = BlockField::U16(0x0E26);
inline constexpr BlockField kRdtTlcDelayMin = BlockField::U16(0x0E28);
inline constexpr BlockField kTlcTProg = BlockField::Flag(0x0E40, 0);
inline constexpr BlockField kSlcTProg = BlockField::Flag(0x0E40, 1);
inline constexpr BlockField kTlcBlockNum = BlockField::U16(0x0E44);
inline constexpr BlockField kSlcBlockNum = BlockField::U16(0x0E46);

// Bytes 1000h-1FFFh: the MP info area, first read from Firmware/MPINFO.bin.
inline constexpr BlockBytes kMPInfoArea{0x1000, 0x1000};
inline constexpr BlockField kKeepRdtResult = BlockField::U8(0x1010);  // also 1 with a mag-table file
inline constexpr BlockField kRomRevision = BlockField::U8(0x1011);    // kRomRevisionA1 or A2, by the pretest
inline constexpr BlockField kB1xMix = BlockField::U8(0x1012);
inline constexpr BlockBytes kFlashPartName{0x10C0, 72};
inline constexpr BlockBytes kAuthOffsets{0x11E0, 32};
inline constexpr BlockBytes kAreaSerial{0x1200, 20};
inline constexpr BlockBytes kAreaModel{0x1220, 40};
inline constexpr BlockBytes kAreaIeee{0x1250, 3};   // the Linux file set stores the text instead
inline constexpr BlockBytes kAreaEui64{0x1260, 8};  // likewise
inline constexpr BlockBytes kAreaFwRevision{0x1270, 8};
// Six u16 from the page: PCI vendor, device, subsystem vendor, subsystem; NVMe vendor, subsystem
// vendor.
inline constexpr BlockField kPciIds = BlockField::U16(0x1280);
inline constexpr size_t kPciIdCount = 6;
inline constexpr BlockBytes kAreaPpid{0x1290, 32};
inline constexpr BlockBytes kAreaGuid{0x12B0, 64};  // the 16 GUID bytes, then zeros
inline constexpr BlockBytes kMpIspVersion{0x1300, 16};
inline constexpr BlockBytes kBootIspA1Version{0x1310, 16};
inline constexpr BlockBytes kBootIspA2Version{0x1320, 16};
inline constexpr BlockBytes kPretestDllVersion{0x1330, 16};
inline constexpr BlockBytes kToolVersion{0x1340, 8};
inline constexpr BlockBytes kCore0Kilobytes{0x1348, 4};  // decimal digits, no terminator
inline constexpr BlockBytes kCore1Kilobytes{0x134C, 4};
inline constexpr BlockBytes kDataTypeCode{0x1350, 64};  // run-length code of the info block's data types
inline constexpr BlockBytes kMsid{0x13D0, 16};          // 16 spaces, then the MSID text
inline constexpr BlockBytes kPsid{0x13E0, 32};          // each byte exclusive-or kPsidScrambleMask
// The drive-setting table's first 400h bytes (engine/DriveSettingLayout.h places its fields).
inline constexpr BlockBytes kDriveSettingTable{0x1400, 0x400};

// Values of the fields.
inline constexpr std::array<uint8_t, 6> kPowerStateCounts = {0, 1, 2, 3, 4, 4};  // by NPSS
inline constexpr std::array<uint16_t, 13> kPs0SystemClocksMhz = {575, 550, 525, 500, 475, 450, 400,
                                                                  350, 325, 250, 100, 50,  25};
inline constexpr std::array<uint16_t, 11> kPs0LdpcAndFlashClocksMhz = {400, 325, 266, 200, 166, 133,
                                                                        100, 83,  66,  40,  33};
inline constexpr int32_t kTemperatureBase = 50;  // the page's temperature lists start at 50 degrees C
// kSecurityKind by the page's Security index ("Non TCG" clears the whole security byte), and
// kSecurityEnable with it where one is given.
inline constexpr int32_t kSecurityNonTcg = 0;
struct SecurityChoice {
  uint8_t Kind;
  std::optional<uint8_t> Enable;
};
inline constexpr std::array<SecurityChoice, 4> kSecurityChoices = {{{0, std::nullopt}, {1, 1}, {3, 1}, {5, 0}}};
inline constexpr uint8_t kRdtNoEccThreshold = 0xFF;  // for a threshold of 0
inline constexpr uint8_t kRdtDefaultTestModeLoop = 2;
inline constexpr uint8_t kRdtDefaultThrottleTemperature = 90;
inline constexpr uint8_t kRdtByte11Value = 1;
inline constexpr uint8_t kRdtLoopLimit = 127;  // loop counts above it are refused, and fail the RDT QC
inline constexpr uint8_t kRomRevisionA1 = 0xAB, kRomRevisionA2 = 0xAC;
// Each PSID byte is stored as the character exclusive-or this mask; the MP info display and the
// drive firmware undo it the same way.
inline constexpr uint8_t kPsidScrambleMask = 0xA5;

}  // namespace mpinfo
