/*
 * Judges a drive by what the pretest library reads from it: flash layout, RDT result, die grades
 * and program speed, and also carries its GPIO flags into the drive-setting table. The work is
 * mostly split in two: one function calls the library through a LibraryPort and fills buffers,
 * another decides from those buffers alone. The drive information block feeds nearly all of it,
 * giving the channel and CE masks, the page size and the place of the RDT result. Program times
 * are not fetched here, so they must be in their buffer before CheckWritePerformance is called.
 */
#include "engine/PretestChecks.h"

#include <algorithm>
#include <array>
#include <vector>

#include "device/DriveInfoBlock.h"
#include "device/FlashIdBlock.h"
#include "device/FlashType.h"
#include "device/LayoutBytes.h"
#include "device/TextHelpers.h"
#include "engine/DllEntryPoints.h"
#include "engine/DriveSettingLayout.h"
#include "platform/ByteOrder.h"

namespace {

constexpr uint32_t kDriveInfoSectors = 2;
// Four sectors of 512 bytes are exactly kGradeBufferBytes (2048). Raise both together, or the
// library is asked for more than the buffer holds.
constexpr uint32_t kGradeSectors = 4;
constexpr size_t kGradeRecordsOffset = 1024;
// The die map keeps 16 bytes a slot even when a grade has only 8, so 16 slots fill
// kGradeDieMapBytes (256).
constexpr size_t kGradeSlotBytes = 16;
constexpr uint8_t kAbsentDieGrade = 'X';

// The drive information into the buffer (1 KB); true when the library read it.
bool ReadDriveInfo(const LibraryPort& port, std::span<uint8_t> driveInfo) {
  return port.Entries->dll_QvxPtestReadDriveInfo(port.Slot, driveInfo.data(), kDriveInfoSectors, port.StatusTable) != 0;
}

}  // namespace

uint8_t FlashConfigurationError(std::span<const uint8_t> driveInfo) {
  const auto info = LayoutFrom<DriveInfoBlock>(driveInfo);
  // The channel mask is judged first, so a drive with both masks wrong reports the channel error.
  if (info.channelMask != 0x0F) return kErrorChannelMap;
  // Each bit stands for one CE: 9 (binary 1001) means CE 0 and CE 3 and is accepted, while 7 (CE 0
  // to 2) is refused.
  constexpr std::array<uint8_t, 5> kCeMaps = {1, 3, 5, 9, 15};
  if (std::find(kCeMaps.begin(), kCeMaps.end(), info.ceMask) == kCeMaps.end()) return kErrorCeMap;
  return 0;
}

CheckOutcome DoCheckDeviceFlashConfiguration(const LibraryPort& port) {
  DriveInfoBlock driveInfo{};
  if (!ReadDriveInfo(port, LayoutBytes(driveInfo))) return {kErrorReadDriveInfoFailed, kApiReadDriveInfoCall};
  // The call number stays 0 here because the library call worked and only the layout can be at
  // fault.
  return {FlashConfigurationError(LayoutBytes(driveInfo)), 0};
}

size_t RdtResultBytes(uint32_t rdtResultSizeKb) {
  // The value is widened before the multiplication, so a large KB setting does not overflow 32
  // bits. A setting of 200 gives 204,800 bytes.
  return rdtResultSizeKb < 160 ? sizeof(RdtResultBlock) : size_t{rdtResultSizeKb} * 1024;
}

// Stops at the first failure, so a missing or unfinished result leaves `values` untouched.
// RdtFailFlags is written only when the last check fails; the caller has to start with cleared
// values if it reads them afterwards.
uint8_t CheckRdtResultBlock(const RdtResultBlock& block, const RdtCheckSettings& settings, RdtCheckValues& values) {
  if (!HasRDTSignature(block)) return kErrorRdtNotFound;
  if (!IsRDTFinished(block)) return kErrorRdtNotFinished;
  if (settings.CheckRDTResult && settings.CheckTProg) {
    uint32_t tlcMax = 0;
    const bool withinLimits =
        CheckRDTMaxEcc(block, settings.SlcTProgSorting, settings.SLCTProgTime, settings.TlcTProgSorting,
                       settings.TLCTProgTime, values.SlcTProgResult, tlcMax, values.ResultExtra);
    // tlcMax packs two 16-bit times: 0x01F40190 gives 400 in TlcTProgResult and 500 in
    // TlcTProgResult2. They are stored before the limit is judged, so a failing run still shows
    // its times.
    values.TlcTProgResult = tlcMax & 0xFFFF;
    values.TlcTProgResult2 = tlcMax >> 16;
    if (!withinLimits) return kErrorRdtProgramTime;
  }
  if (!IsRDTResultPass(block)) {
    values.RdtFailFlags = block.FailFlags;
    return kErrorRdtNotPassed;
  }
  return 0;
}

