#pragma once
// The layout of the drive-setting table: 6144 bytes of 32-bit little-endian words, of which the
// first 2048 come from the template and are the only part written out. Its builder, the
// automatic drive setting, the steps that hand it to the pretest library and the QC that reads
// its copy in the MP info block (mpinfo::kDriveSettingTable) all use these names. Words that no
// field names keep the template's value.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/BlockField.h"

namespace dst {

// Bytes 000h-1FFh: the setting words.
inline constexpr BlockField kFlashClock = BlockField::U32(0x000);  // MHz: kFlashClocksMhz, or automatic
inline constexpr BlockField kFormFactor = BlockField::U32(0x008);  // kFormFactors
inline constexpr BlockField kMarkedWord0C = BlockField::U32(0x00C);  // kMarkedWordValue
inline constexpr BlockField kMarkedWord10 = BlockField::U32(0x010);  // kMarkedWordValue
inline constexpr BlockField kCapacity = BlockField::U32(0x014);      // sectors
// The configuration's pretest option; the automatic drive setting ORs kAutoDriveSettingMark and
// the state it found into it.
inline constexpr BlockField kPretestOption = BlockField::U32(0x018);
inline constexpr BlockField kSpareRatio = BlockField::U32(0x01C);  // the index, or kBrevikSpareRatios
inline constexpr BlockField kClearedWord20 = BlockField::U32(0x020);
inline constexpr BlockField kChannelMask = BlockField::U32(0x024);     // bit i: channel i selected
inline constexpr BlockField kChipEnableMask = BlockField::U32(0x028);  // bit i: chip enable i selected
inline constexpr BlockField kClearedWord30 = BlockField::U32(0x030);
// Not 0: the pretest scans the erase bad blocks (kEraseBadBlocks), and the original ones.
inline constexpr BlockField kBadBlockErase = BlockField::U32(0x034);
inline constexpr BlockField kScanBadCount = BlockField::U32(0x03C);  // kScanBadCounts
inline constexpr BlockField kPretestFlag = BlockField::U32(0x040);
inline constexpr BlockField kFlashRecordFlagWord = BlockField::U32(0x044);  // 0 with kRecordFlag98 set, else 1
inline constexpr BlockField kTransferAdjust = BlockField::U32(0x054);       // 0: the pretest adjusts the transfer
inline constexpr BlockField kManualDriving = BlockField::U32(0x058);
inline constexpr BlockField kFlashDrivingAndOdt = BlockField::U32(0x05C);  // a driving word, the flash ODT in bits 4-7
inline constexpr BlockField kPretestWord64 = BlockField::U32(0x064);       // 1 but for pretest option 1
inline constexpr BlockField kSkipRdtCheck = BlockField::U32(0x068);        // 1 for pretest option 2
inline constexpr BlockField kFeatureFlags = BlockField::U32(0x06C);
inline constexpr BlockField kEndToEnd = BlockField::WordFlag(0x06C, 0);
inline constexpr BlockField kFourKChunk = BlockField::WordFlag(0x06C, 3);
inline constexpr BlockField kSecurity = BlockField::WordFlag(0x06C, 5);
inline constexpr BlockField kRpmb = BlockField::WordFlag(0x06C, 13);
inline constexpr BlockField kLargeCore1Isp = BlockField::WordFlag(0x06C, 14);
inline constexpr BlockField kFw2LargeCore1 = BlockField::WordFlag(0x06C, 15);
// The drive's two GPIO check flags, ORed in before the pretest's GPIO check.
inline constexpr BlockField kGpioCheckFlag0 = kEndToEnd;
inline constexpr BlockField kGpioCheckFlag3 = kFourKChunk;
inline constexpr BlockField kWholeCardSlc = BlockField::WordFlag(0x070, 0);
inline constexpr BlockField kFlashKind = BlockField::U32(0x074);    // GetFlashTypeFromName of the part
inline constexpr BlockField kBrevikValue = BlockField::U32(0x078);  // kBrevikLarge or kBrevikSmall; bit 0 otherwise
inline constexpr BlockField kOdtOff = BlockField::WordFlag(0x07C, 0);
// A word per channel 0 to kChannels - 1 from each (BlockField::Next).
inline constexpr BlockField kControllerIoDriving = BlockField::U32(0x080);
inline constexpr BlockField kDataDriving = BlockField::U32(0x090);
inline constexpr BlockField kControllerOdt = BlockField::U32(0x0A0);
inline constexpr BlockField kSchmittWindow = BlockField::U32(0x0B0);
inline constexpr size_t kChannels = 4;
inline constexpr BlockField kB16SpecialId = BlockField::WordFlag(0x0C0, 0);
inline constexpr BlockField kClearedWordC4 = BlockField::U32(0x0C4);  // with Fw2Firmware
inline constexpr BlockField kCore0Sectors = BlockField::U32(0x0C8);   // with Fw2Firmware
inline constexpr BlockField kCore1Sectors = BlockField::U32(0x0CC);   // with Fw2Firmware
// The words by their index from byte 0 (BlockField::Next), as the automatic driving picks them.
inline constexpr BlockField kWords = BlockField::U32(0x000);

// Bytes 200h-3FFh: the chosen flash part's 512 record bytes (its FlashRecord from byte
// kFlashRecordParameterOffset on), of 32-bit fields. The record's fields below are offsets in
// those bytes: "flash-record byte n" is table byte 200h + n (BlockField::At).
inline constexpr BlockBytes kFlashRecord{0x200, 0x200};
inline constexpr BlockField kRecordFlashMaker = BlockField::U8(0x00);  // the flash id's first byte
// The record's first field, the flash maker in its low byte, as the pretest compares it.
inline constexpr BlockField kRecordFlashMakerWord = BlockField::U32(0x00);
inline constexpr BlockField kRecordBrevikNumerator = BlockField::U32(0x2C);
inline constexpr BlockField kRecordBrevikDivisor = BlockField::U32(0x38);
inline constexpr BlockField kRecordFlag98 = BlockField::Flag(0x98, 4);
inline constexpr BlockField kRecordDrivingKind = BlockField::U32(0xA0);   // kThreeWordDriving or another
inline constexpr BlockField kRecordDrivingWords = BlockField::U32(0xA8);  // one per driving level (Next)
inline constexpr BlockField kRecordAutomaticLevel = BlockField::Bits(0xD8, 0, 2);  // the automatic setting's level
inline constexpr BlockField kRecordSchmittWindow = BlockField::Bits(0xD8, 2, 2);
inline constexpr BlockField kRecordFlashOdt = BlockField::Bits(0x110, 0, 4);
inline constexpr BlockField kRecordControllerOdt = BlockField::Bits(0x110, 4, 4);
// The record's flash maker where the table holds it: its byte, and the record's first word.
inline constexpr BlockField kFlashMaker = kRecordFlashMaker.At(kFlashRecord.offset);
inline constexpr BlockField kFlashMakerWord = kRecordFlashMakerWord.At(kFlashRecord.offset);

// Values of the fields, by the configuration's indexes.
inline constexpr std::array<uint32_t, 8> kFlashClocksMhz = {0, 50, 100, 200, 266, 325, 333, 400};  // 0: automatic
inline constexpr std::array<uint32_t, 6> kFormFactors = {0, 1, 5, 6, 7, 4};
inline constexpr std::array<uint32_t, 6> kBrevikSpareRatios = {4, 8, 16, 32, 64, 96};
inline constexpr std::array<uint32_t, 6> kScanBadCounts = {0, 64, 128, 256, 512, 1024};
inline constexpr uint32_t kDefaultScanBadCount = 64;
inline constexpr uint32_t kEraseBadBlocks = 64;
// The manual driving levels: kFirstDrivingLevel + kDrivingLevelStep x index, for kDrivingLevels
// indexes.
inline constexpr uint32_t kFirstDrivingLevel = 0x33, kDrivingLevelStep = 0x11;
inline constexpr int32_t kDrivingLevels = 13;
inline constexpr uint32_t kMarkedWordValue = 0x80000000;
inline constexpr uint32_t kAutoDriveSettingMark = 0x80000000;  // in kPretestOption
inline constexpr uint32_t kBrevikLarge = 120, kBrevikSmall = 60;
inline constexpr uint32_t kThreeWordDriving = 3;  // of kRecordDrivingKind

}  // namespace dst
