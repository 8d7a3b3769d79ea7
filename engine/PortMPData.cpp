/*
 * Builds one port's working data in its context from the run files, the parameter page and the
 * settings, in one ordered pass that ends at the first refusal. Images and tables are copied
 * first, as the base that later steps overwrite. Identity, firmware revision and configuration
 * then go into the light-switch half of the MP info block, which is embedded into the ISP image
 * before the authentication block is built from that image. The MP info area is filled last,
 * largely from texts the earlier steps left in the context.
 */
#include "engine/PortMPData.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "config/SerialNumberMask.h"
#include "device/RandomHelpers.h"
#include "engine/BarcodeInput.h"
#include "engine/DriveSettingTable.h"
#include "engine/IspImageFinishing.h"
#include "platform/FixedText.h"

namespace {

// The widths of the identity texts, as the MP info block holds them.
constexpr size_t kSerialFieldSize = mpinfo::kSerial.size;
constexpr size_t kModelFieldSize = mpinfo::kModel.size;
constexpr size_t kIdFieldSize = mpinfo::kPsid.size;  // PSID and PPID
// kIdFieldSize is taken from the PSID field but also sizes the PPID copies, so the three widths
// have to stay equal.
static_assert(mpinfo::kPpid.size == kIdFieldSize && mpinfo::kAreaPpid.size == kIdFieldSize);

// The values are compared directly with the configuration's SNRULE, so their numbers are fixed.
enum SerialRule : int32_t { kRule20Bytes = 0, kRuleNoIncrease = 1, kRuleKeepSN = 2, kRuleRandomSN = 3 };

// Zeroes the whole field, then copies `count` bytes (at most the field's size) into it.
template <size_t N>
void CopyZeroed(uint8_t (&field)[N], const uint8_t* from, size_t count) {
  // Clearing first keeps the tail of an earlier, longer content from surviving. Only the
  // destination bounds the copy: `from` must hold the smaller of `count` and N bytes.
  std::memset(field, 0, N);
  std::memcpy(field, from, std::min(count, N));
}

// A stored length made usable as a size: with a limit of 100, -5 gives 0, 60 stays 60 and 250
// gives 100. The maximum is taken before the cast, since a negative number cast first would become
// a huge size.
size_t Length(int32_t length, size_t limit) { return std::min(static_cast<size_t>(std::max(length, 0)), limit); }

// The field zeroed, then `padding` spaces, then the bytes of `text` up to its first NUL and at
// most `padding` of them.
void PadField(char* field, size_t size, size_t padding, std::string_view text) {
  // `padding` must not exceed `size`. With a padding of 8, "ABC" becomes those three letters and
  // five spaces, and whatever follows in the field stays NUL.
  std::memset(field, 0, size);
  std::memset(field, ' ', padding);
  const std::string_view characters = platform::FieldText(text.data(), std::min(text.size(), padding));
  std::memcpy(field, characters.data(), characters.size());
}

// The field zeroed, then the first `count` bytes of a barcode entry, NULs included: they cover
// all of the spaces a padded field would start with.
void FieldFromEntry(char* field, size_t size, size_t count, const char* entry) {
  std::memset(field, 0, size);
  std::memcpy(field, entry, count);
}

// The port's serial text by the serial rule, taken from a zero-filled 128-byte buffer so that a
// shorter serial leaves NULs up to the serial length.
void TakeSerialByRule(PortMPContext& context, const _TestProcedureStruct& config, MPInfoPageSettings& page) {
  // The length must fit both the 128-byte buffer and the context's SerialText, as the copy below
  // takes exactly that many bytes.
  const size_t length = static_cast<size_t>(SerialLengthInUse());
  char serial[128] = {};
  switch (config.SNRULE) {
    case kRule20Bytes:
    case kRuleNoIncrease:
      platform::CopyToField(serial, page.SerialStart);
      break;
    case kRuleKeepSN:
      platform::CopyToField(serial, platform::FieldText(context.PortRunSettings.LabelSerialText));
      break;
    case kRuleRandomSN:
      platform::CopyToField(serial, MakeRandomString(static_cast<int>(length)));
      break;
    default:
      // Leaves before the field is cleared, which is how an unknown rule keeps the port's present
      // serial.
      return;
  }
  std::memset(context.SerialText, 0, sizeof context.SerialText);
  std::memcpy(context.SerialText, serial, length);
  // Advanced after the copy, so this port keeps the old start and the next port prepared gets the
  // following one. A run that programs neither ISP nor RDT uses up no serial.
  if (config.SNRULE == kRule20Bytes && (config.ProgramISP != 0 || config.ProgramRDT != 0)) {
    IncrementBeginSerialNumber(page.SerialStart, page.SerialMask);
  }
}

void TakeIdentity(PortMPContext& context, const _TestProcedureStruct& config, const __SYSTEM_INI& options,
                  MPInfoPageSettings& page) {
  const size_t port = context.UiPortIndex;
  // Barcode entries take precedence and return before the serial rule, so SerialStart does not
  // advance for such a port.
  if (BarcodeInputDone) {
    FieldFromEntry(context.SerialText, sizeof context.SerialText, kSerialFieldSize, BarcodeSN[port]);
    if (options.EnablePPID != 0) {
      FieldFromEntry(context.PpidText, sizeof context.PpidText, kIdFieldSize, BarcodePPID[port]);
    }
    if (options.ShowSupportPSID != 0) {
      FieldFromEntry(context.PsidText, sizeof context.PsidText, kIdFieldSize, BarcodePSID[port]);
    }
    return;
  }
  if (options.ShowSupportPSID != 0) PadField(context.PsidText, sizeof context.PsidText, kIdFieldSize, page.PsidText);
  TakeSerialByRule(context, config, page);
}

void CopyImages(PortMPContext& context, const RunFileStore& store, const __SYSTEM_INI& options) {
  CopyZeroed(context.BootIspImage, store.BootIspImage, kBootIspImageSize);
  CopyZeroed(context.BootIspA1Image, store.BootIspA1Image, kBootIspImageSize);
  CopyZeroed(context.BootIspA2Image, store.BootIspA2Image, kBootIspImageSize);
  CopyZeroed(context.MpIspImage, store.MpIspImage, kMpIspImageSize);
  // The lengths are copied as stored, without clamping, so code that uses them as sizes or offsets
  // passes them through Length first.
  context.BootIspLength = store.BootIspLength;
  context.MpIspLength = store.MpIspLength;
  // Under other settings the context's Rx image and its length stay untouched.
  if (options.Halvard != 0 && options.Brevik == 0) {
    CopyZeroed(context.RxMpIspImage, store.RxMpIspImage, kMpIspImageSize);
    context.RxMpIspLength = store.RxMpIspLength;
  }
  const size_t total = Length(store.IspTotalLength, kIspImageBufferSize);
  // Clears just the range the image will fill. Without a store buffer that range stays zero,
  // though the lengths below are still taken over.
  std::memset(context.IspImage, 0, total);
  if (store.IspImageBuffer != nullptr) std::memcpy(context.IspImage, store.IspImageBuffer, total);
  context.IspCore0Length = store.IspCore0Length;
  context.IspCore1Length = store.IspCore1Length;
  context.IspTotalLength = store.IspTotalLength;

  // The store's block is the base for the fields written later, so this copy has to precede all of
  // them.
  CopyZeroed(context.MPInfoBlock, store.MPInfoBlock, kMPInfoBlockSize);
  CopyZeroed(context.SpiImage, store.SpiImage, kSpiImageSize);
  CopyZeroed(context.SeedTable, store.SeedTable, kSeedTableSize);
  context.SeedTableLength = store.SeedTableLength;
  CopyZeroed(context.DriveSettingTable, store.DriveSettingTable, kDriveSettingTableSize);
}

}  // namespace