CheckOutcome CheckISPReadRDTResultForRefRDTBad(uint8_t flag, const LibraryPort& port, const InfoBlockRdtResult& rdt,
                                               const RdtCheckSettings& settings, RdtCheckValues& values) {
  if (!(flag & 0x01)) return {kErrorRdtNotFound, 0};
  // Without FromSystemBlock no read takes place, so rdt.DriveInfo must already hold the drive
  // information that the offset below is computed from.
  if (rdt.FromSystemBlock && !port.Entries->dll_QvxDataInVendorCmdReadDriveInfo(port.Slot, rdt.DriveInfo.data(),
                                                                                kDriveInfoSectors, port.StatusTable)) {
    return {kErrorReadDriveInfoFailed, 0};
  }
  const auto info = LayoutFrom<DriveInfoBlock>(rdt.DriveInfo);
  // Byte offset of the result in the dump: 32 page sectors and result page 3 give 32 x 3 x 512 =
  // 49,152.
  const size_t offset = size_t{info.pageSectors} * info.rdtResultPage * 512;
  const size_t bytes = RdtResultBytes(rdt.RdtResultSizeKb);
  // The offset is tested first because the subtraction after it would wrap to a huge size if the
  // offset lay past the dump's end. The last test makes sure a whole RdtResultBlock lies behind
  // the cast below.
  if (offset > rdt.InfoBlockDump.size() || bytes > rdt.InfoBlockDump.size() - offset ||
      bytes > rdt.RdtResultBuffer.size() || rdt.RdtResultBuffer.size() < sizeof(RdtResultBlock)) {
    return {kErrorRdtNotFound, 0};
  }
  std::copy_n(rdt.InfoBlockDump.begin() + static_cast<std::ptrdiff_t>(offset), bytes, rdt.RdtResultBuffer.begin());
  const auto& block = *reinterpret_cast<const RdtResultBlock*>(rdt.RdtResultBuffer.data());
  return {CheckRdtResultBlock(block, settings, values), 0};
}

bool UsesGradeCheck(std::string_view flashPartName) {
  const uint8_t kind = GetFlashTypeFromName(flashPartName);
  return kind == 5 || kind == 7 || kind == 10;
}

size_t GradeBytesOfFlashMaker(uint8_t flashMaker) { return flashMaker == kFlashMakerIntel ? 8 : 16; }

uint8_t MapDieGrades(std::span<const uint8_t> gradeBuffer, uint8_t channelMap, uint8_t ceMap, size_t gradeBytes,
                     std::span<uint8_t> gradeDieMap) {
  uint8_t error = 0;
  // Empty until the first present die is met, whose grade then becomes the measure for the later
  // ones. A single present die has nothing to differ from and passes.
  std::span<const uint8_t> reference;
  for (size_t channel = 0; channel < 4; ++channel) {
    for (size_t ce = 0; ce < 4; ++ce) {
      // Channel 1, CE 2 is slot 6: with 8-byte grades it is read from byte 1024 + 48 = 1072 and
      // written to map bytes 96 to 103. Bytes 104 to 111 are not touched.
      const size_t slot = channel * 4 + ce;
      std::span<uint8_t> die = gradeDieMap.subspan(slot * kGradeSlotBytes, gradeBytes);
      if (!(channelMap & (1u << channel)) || !(ceMap & (1u << ce))) {
        std::fill(die.begin(), die.end(), kAbsentDieGrade);
        continue;
      }
      std::span<const uint8_t> grade = gradeBuffer.subspan(kGradeRecordsOffset + gradeBytes * slot, gradeBytes);
      std::copy(grade.begin(), grade.end(), die.begin());
      if (reference.empty()) {
        reference = grade;
      } else if (!std::equal(grade.begin(), grade.end(), reference.begin())) {
        // The loop goes on after a mismatch, so the map is complete even when the check fails.
        error = kErrorGradeMix;
      }
    }
  }
  return error;
}

