#pragma once
// The checks the pretest step runs around the pretest library: the drive's flash layout, the
// RDT result a burn-in left on the drive, the grade mix of the dies and the program speed of
// each die. Each check works on the buffers it is given and the bound library entries, and
// returns what a failure records; the pretest step decides what the failure means for it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "device/BufferHelpers.h"
#include "engine/DllEntryPoints.h"
#include "engine/HandleSlotRef.h"
#include "engine/RdtResultBlock.h"

// A port's way into the pretest library: the entries it calls (the worker's run snapshot's),
// its handle slot and its status table.
struct LibraryPort {
  const DllEntryTable* Entries = nullptr;
  HandleSlotRef Slot = nullptr;
  uint8_t* StatusTable = nullptr;
};

// What a check leaves for the failure record: its error code (0: the check passed) and, when a
// library call failed, the call's number (0: none), after which the library's status bytes go
// into the record as well.
struct CheckOutcome {
  uint8_t SubErrorCode = 0;
  uint8_t DllApiCode = 0;
  bool Passed() const { return SubErrorCode == 0; }
  bool operator==(const CheckOutcome&) const = default;
};

// The port's trace file and its test-result dumps, as the checks write them.
struct PretestFiles {
  std::function<void(std::string_view line)> AppendTrace;
  std::function<void(std::string_view name, std::span<const uint8_t> bytes, bool passed)> Dump;
};

// Error and library-call codes of the checks.
inline constexpr uint8_t kErrorRdtNotPassed = 0x21;
inline constexpr uint8_t kErrorReadDriveInfoFailed = 0x25;
inline constexpr uint8_t kErrorChannelMap = 0x29;
inline constexpr uint8_t kErrorCeMap = 0x2A;
inline constexpr uint8_t kErrorRdtNotFinished = 0x2B;
inline constexpr uint8_t kErrorRdtNotFound = 0x2C;
inline constexpr uint8_t kErrorProgramTooSlow = 0x33;
inline constexpr uint8_t kErrorDistinguishGrade = 0x38;
inline constexpr uint8_t kErrorGradeMix = 0x39;
inline constexpr uint8_t kErrorRdtProgramTime = 0x41;
inline constexpr uint8_t kApiReadDriveInfoCall = 0x1D;
inline constexpr uint8_t kApiDistinguishGradeCall = 0x27;

inline constexpr size_t kGradeBufferBytes = 2048;
inline constexpr size_t kGradeDieMapBytes = 256;
inline constexpr size_t kProgramTimeTableBytes = 512;  // u32 [channel][CE][die], 4 x 4 x 8

// The drive information's channel mask must be 0Fh and its CE mask one of 1, 3, 5, 9 and 15: 0
// when they are, else the error code.
uint8_t FlashConfigurationError(std::span<const uint8_t> driveInfo);
// The drive information read and checked.
CheckOutcome DoCheckDeviceFlashConfiguration(const LibraryPort& port);

// The RDT settings of a port's run and the values its RDT check leaves.
struct RdtCheckSettings {
  bool CheckRDTResult = false;
  bool CheckTProg = false;
  bool SlcTProgSorting = false;
  int32_t SLCTProgTime = 0;
  bool TlcTProgSorting = false;
  int32_t TLCTProgTime = 0;
};
struct RdtCheckValues {
  uint32_t SlcTProgResult = 0;
  uint32_t TlcTProgResult = 0;
  uint32_t TlcTProgResult2 = 0;
  uint8_t ResultExtra = 0;
  uint16_t RdtFailFlags = 0;
};

// The bytes of an RDT result of the configured size in KB: 163,840 below 160 KB.
size_t RdtResultBytes(uint32_t rdtResultSizeKb);

// The checks of a drive's RDT result in their order: its signature, its end, with CheckRDTResult
// and CheckTProg both set the program-time maxima (written to `values` whatever their outcome),
// and its fail flags (into `values` when any is set). 0 when all pass, else the error code.
uint8_t CheckRdtResultBlock(const RdtResultBlock& block, const RdtCheckSettings& settings, RdtCheckValues& values);

// The RDT result that the drive's info block carries, after the system-block dump reported its
// info-block flag byte: bit 0 set, the result copied out of the dump (with `fromSystemBlock` the
// drive information is read first, into `driveInfo`) and checked. A result that the drive
// information places outside the dump, or that does not fit the result buffer, is not found.
struct InfoBlockRdtResult {
  std::span<uint8_t> DriveInfo;              // the port's 1 KB drive information
  std::span<const uint8_t> InfoBlockDump;    // the system-block dump's info block
  std::span<uint8_t> RdtResultBuffer;        // at least sizeof(RdtResultBlock)
  uint32_t RdtResultSizeKb = 0;
  bool FromSystemBlock = false;
};
CheckOutcome CheckISPReadRDTResultForRefRDTBad(uint8_t flag, const LibraryPort& port, const InfoBlockRdtResult& rdt,
                                               const RdtCheckSettings& settings, RdtCheckValues& values);

// Flash parts whose dies are graded: GetFlashTypeFromName kinds 5, 7 and 10.
bool UsesGradeCheck(std::string_view flashPartName);
// The bytes of one die's grade: 8 for the flash maker 89h, else 16.
size_t GradeBytesOfFlashMaker(uint8_t flashMaker);
// Fills the die map (16 bytes a die slot, slot = channel x 4 + CE) from the grade buffer, whose
// dies stand `gradeBytes` apart from byte 1024: a die of an absent channel or CE is 'X' filled.
// 0 when every present die carries the first present die's grade, else kErrorGradeMix.
uint8_t MapDieGrades(std::span<const uint8_t> gradeBuffer, uint8_t channelMap, uint8_t ceMap, size_t gradeBytes,
                     std::span<uint8_t> gradeDieMap);
// The grade check of a graded flash part: the library's grades dumped as "B1xGrade.bin", the
// drive information read, the dies mapped into `gradeDieMap` (cleared first). Other parts pass.
CheckOutcome DistinguishB1xGrade(const LibraryPort& port, std::span<const uint8_t> driveSettingTable,
                                 uint8_t* parameterTable, std::string_view flashPartName,
                                 std::span<uint8_t> gradeDieMap, const PretestFiles& files);

// k of the program speed: (the drive information's page sectors x page bytes) / 2048, 12 when
// that is 0.
uint32_t ProgramSpeedFactor(std::span<const uint8_t> driveInfo);
// Every die with a program time gets its speed, 1,000,000 x k / time, in the speed table (same
// index order, u32); 0 when none is below `required`, else kErrorProgramTooSlow.
uint8_t RateProgramSpeeds(std::span<const uint8_t> programTimes, uint32_t k, int64_t required,
                          std::span<uint8_t> speedTable);
// The drive information read into `driveInfo` (its result not looked at) and the program times
// that the library's program-time check left rated against the speed requirement text.
CheckOutcome CheckWritePerformance(const LibraryPort& port, std::span<uint8_t> driveInfo,
                                   std::string_view speedRequirementText, std::span<const uint8_t> programTimes,
                                   std::span<uint8_t> speedTable);

// The drive's two GPIO check flags (of its drive information, bits 3 and 0) set in the
// drive-setting table's feature word (dst::kGpioCheckFlag3 and 0); the drive information is read
// into a buffer of its own, its result not looked at.
void ApplyGpioCheckFlags(std::span<const uint8_t> driveInfo, std::span<uint8_t> driveSettingTable);
void SetGpioCheckFlags(const LibraryPort& port, std::span<uint8_t> driveSettingTable);