bool PreparePortMPJob(PortMPContext& context, MPInfoPageSettings& page, const OperatorMessageSink& tell) {
  // Copies, so that one port's whole preparation works with the same settings; the file store is
  // passed by reference instead.
  const _TestProcedureStruct config = MPParameter;
  const __SYSTEM_INI options = SystemIniSetting;
  return PreparePortMPData(context, MPFileStore, config, options, page, tell);
}

bool PreparePortMPData(PortMPContext& context, const RunFileStore& store, const _TestProcedureStruct& config,
                       const __SYSTEM_INI& options, MPInfoPageSettings& page, const OperatorMessageSink& tell) {
  using namespace mpinfo;
  // Tells the operator and yields false, so a failing step can report and leave in one return
  // statement.
  const auto refuse = [&tell](const std::string& text) {
    tell(ErrorMessage(text));
    return false;
  };
  const MPInfoBlockBytes block(context.MPInfoBlock);
  const auto at = [block](BlockBytes field) { return field.In(block).data(); };
  std::string refusal;
  // Checked before anything is written, so this refusal leaves the context as it was. Later
  // refusals leave it partly filled.
  if (!CheckConfigurationForMPInfo(config, options, refusal)) return refuse(refusal);

  CopyImages(context, store, options);
  // Has to follow CopyImages, which would otherwise overwrite the completed table with the
  // store's.
  if (!BuildDriveSettingTable(context.DriveSettingTable, store, config, options, refusal)) return refuse(refusal);
  if (options.EnProductionMode != 0) ApplyAutoDriveSetting(context, context.DriveSettingTable, options);
  if (options.SetPMIC != 0) CopyZeroed(context.I2CTable, store.I2CTable, kI2CTableSize);
  std::memset(context.ParamTable, 0, sizeof context.ParamTable);
  std::memset(context.InfoBlockScratch, 0, sizeof context.InfoBlockScratch);
  std::memset(context.SpeedRequirementText, 0, sizeof context.SpeedRequirementText);
  // Kept as text here; StorePortRunSummary parses it into a number when the run ends.
  std::memcpy(context.SpeedRequirementText, config.MinProgSpeed, sizeof config.MinProgSpeed);

  // Identity into the light-switch half.
  PadField(context.ModelText, sizeof context.ModelText, kModelFieldSize, page.ModelName);
  std::memcpy(at(kModel), context.ModelText, kModelFieldSize);
  // With LargeCore1Isp set, the serial and PPID are not written into the light-switch half; model,
  // GUID and revision still are.
  const bool identityInBlock = options.LargeCore1Isp == 0;
  if (identityInBlock) {
    // Spaces go in first because only serialLength bytes are copied over them: in a field of 20, a
    // length of 15 leaves five trailing spaces. The area's serial is copied at full field width
    // from SerialText instead, so there the rule's unused tail is NUL.
    std::memset(at(kSerial), ' ', kSerialFieldSize);
    if (options.EnablePPID != 0) std::memset(at(kPpid), ' ', kIdFieldSize);
  }
  TakeIdentity(context, config, options, page);
  const size_t serialLength = static_cast<size_t>(SerialLengthInUse());
  if (identityInBlock) {
    std::memcpy(at(kSerial), context.SerialText, serialLength);
    if (options.EnablePPID != 0) std::memcpy(at(kPpid), context.PpidText, kIdFieldSize);
  }
  if (options.ShowGUID != 0) {
    std::memset(context.GuidBytes, 0, sizeof context.GuidBytes);
    StoreHexPairs(std::span(context.GuidBytes).first(kGuid.size), page.GuidText);
    std::memcpy(at(kGuid), context.GuidBytes, kGuid.size);
    std::memcpy(at(kAreaGuid), context.GuidBytes, kGuid.size);
  }

  // Firmware name and revision from the core-0 image.
  std::array<uint8_t, kFirmwareNameSize> firmwareName{};
  // Core 1 lies first in the image, so the core-0 name is found at the core-1 length plus its
  // offset within core 0.
  const size_t nameAt = Length(context.IspCore1Length, kIspImageBufferSize) + kFirmwareNameInCore0;
  // If the name would reach past the buffer, it stays all zero and the revision is derived from
  // that.
  if (nameAt + kFirmwareNameSize <= kIspImageBufferSize) {
    std::copy_n(context.IspImage + nameAt, kFirmwareNameSize, firmwareName.begin());
  }
  std::memset(context.FirmwareNameText, 0, sizeof context.FirmwareNameText);
  std::memcpy(context.FirmwareNameText, firmwareName.data(), kFirmwareNameSize);
  std::array<uint8_t, 8> revision{};
  FirmwareRevision(firmwareName, page.FwRevision, page.FwRevision, revision);
  std::memset(context.FwRevisionText, 0, sizeof context.FwRevisionText);
  std::memcpy(context.FwRevisionText, revision.data(), revision.size());
  std::copy(revision.begin(), revision.end(), kFwRevision.In(block).begin());

  // Must come before the embedding, which takes the block's first half as it stands at that
  // moment.
  ApplyConfigToLightSwitchBlock(config, block);
  if (config.ProgramRDT == 0) {
    if (!EmbedLightSwitchHalf(block.first(kLightSwitchBlockSize), context.IspImage,
                              Length(context.IspCore1Length, kIspImageBufferSize),
                              Length(context.IspCore0Length, kIspImageBufferSize), refusal)) {
      return refuse(refusal);
    }
  } else if (ReadField(block, kSlcRdtLoop) > kRdtLoopLimit || ReadField(block, kTlcRdtLoop) > kRdtLoopLimit) {
    return refuse("SLC/TLC RDT Loop was wrong, Please check the RDT setting");
  }
  if (options.FWAuthentication != 0 && config.EnableFWAuth != 0) {
    const std::span<uint8_t> image(context.IspImage);
    const size_t core1Length = Length(context.IspCore1Length, image.size());
    // The vendor command patch changes the core-0 part of the image, so it runs before the
    // authentication block is built; if it fails, the second call is skipped.
    if (!PatchIspFlashVendorCmd(options.Halvard != 0, context.PortRunSettings.FlashPartName, image.subspan(core1Length),
                                Length(context.IspCore0Length, image.size()), options, refusal) ||
        !BuildIspPackageAuth(image, Length(context.IspTotalLength, image.size()), config.FWAuthenticationOffset, false,
                             false, options, refusal)) {
      return refuse(refusal);
    }
  }

  // The MP info area.
  if (options.ShowSupportPSID != 0) {
    const char* psid = BarcodePSID[context.UiPortIndex];
    // Each byte of the field is XORed, NULs included, so applying the same mask again restores the
    // text.
    for (size_t i = 0; i < kPsid.size; ++i) kPsid.In(block)[i] = static_cast<uint8_t>(psid[i]) ^ kPsidScrambleMask;
    PadField(reinterpret_cast<char*>(at(kMsid)), kMsid.size, kMsid.size, config.MSIDInfo);
  }
  if (options.EnablePPID != 0) {
    // Text up to the first NUL is copied without padding, so after a short PPID the rest of the
    // field keeps what the block held.
    const std::string_view ppid = platform::FieldText(BarcodePPID[context.UiPortIndex]).substr(0, kIdFieldSize);
    std::copy(ppid.begin(), ppid.end(), kAreaPpid.In(block).begin());
  }
  static_assert(sizeof context.GuidBytes == kAreaGuid.size);
  if (options.ShowGUID != 0) std::memcpy(at(kAreaGuid), context.GuidBytes, kAreaGuid.size);
  const PortRunSettings& settings = context.PortRunSettings;
  // The flag counts only together with a file name; both together force the keep-result field to
  // 1, whatever KeepRDTResult says.
  const bool magTableFile = settings.UseMagTableFile && !settings.MagTableFileName.empty();
  WriteField(block, kKeepRdtResult, magTableFile ? 1 : static_cast<uint32_t>(config.KeepRDTResult));
  WriteField(block, kB1xMix, static_cast<uint32_t>(options.CheckB1xMix));
  std::memcpy(at(kAreaSerial), context.SerialText, kSerialFieldSize);
  std::memcpy(at(kAreaModel), context.ModelText, kModelFieldSize);
  StoreHexIdReversed(kAreaIeee.In(block), platform::FieldText(config.IEEE), kAreaIeee.size);
  StoreHexIdReversed(kAreaEui64.In(block), platform::FieldText(config.EUI64), kAreaEui64.size);
  // Runs last because it takes the finished drive-setting table and the same revision bytes that
  // went into the light-switch half.
  FillCommonMPInfoFields(block, context.DriveSettingTable, config, options, context.IspCore0Length,
                         context.IspCore1Length, revision, page);
  return true;
}