CheckOutcome DistinguishB1xGrade(const LibraryPort& port, std::span<const uint8_t> driveSettingTable,
                                 uint8_t* parameterTable, std::string_view flashPartName,
                                 std::span<uint8_t> gradeDieMap, const PretestFiles& files) {
  // Cleared before the part is looked at, so a part without grades leaves an all-zero map instead
  // of an earlier drive's grades.
  std::fill(gradeDieMap.begin(), gradeDieMap.end(), 0);
  const size_t gradeBytes = GradeBytesOfFlashMaker(ReadField(driveSettingTable, dst::kFlashMaker));
  if (!UsesGradeCheck(flashPartName)) return {};
  files.AppendTrace("       <13-1>QvxPtestDistinguishGrade()\r\n");
  std::vector<uint8_t> grades(kGradeBufferBytes);
  // The entry is bound only where the station's options show the grade check; a configuration
  // that asks for the check without them fails it instead of calling nothing.
  if (port.Entries->dll_QvxPtestDistinguishGrade == nullptr ||
      !port.Entries->dll_QvxPtestDistinguishGrade(port.Slot, grades.data(), kGradeSectors, parameterTable,
                                                  port.StatusTable)) {
    return {kErrorDistinguishGrade, kApiDistinguishGradeCall};
  }
  // Dumped before the drive information is read, so the grades are handed to the dump even if that
  // read fails.
  files.Dump("B1xGrade.bin", grades, true);
  DriveInfoBlock driveInfo{};
  if (!ReadDriveInfo(port, LayoutBytes(driveInfo))) return {kErrorReadDriveInfoFailed, kApiReadDriveInfoCall};
  return {MapDieGrades(grades, driveInfo.channelMask, driveInfo.ceMask, gradeBytes, gradeDieMap), 0};
}

uint32_t ProgramSpeedFactor(std::span<const uint8_t> driveInfo) {
  const auto info = LayoutFrom<DriveInfoBlock>(driveInfo);
  const uint32_t k = uint32_t{info.pageSectors} * info.pageBytes / 2048;
  // The division drops fractions, so a product below 2048 gives 0 and takes 12, as does a drive
  // information block left at zero.
  return k == 0 ? 12 : k;
}

uint8_t RateProgramSpeeds(std::span<const uint8_t> programTimes, uint32_t k, int64_t required,
                          std::span<uint8_t> speedTable) {
  uint8_t error = 0;
  for (size_t offset = 0; offset + 4 <= kProgramTimeTableBytes; offset += 4) {
    const uint32_t time = platform::LoadLe32(programTimes, offset);
    // An entry without a time is skipped, which avoids a division by zero and leaves its speed
    // entry as the caller had it. With k = 16 a time of 4000 gives 16,000,000 / 4000 = 4000.
    if (time == 0) continue;
    // A time of a few microseconds would give a speed beyond 32 bits: it is held at the most.
    const auto speed = static_cast<uint32_t>(std::min(1000000.0 * k / time, double{UINT32_MAX}));
    platform::StoreLe32(speedTable, offset, speed);
    // The speed has already lost its fraction: 3999.9 counts as 3999 and fails a requirement of
    // 4000. The loop still rates the remaining dies.
    if (speed < required) error = kErrorProgramTooSlow;
  }
  return error;
}

CheckOutcome CheckWritePerformance(const LibraryPort& port, std::span<uint8_t> driveInfo,
                                   std::string_view speedRequirementText, std::span<const uint8_t> programTimes,
                                   std::span<uint8_t> speedTable) {
  ReadDriveInfo(port, driveInfo);
  const int64_t required = ParseLeadingInteger(speedRequirementText);
  return {RateProgramSpeeds(programTimes, ProgramSpeedFactor(driveInfo), required, speedTable), 0};
}

void ApplyGpioCheckFlags(std::span<const uint8_t> driveInfo, std::span<uint8_t> driveSettingTable) {
  // Flags are only switched on here; one that is already set in the table stays set when the
  // drive's bit is 0.
  if (DriveInfoFlag208Bit3(driveInfo)) WriteFlag(driveSettingTable, dst::kGpioCheckFlag3, true);
  if (DriveInfoFlag208Bit0(driveInfo)) WriteFlag(driveSettingTable, dst::kGpioCheckFlag0, true);
}

void SetGpioCheckFlags(const LibraryPort& port, std::span<uint8_t> driveSettingTable) {
  // Starts zeroed, so a read that fills in nothing switches no flag on.
  DriveInfoBlock driveInfo{};
  ReadDriveInfo(port, LayoutBytes(driveInfo));
  ApplyGpioCheckFlags(LayoutBytes(driveInfo), driveSettingTable);
}
