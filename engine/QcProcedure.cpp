/*
 * Reads back what a drive reports about itself and compares it with the run's configuration,
 * stopping at the first mismatch. DoQcProcedure builds one QcProcedure object whose Run fills four
 * member buffers from the drive before CheckIdentity and then CheckOptions compare them. The
 * capacity, RDT and link-width checks are free functions that do their own reads. A failure leaves
 * its code in the port context's SubErrorCode, except that CheckDiskSize reports a wrong size by
 * its result alone. The helpers at the top turn configured indexes and texts into the values the
 * drive should hold.
 */
#include "engine/QcProcedure.h"

#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/ParameterLists.h"
#include "config/TestProcedure.h"
#include "device/DriveInfoBlock.h"
#include "device/FlashIdBlock.h"
#include "device/IdentifyController.h"
#include "device/IdentifyNamespace.h"
#include "device/LayoutBytes.h"
#include "device/PcieConfigBlock.h"
#include "device/TextHelpers.h"
#include "engine/BarcodeInput.h"
#include "engine/DriveSettingLayout.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/MPInfoBlock.h"
#include "platform/FixedText.h"

namespace {

constexpr uint32_t kFirstNamespace = 1;
constexpr int kQcProgress = 90;

// Caps the length scan in SerialLengthOf for the drive's serial and for a barcode serial alike.
constexpr size_t kSerialLength = sizeof(IdentifyController::sn);
// The RDT firmware's copy of the MP info block, read as a flash page.
constexpr uint8_t kRdtBlockReadMode = 2, kStoredPageSelector = 0x81;

// The drive-setting table's words that the stored MP info block carries.
constexpr BlockField kStoredFlashClock = dst::kFlashClock.At(mpinfo::kDriveSettingTable.offset);
constexpr BlockField kStoredFormFactor = dst::kFormFactor.At(mpinfo::kDriveSettingTable.offset);
constexpr BlockField kStoredSpareRatio = dst::kSpareRatio.At(mpinfo::kDriveSettingTable.offset);

// A list's entry as a drive value; none for an index outside the list, which no drive value
// matches.
template <typename Value, size_t N>
std::optional<uint32_t> Entry(const std::array<Value, N>& list, int32_t index) {
  // Widens the entry to 32 bits, so that lists of different element types can share CheckValue.
  const std::optional<Value> entry = ListEntry(list, index);
  return entry ? std::optional<uint32_t>(*entry) : std::nullopt;
}

// 2 to the power of the lane list's index (X1, X2, X4 ...); none past X16.
std::optional<uint32_t> LaneWidth(int32_t laneIndex) {
  // The bounds also keep the shift count valid. Index 4 gives 16 lanes.
  if (laneIndex < 0 || laneIndex > 4) return std::nullopt;
  return uint32_t{1} << laneIndex;
}

// Position by position, a drive character passes when it equals the expected one or is a blank.
template <size_t N>
bool TextMatches(const char (&drive)[N], std::string_view expected) {
  // The drive's whole field is walked, and positions past the expected text want a NUL or a blank.
  // With "AB" expected, a field "AB  " passes and "ABC " fails at its third character. Expected
  // text longer than the field is not looked at beyond the field's end.
  for (size_t i = 0; i < N; ++i) {
    const char want = i < expected.size() ? expected[i] : '\0';
    if (drive[i] != ' ' && drive[i] != want) return false;
  }
  return true;
}

// Pair k of the hex text must equal byte pairs - 1 - k of the drive's field: the last pair at
// the lowest offset.
bool HexPairsMatch(std::string_view text, std::span<const uint8_t> drive) {
  // The field's size decides how many pairs are compared. For a two-byte field the text "12AB"
  // needs 0x12 at offset 1 and 0xAB at offset 0, which is little-endian order.
  const size_t pairs = drive.size();
  for (size_t pair = 0; pair < pairs; ++pair) {
    const size_t from = 2 * pair;
    // Pairs missing from a short text count as zero bytes. The guard also keeps substr from
    // throwing on a start past the end.
    const uint32_t value = from < text.size() ? ParseHexString(text.substr(from), 2) : 0;
    if (drive[pairs - 1 - pair] != value) return false;
  }
  return true;
}

// The first blank within the first 20 characters, 20 when none. A barcode serial ends at its
// terminator as well, since the barcode table holds it NUL-terminated.
size_t SerialLengthOf(std::string_view serial) {
  // "AB12" followed by blanks gives 4; a leading blank gives 0.
  for (size_t i = 0; i < kSerialLength && i < serial.size(); ++i) {
    if (serial[i] == ' ' || serial[i] == '\0') return i;
  }
  return serial.size() < kSerialLength ? serial.size() : kSerialLength;
}

// Takes digits only: a sign, a blank or a decimal point gives none, so a malformed setting cannot
// pass as a number.
std::optional<uint64_t> DecimalNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    // The bound is tested before the multiplication, so value * 10 + 9 cannot wrap around.
    if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// The flash clock the drive must hold: the configured one, or with 0 (automatic) the one that
// the flash maker and the part name give.
uint32_t ExpectedFlashClock(int32_t flashClock, uint8_t makerCode, std::string_view partName, bool brevik) {
  // A nonzero index outside the list expects 0 here, not an empty value.
  if (flashClock != 0) return Entry(dst::kFlashClocksMhz, flashClock).value_or(0);
  const auto names = [&](std::string_view part) { return partName.find(part) != std::string_view::npos; };
  switch (makerCode) {
    case kFlashMakerIntel:
    case kFlashMakerMicron:
      // The first match wins: a part name holding both "1V8" and "B17" expects 266. A name with
      // none of the three gets the same 325 as "B27".
      if (names("1V8")) return 266;
      if (names("B27")) return 325;
      if (names("B17")) return 333;
      return 325;
    case kFlashMakerToshiba:
    case kFlashMakerSandisk: return brevik ? 333 : 266;
    case kFlashMakerHynix:
    case kFlashMakerSamsung: return 266;
    default: return 200;
  }
}

// The namespace size that the configuration's capacity method asks for; none for a manual size
// that is no decimal number. Methods and indexes outside the lists expect 0.
std::optional<uint64_t> ExpectedNamespaceSize(const _TestProcedureStruct& config, bool showMoreIdema) {
  const std::string_view manual = platform::FieldText(config.ManualSize);
  switch (config.CapacityMethod) {
    case kCapacityIdema:
    case kCapacitySlcMode: {
      // The index has a meaning only within the list that this method and the IDEMA option select,
      // so it is checked against that list's size.
      const auto sizes = DiskSizeList(config.CapacityMethod, showMoreIdema);
      if (config.DiskSizeIndex < 0 || static_cast<size_t>(config.DiskSizeIndex) >= sizes.size()) return 0;
      return sizes[static_cast<size_t>(config.DiskSizeIndex)].sectors;
    }
    // The typed number is compared with the namespace size as it stands, without conversion.
    case kCapacityManual: return DecimalNumber(manual);
    case kCapacityManualIdema: {
      const auto gigabytes = DecimalNumber(manual);
      // Ten digits at most, which keeps the cast to a signed 64-bit number in range.
      if (!gigabytes || *gigabytes > 9'999'999'999) return std::nullopt;
      return static_cast<uint64_t>(IdemaSectors(static_cast<int64_t>(*gigabytes)));
    }
    default: return 0;
  }
}

// Serves one run on one port. It keeps references into the worker, so it must not outlive it.
class QcProcedure {
 public:
  // The port needs a map entry with a controller by now, because both pointers are followed here.
  explicit QcProcedure(InitQvxDiskThread& worker)
      : worker_(worker),
        context_(worker.Context()),
        config_(worker.Run().Config),
        controller_(*context_.PortMapEntry->Controller) {}

  // ReadIdentify returns true on success while the other two reads return 0, hence the different
  // tests. Both identify reads share one error code; the trace line written before each tells
  // which one failed.
  bool Run() {
    worker_.ShowStepStatus("QC Procedure", kQcProgress, true);
    worker_.AppendTrace("       <1>IdnefityController()\r\n");
    if (!controller_.ReadIdentify(LayoutBytes(identifyController_).data(), 0, true)) return Fail(kErrorQcIdentify);
    worker_.AppendTrace("       <2>IdnefityNamespace()\r\n");
    if (!controller_.ReadIdentify(LayoutBytes(identifyNamespace_).data(), kFirstNamespace, false)) {
      return Fail(kErrorQcIdentify);
    }
    worker_.AppendTrace("       <3>ReadDriveInfo()\r\n");
    if (controller_.ReadDriveInfo(&driveInfo_, sizeof driveInfo_) != 0) return Fail(kErrorQcDriveInfo);
    worker_.AppendTrace("       <4>ReadLightSwitch()\r\n");
    if (controller_.ReadLightSwitch(block_.data(), kMPInfoBlockSize) != 0) return Fail(kErrorQcMpInfoBlock);
    // With ModifyISPCID at 0 the drive information and the MP info block must still be readable,
    // but their contents are not compared.
    return CheckIdentity() && (config_.ModifyISPCID == 0 || CheckOptions());
  }

 private:
  bool Fail(uint8_t code) {
    context_.SubErrorCode = code;
    return false;
  }
  // The code is written only on failure, so passing checks leave SubErrorCode as it was.
  bool Check(bool passed, uint8_t code) { return passed || Fail(code); }
  // The configured flag is reduced to zero or nonzero first, so a value of 2 still equals a set
  // bit.
  bool CheckFlag(bool driveBit, uint32_t flag, uint8_t code) { return Check(driveBit == (flag != 0), code); }
  // An empty expected value fails whatever the drive holds, 0 included.
  bool CheckValue(uint32_t driveValue, std::optional<uint32_t> expected, uint8_t code) {
    return Check(expected && driveValue == *expected, code);
  }

  // The serial needs both tests, since TextMatches lets blanks through: with "AB12" expected, a
  // drive serial of "AB" and blanks passes the text comparison and is caught by the length, 2
  // against 4.
  bool CheckIdentity() {
    const IdentifyController& id = identifyController_;
    // strnlen keeps the view inside the array when the name fills it without a terminator.
    const std::string_view model(config_.ModelName, strnlen(config_.ModelName, sizeof config_.ModelName));
    if (!Check(TextMatches(id.mn, model), kErrorQcModel)) return false;
    if (!Check(TextMatches(id.sn, platform::FieldText(context_.SerialText)), kErrorQcSerial)) return false;
    const size_t driveLength = SerialLengthOf({id.sn, sizeof id.sn});
    const size_t expectedLength =
        worker_.Run().BarcodeInputDone
            ? SerialLengthOf({worker_.Run().BarcodeSN[worker_.Port()], kBarcodeSerialSize - 1})
            : static_cast<size_t>(config_.SerialLength);
    if (!Check(driveLength == expectedLength, kErrorQcSerialLength)) return false;
    // Two leading zero bytes mean that no revision is configured; the port's own revision text is
    // then expected.
    const bool revisionEmpty = config_.FWRevision[0] == '\0' && config_.FWRevision[1] == '\0';
    const std::string_view revision = revisionEmpty ? platform::FieldText(context_.FwRevisionText)
                                                    : platform::FieldText(config_.FWRevision);
    if (!Check(TextMatches(id.fr, revision), kErrorQcFwRevision)) return false;
    // Fail replaces any code that CheckDiskSize left, so a failed namespace read is also reported
    // as a disk size error here.
    if (config_.MultiNameSpace == 0 && !CheckDiskSize(worker_)) return Fail(kErrorQcDiskSize);
    return true;
  }

  // The checks form one && chain, evaluated left to right, so their order decides which code is
  // recorded when several values differ.
  bool CheckOptions() {
    using namespace mpinfo;
    const std::span<const uint8_t> block = block_;
    const bool brevik = context_.Brevik != 0, halvard = context_.Halvard != 0;
    const auto value = [&](BlockField field) { return ReadField(block, field); };
    const auto flag = [&](BlockField field, uint32_t configured, uint8_t code) {
      return CheckFlag(ReadFlag(block, field), configured, code);
    };
    // The text arrives as a plain pointer, which has lost its array size, so the field size of 5
    // is passed explicitly.
    const auto pciId = [&](const char* text, BlockBytes field, uint8_t code) {
      return Check(HexPairsMatch(platform::FieldText(text, 5), field.In(block)), code);
    };
    // The part name comes from the drive's own block and may fill its field, hence the bounded
    // length. It matters only for the automatic flash clock.
    const std::span<const uint8_t> partBytes = kFlashPartName.In(block);
    const std::string_view partName(reinterpret_cast<const char*>(partBytes.data()),
                                    strnlen(reinterpret_cast<const char*>(partBytes.data()), partBytes.size()));
    // Several settings are converted before they are compared. The speed is stored one above its
    // index, so index 2 expects 3. The spare ratio is a list entry with Brevik set and the bare
    // index otherwise. Clocks, form factor and power states go through Entry, so an index outside
    // their lists fails the check. The thermal levels are skipped when Halvard is set without
    // Brevik.
    const bool checked =
        Check(HexPairsMatch(platform::FieldText(config_.IEEE), identifyController_.ieee), kErrorQcIeee) &&
        Check(HexPairsMatch(platform::FieldText(config_.EUI64), identifyNamespace_.eui64), kErrorQcEui64) &&
        CheckValue(value(kPcieSpeed), static_cast<uint32_t>(config_.PCIeSpeedIndex + 1), kErrorQcPcieSpeed) &&
        CheckValue(value(kPcieLanes), LaneWidth(config_.PCIeLaneIndex), kErrorQcPcieLanes) &&
        CheckValue(value(kStoredSpareRatio),
                   brevik ? Entry(dst::kBrevikSpareRatios, config_.SpareRatioIndex)
                          : std::optional<uint32_t>(static_cast<uint32_t>(config_.SpareRatioIndex)),
                   kErrorQcSpareRatio) &&
        CheckValue(value(kStoredFormFactor), Entry(dst::kFormFactors, config_.FormFactor), kErrorQcFormFactor) &&
        CheckValue(value(kStoredFlashClock),
                   ExpectedFlashClock(config_.FlashClock, driveInfo_.FlashMakerCode(), partName, brevik),
                   kErrorQcFlashClock) &&
        pciId(config_.PCIVendorID, kPciVendorId, kErrorQcPciVendorId) &&
        pciId(config_.PCIDeviceID, kPciDeviceId, kErrorQcPciDeviceId) &&
        pciId(config_.PCISubsystemVendorID, kPciSubsystemVendorId, kErrorQcPciSubsystemVendorId) &&
        pciId(config_.PCISubSystemID, kPciSubsystemId, kErrorQcPciSubsystemId) &&
        flag(kOutputUart, config_.EnOutputUART, kErrorQcOutputUart) &&
        flag(kPreCr, config_.EnPreCR, kErrorQcPreCr) &&
        CheckValue(value(kAspm), static_cast<uint32_t>(config_.ASPMSupport), kErrorQcAspm) &&
        flag(kAspmL11, config_.ASPM_L1_1, kErrorQcAspmL11) &&
        flag(kAspmL12, config_.ASPM_L1_2, kErrorQcAspmL12) &&
        flag(kThermalThrottle, config_.EnThermalThrottle, kErrorQcThermalThrottle) &&
        CheckValue(value(kPs0SystemClock), Entry(kPs0SystemClocksMhz, config_.PS0SysClock), kErrorQcPs0SysClock) &&
        CheckValue(value(kPs0LdpcClock), Entry(kPs0LdpcAndFlashClocksMhz, config_.PS0LDPCClock),
                   kErrorQcPs0LdpcClock) &&
        CheckValue(value(kPs0FlashClock), Entry(kPs0LdpcAndFlashClocksMhz, config_.PS0FlashClock),
                   kErrorQcPs0FlashClock) &&
        ((halvard && !brevik) || CheckThermalLevels()) &&
        CheckValue(value(kPowerStates), Entry(kPowerStateCounts, config_.NPSS), kErrorQcPowerStates) &&
        flag(kHmbDisabled, config_.DisableHMB, kErrorQcHmbDisabled) &&
        flag(kMultiNamespace, config_.MultiNameSpace, kErrorQcMultiNamespace) &&
        pciId(config_.NVMeVendorID, kNvmeVendorId, kErrorQcNvmeVendorId) &&
        pciId(config_.NVMeSSVID, kNvmeSubsystemVendorId, kErrorQcNvmeSubsystemVendorId) &&
        flag(kClockPowerManagement, config_.ClockPowerManagement, kErrorQcClockPowerManagement);
    if (!checked) return false;
    // Without the option shown, or with Halvard set, the two SMART temperature settings go
    // uncompared and the chain's pass is final.
    if (context_.ShowSmartTemperature == 0 || halvard) return true;
    // Only the low byte is compared, so a configured 300 expects 44. Text that is no number fails
    // with the value's code, once the option itself has matched.
    const auto temperature = DecimalNumber(platform::FieldText(config_.SmartTemperatureValue));
    return CheckValue(value(kSmartTemperatureOption), static_cast<uint32_t>(config_.SmartTemperatureOption),
                      kErrorQcSmartTemperatureOption) &&
           CheckValue(value(kSmartTemperatureValue),
                      temperature ? std::optional<uint32_t>(*temperature & 0xFF) : std::nullopt,
                      kErrorQcSmartTemperatureValue);
  }

  // The three thermal management levels, stored kTemperatureBase above the configured ones.
  bool CheckThermalLevels() {
    using namespace mpinfo;
    // Each level has its own code, and the first wrong one keeps the later ones from being
    // compared.
    const auto level = [this](BlockField field, int32_t configured, uint8_t code) {
      return CheckValue(ReadField(block_, field), static_cast<uint32_t>(configured + kTemperatureBase), code);
    };
    return level(kMt1, config_.MT1, kErrorQcMt1) && level(kMt2, config_.MT2, kErrorQcMt2) &&
           level(kMt3, config_.MT3, kErrorQcMt3);
  }

  // The order matters: members are initialized as declared, and controller_ is reached through
  // context_.
  InitQvxDiskThread& worker_;
  PortMPContext& context_;
  const _TestProcedureStruct& config_;
  QV5813RN& controller_;
  // These four buffers are filled by Run and only read by the checks.
  IdentifyController identifyController_{};
  IdentifyNamespace identifyNamespace_{};
  DriveInfoBlock driveInfo_{};
  std::array<uint8_t, kMPInfoBlockSize> block_{};
};

}  // namespace

// The buffers belong to the temporary, so each call starts with them zeroed and nothing carries
// over from an earlier drive.
bool DoQcProcedure(InitQvxDiskThread& worker) { return QcProcedure(worker).Run(); }

// Reads the namespace afresh, so it also works without a QcProcedure. A failed read records its
// code; a wrong size leaves SubErrorCode to the caller.
bool CheckDiskSize(InitQvxDiskThread& worker) {
  PortMPContext& context = worker.Context();
  IdentifyNamespace identify{};
  if (!context.PortMapEntry->Controller->ReadIdentify(LayoutBytes(identify).data(), kFirstNamespace, false)) {
    context.SubErrorCode = kErrorQcIdentify;
    return false;
  }
  const _TestProcedureStruct& config = worker.Run().Config;
  // The default capacity accepts whatever size the drive reports, but only after the read above
  // has succeeded.
  if (config.CapacityMethod == kCapacityDefault) return true;
  const auto expected = ExpectedNamespaceSize(config, context.ShowMoreIDEMA != 0);
  // An unusable manual size has no expected value and fails.
  return expected && identify.nsze == *expected;
}

bool RdtQcCheck(InitQvxDiskThread& worker) {
  PortMPContext& context = worker.Context();
  QV5813RN& controller = *context.PortMapEntry->Controller;
  DriveInfoBlock driveInfo{};
  worker.AppendTrace("       <1>ReadDriveInfoForRDT()\r\n");
  if (controller.ReadDriveInfo(&driveInfo, sizeof driveInfo) != 0) {
    context.SubErrorCode = kErrorQcDriveInfo;
    return false;
  }
  std::array<uint8_t, kMPInfoBlockSize> block{};
  worker.AppendTrace("       <2>ReadLightSwitchForRDT()\r\n");
  // Takes the block from a flash page instead of through ReadLightSwitch, which the full check
  // uses.
  if (controller.ReadFlashPage(block.data(), kMPInfoBlockSize, 0, 0, kRdtBlockReadMode, 0, 0, 0, kStoredPageSelector) !=
      0) {
    context.SubErrorCode = kErrorQcMpInfoBlock;
    return false;
  }
  // A count equal to the limit passes. The SLC count is judged first, so its code is the one
  // recorded when both are too high.
  if (ReadField(block, mpinfo::kSlcRdtLoop) > mpinfo::kRdtLoopLimit) {
    context.SubErrorCode = kErrorRdtQcSlcLoop;
    return false;
  }
  if (ReadField(block, mpinfo::kTlcRdtLoop) > mpinfo::kRdtLoopLimit) {
    context.SubErrorCode = kErrorRdtQcTlcLoop;
    return false;
  }
  return true;
}

bool CheckPcieLane(InitQvxDiskThread& worker) {
  PortMPContext& context = worker.Context();
  PcieConfigBlock config{};
  if (context.PortMapEntry->Controller->ReadPcieConfig(&config, sizeof config) != 0) {
    context.SubErrorCode = kErrorQcPcieConfigRead;
    return false;
  }
  // The marker is looked for in the raw leading bytes before any field is interpreted, since a
  // link width taken from such a buffer would mean nothing.
  if (std::string_view(reinterpret_cast<const char*>(&config), kPcieConfigUnknown.size()) == kPcieConfigUnknown) {
    context.SubErrorCode = kErrorQcPcieConfigUnknown;
    return false;
  }
  const uint8_t lanes = config.LinkWidth();
  // Stored before the comparison, so a mismatch still leaves the measured width behind. The two
  // failures above keep the previous value.
  worker.CurrentLaneWidth = lanes;
  // Index 2 expects 4 lanes. An index outside the lane list gives an empty value, which equals no
  // width, so the check fails.
  if (lanes != LaneWidth(worker.Run().Config.PCIeLaneIndex)) {
    context.SubErrorCode = kErrorQcPcieLaneWidth;
    return false;
  }
  return true;
}
