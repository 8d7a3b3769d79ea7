/*
 * Assembles firmware packages in memory and saves them, with the tables, for the Linux tool.
 * WriteLinuxFileSet drives the work: it checks the configuration, loads the run files into the
 * store, completes the drive-setting table and the store's MP info block, and then writes the
 * files. SaveISPBinForLinux has to follow the filling of that block, because it embeds the block's
 * light-switch half; like SaveRDTBinForLinux it reads its core images from Firmware/ again.
 * FileSetWriter gathers failed writes, so one bad file does not stop the others, and Report turns
 * them into one message.
 */
#include "engine/LinuxFileSet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/SerialNumberMask.h"
#include "device/CommonServices.h"
#include "device/FileHelpers.h"
#include "device/FlashType.h"
#include "engine/DriveSettingTable.h"
#include "engine/IspImageFinishing.h"
#include "engine/RetryTable.h"
#include "engine/Sha256Digest.h"
#include "platform/ByteOrder.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

// Also the limit on a core-1 file: one of more than 40000h (262,144) bytes does not fit the buffer
// and ends the routine with "Cannot Open".
constexpr size_t kCore1BufferSize = 0x40000;
// Core-0 images are read into buffers as large as a package, whatever size System.ini's family
// folder gave: the files read are the run's, of the chosen flash part's family.
constexpr size_t kCore0BufferSize = kLinuxPackageSize;
constexpr size_t kDigestDescriptorStart = 0x294;
constexpr size_t kDigestDescriptorLength = 0x298;
// The 32 digest bytes fill 2A0h-2BFh, below the region that starts at 4000h, so storing the
// descriptor does not change the bytes it was computed over.
constexpr size_t kDigestAt = 0x2A0;
constexpr size_t kDigestRegionStart = 0x4000;

using Buffer = std::vector<uint8_t>;

// A zeroed buffer, or nothing after telling the message when it cannot be had.
std::optional<Buffer> Allocate(size_t size, const char* message, const OperatorMessageSink& tell) {
  try {
    // The vector's constructor fills the buffer with zeros, so the bytes behind a shorter file
    // read into it are zero.
    return Buffer(size);
  } catch (const std::bad_alloc&) {
    tell(ErrorMessage(message));
    return std::nullopt;
  }
}

// Reads AppDir + relative into the buffer; its size, or -1 after telling "Cannot Open <path>"
// when it is missing or larger than the buffer.
int64_t ReadRequired(const std::string& relative, std::span<uint8_t> buffer, const OperatorMessageSink& tell) {
  const std::string path = AppDir + relative;
  const int64_t size = ReadFileToBuffer(path, buffer);
  if (size < 0) tell(ErrorMessage("Cannot Open " + path));
  return size;
}

// The files of one routine: each write is tried, and the routine reports the ones that failed
// in one message.
class FileSetWriter {
 public:
  // A failure is only noted here. The caller learns of it through Report, so each writer needs a
  // Report call before its routine returns.
  void Write(const std::string& relative, std::span<const uint8_t> bytes) {
    const std::string path = AppDir + kLinuxToolFolder + relative;
    if (!WriteBinaryFile(path, bytes)) failed_.push_back(path);
  }
  // True when every file was written; otherwise tells "Cannot Write <path>" for each.
  bool Report(const OperatorMessageSink& tell) const {
    if (failed_.empty()) return true;
    tell(ErrorMessage(CannotWriteMessage(failed_)));
    return false;
  }

 private:
  std::vector<std::string> failed_;
};

// Limits a stored length to what the array holds: a negative length gives an empty span, and one
// above the capacity gives the whole array.
std::span<const uint8_t> Bytes(const uint8_t* data, int32_t length, size_t capacity) {
  return {data, std::min(static_cast<size_t>(std::max(length, 0)), capacity)};
}

// True without touching the package when the flash type uses no retry table, so false always means
// that the table was needed and could not be read. `length` is that of core 1 and core 0 together.
bool RetryTableInto(std::span<uint8_t> package, size_t length, const RunFileInputs& inputs,
                    const OperatorMessageSink& tell) {
  if (!UsesRetryTable(inputs.Options.Halvard != 0, static_cast<uint32_t>(GetFlashType(inputs.FlashPartName)))) {
    return true;
  }
  std::array<uint8_t, kRetryTableSize> table{};
  if (!ReadRetryTable(inputs.FlashPartName, table, tell)) return false;
  PlaceRetryTable(package, length, table);
  return true;
}

// The ISP package being built: core 1 and core 0 in one buffer, with what goes over them.
struct IspPackage {
  // Refers to the buffer owned by SaveISPBinForLinux, so each change made through this struct is a
  // change to that package.
  Buffer& bytes;
  size_t core1Length;
  size_t core0Length;
  size_t total;  // core1Length + core0Length

  // Puts another core-0 variant in the place of the present one. The copy covers core0Length
  // bytes, so the total and the positions counted from the package's end stay as they are. It also
  // overwrites the light-switch block inside core 0, which is why the half is embedded again after
  // the copy and not before.
  void ReplaceCore0(const Buffer& variant, std::span<const uint8_t> lightSwitchHalf) {
    std::copy_n(variant.begin(), std::min(core0Length, variant.size()), bytes.begin() + core1Length);
    std::string unused;
    EmbedLightSwitchHalf(lightSwitchHalf, bytes, core1Length, core0Length, unused);  // placed once already, so it fits
  }
  // The digest descriptor inside core 1, with LargeCore1Isp.
  void UpdateDigest(const __SYSTEM_INI& options) {
    // With a total of 4000h or less there is nothing to hash, and the subtraction below would wrap
    // around. A total of 84000h gives a start of 4000h and a length of 80000h.
    if (options.LargeCore1Isp == 0 || total <= kDigestRegionStart) return;
    const uint32_t start = kDigestRegionStart;
    const uint32_t length = static_cast<uint32_t>(total - kDigestRegionStart);
    platform::StoreLe32(bytes, kDigestDescriptorStart, start);
    platform::StoreLe32(bytes, kDigestDescriptorLength, length);
    Sha256Digest(std::span<const uint8_t>(bytes).subspan(start, length),
                 std::span<uint8_t, kSha256DigestSize>(bytes.data() + kDigestAt, kSha256DigestSize));
  }
  std::span<const uint8_t> Whole() const { return std::span<const uint8_t>(bytes).first(total); }
  std::span<const uint8_t> Core0() const {
    // Core 0 is the tail of the package: its last core0Length bytes. The min keeps the start from
    // wrapping below zero.
    return std::span<const uint8_t>(bytes).subspan(total - std::min(total, core0Length), std::min(total, core0Length));
  }
};

// The authenticated packages, written by the authentication itself into both folders.
bool WriteAuthenticatedPackages(IspPackage& package, bool a1Present, bool a2Present, const Buffer& a1,
                                const Buffer& a2, const RunFileStore& store, const RunFileInputs& inputs,
                                const OperatorMessageSink& tell) {
  const std::span<const uint8_t> lightSwitch(store.MPInfoBlock, kLightSwitchBlockSize);
  std::string refusal;
  // Passes true for `writeFiles`, so each call both places the block in the package and saves it.
  // A package therefore has to hold its final core 0 before the call.
  const auto authenticate = [&](bool a2Name) {
    return BuildIspPackageAuth(package.bytes, package.total, inputs.Config.FWAuthenticationOffset, a2Name, true,
                               inputs.Options, refusal);
  };
  bool done = true;
  // An A2 variant decides the names first: the base image takes the plain name and the variant the
  // A2 name. With an A1 variant alone it is the other way round, the base image taking the A2
  // name. With neither, one package is written, under the A2 name.
  if (a2Present) {
    done = authenticate(false);
    package.ReplaceCore0(a2, lightSwitch);
    // The && skips the second package once the first has failed, so `refusal` then holds the
    // reasons of the first.
    done = done && authenticate(true);
  } else if (a1Present) {
    done = authenticate(true);
    package.ReplaceCore0(a1, lightSwitch);
    done = done && authenticate(false);
  } else {
    done = authenticate(true);
  }
  if (!done) tell(ErrorMessage(refusal));
  return done;
}

void WritePlainPackages(IspPackage& package, bool a1Present, bool a2Present, const Buffer& a1, const Buffer& a2,
                        const RunFileStore& store, const __SYSTEM_INI& options, FileSetWriter& files) {
  const std::span<const uint8_t> lightSwitch(store.MPInfoBlock, kLightSwitchBlockSize);
  // The folder has to exist before the core-0 files are written into it. Its creation is not
  // checked here; if it fails, the writes below fail and are reported.
  ForceDirectories(AppDir + kLinuxToolFolder + "LsCoreBin");
  // The digest is renewed before each write because ReplaceCore0 changes bytes inside the hashed
  // region; a descriptor kept from the previous package would not match.
  const auto write = [&](const char* packageName, const char* core0Name) {
    package.UpdateDigest(options);
    files.Write(packageName, package.Whole());
    files.Write(std::string("LsCoreBin/") + core0Name, package.Core0());
  };
  // An A2 variant takes precedence, and an A1 variant is then left unused. Without either, the
  // same bytes are written under both package names, so that both files exist.
  if (a2Present) {
    write("5813RN_ISP_Package.bin", "5813RN_ISP_Core0.bin");
    package.ReplaceCore0(a2, lightSwitch);
    write("5813RN_ISP_Package_A2.bin", "5813RN_ISP_Core0_A2.bin");
  } else if (a1Present) {
    write("5813RN_ISP_Package_A2.bin", "5813RN_ISP_Core0_A1.bin");
    package.ReplaceCore0(a1, lightSwitch);
    write("5813RN_ISP_Package.bin", "5813RN_ISP_Core0.bin");
  } else {
    write("5813RN_ISP_Package.bin", "5813RN_ISP_Core0_A1.bin");
    write("5813RN_ISP_Package_A2.bin", "5813RN_ISP_Core0_A2.bin");
  }
}

// The firmware revision of a block built from the configuration: the configured revision, or
// the one the core-0 image carries when the page's revision is blank.
std::array<uint8_t, 8> ConfiguredRevision(std::span<const uint8_t, kFirmwareNameSize> firmwareName,
                                          const _TestProcedureStruct& config, const MPInfoPageSettings& page) {
  // The configured revision is passed as exactly 8 characters, so that field needs no terminator.
  std::array<uint8_t, 8> revision{};
  FirmwareRevision(firmwareName, page.FwRevision, std::string_view(config.FWRevision, 8), revision);
  return revision;
}

// The name stays all zeros when the image ends before the whole name field, so a short image is
// not read past its end.
std::array<uint8_t, kFirmwareNameSize> FirmwareNameOf(std::span<const uint8_t> core0) {
  std::array<uint8_t, kFirmwareNameSize> name{};
  if (core0.size() >= kFirmwareNameInCore0 + kFirmwareNameSize) {
    std::copy_n(core0.begin() + kFirmwareNameInCore0, kFirmwareNameSize, name.begin());
  }
  return name;
}

// The store's MP info block filled from the configuration, and its light-switch half embedded
// in the store's ISP image unless the run programs the RDT firmware.
bool FillStoreMPInfoBlock(RunFileStore& store, std::span<const uint8_t> driveSettingTable,
                          const RunFileInputs& inputs, const MPInfoPageSettings& page,
                          const OperatorMessageSink& tell) {
  using namespace mpinfo;
  const _TestProcedureStruct& config = inputs.Config;
  // A view of the store's own block, not a copy: each field written below changes the store, and
  // WriteLinuxFileSet later saves those bytes as MPInfo5813RN.bin.
  const MPInfoBlockBytes block(store.MPInfoBlock);
  const std::span<uint8_t> ispImage(store.IspImageBuffer, kIspImageBufferSize);
  const size_t serialLength = static_cast<size_t>(SerialLengthInUse());
  const std::string_view model = platform::FieldText(config.ModelName);

  // Blanks go in first so that a short model name ends in spaces: a 5-character name leaves the
  // rest of the field blank. A longer name is cut to the field.
  std::ranges::fill(kModel.In(block), ' ');
  std::copy_n(model.begin(), std::min(model.size(), kModel.size), kModel.In(block).begin());
  // With LargeCore1Isp this serial field keeps what the block already held; the copy at
  // kAreaSerial below is written in both cases.
  if (inputs.Options.LargeCore1Isp == 0) {
    std::ranges::fill(kSerial.In(block), ' ');
    std::memcpy(kSerial.In(block).data(), config.SERIALBEGIN, serialLength);
  }
  const size_t core1Length = static_cast<size_t>(std::max(store.IspCore1Length, 0));
  // Core 0 starts where core 1 ends. The min turns a core-1 length beyond the buffer into an empty
  // span, for which FirmwareNameOf gives a zero name, instead of a start outside the buffer.
  const std::array<uint8_t, 8> revision =
      ConfiguredRevision(FirmwareNameOf(ispImage.subspan(std::min(core1Length, ispImage.size()))), config, page);
  std::copy(revision.begin(), revision.end(), kFwRevision.In(block).begin());

  ApplyConfigToLightSwitchBlock(config, block);
  std::string refusal;
  const size_t core0Length = static_cast<size_t>(std::max(store.IspCore0Length, 0));
  // The embedding takes the block's first kLightSwitchBlockSize bytes as they stand at this point,
  // so the configuration has to be applied to them first.
  if (config.ProgramRDT == 0 &&
      !EmbedLightSwitchHalf(block.first(kLightSwitchBlockSize), ispImage, core1Length, core0Length, refusal)) {
    tell(ErrorMessage(refusal));
    return false;
  }

  WriteField(block, kKeepRdtResult, static_cast<uint32_t>(config.KeepRDTResult));
  std::memcpy(kAreaSerial.In(block).data(), config.SERIALBEGIN, serialLength);
  // Unlike the model field above, this one is not blanked first, so bytes behind a shorter name
  // keep what the block held.
  std::copy_n(model.begin(), std::min(model.size(), kAreaModel.size), kAreaModel.In(block).begin());
  // The file set stores the IEEE and EUI-64 texts as they stand, terminator included.
  std::memcpy(block.data() + kAreaIeee.offset, config.IEEE, sizeof config.IEEE);
  std::memcpy(block.data() + kAreaEui64.offset, config.EUI64, sizeof config.EUI64);
  StoreHexPairs(kAreaGuid.In(block).first(kGuid.size), platform::FieldText(config.GUID));
  FillCommonMPInfoFields(block, driveSettingTable, config, inputs.Options, store.IspCore0Length, store.IspCore1Length,
                         revision, page);
  return true;
}

}  // namespace

// Works on its own buffers and leaves the store unchanged. The order matters: the vendor command
// is patched into each core-0 image while it still stands alone, then the images are joined, and
// the retry table, the light-switch half and the revision go over them before anything is written.
bool SaveISPBinForLinux(const RunFileStore& store, const RunFileInputs& inputs, const MPInfoPageSettings& page,
                        const OperatorMessageSink& tell) {
  std::optional<Buffer> core0 = Allocate(kCore0BufferSize, "Save ISP Bin For Linux memory init fail", tell);
  if (!core0) return false;
  std::optional<Buffer> a1 = Allocate(kCore0BufferSize, "Save ISP0 A1 Bin For Linux memory init fail", tell);
  if (!a1) return false;
  std::optional<Buffer> a2 = Allocate(kCore0BufferSize, "Save ISP0 A2 Bin For Linux memory init fail", tell);
  if (!a2) return false;
  std::optional<Buffer> core1 = Allocate(kCore1BufferSize, "Save ISP Bin For Linux memory1 init fail", tell);
  if (!core1) return false;
  std::optional<Buffer> bytes = Allocate(kLinuxPackageSize, "Save ISP Package Bin For Linux memory init fail", tell);
  if (!bytes) return false;

  const bool halvard = inputs.Options.Halvard != 0;
  std::string refusal;
  // Used on each core-0 image by itself, because the patch counts its position from the start of
  // core 0 and not of the package.
  const auto patch = [&](Buffer& image, int64_t length) {
    if (PatchIspFlashVendorCmd(halvard, inputs.FlashPartName, image, static_cast<size_t>(length), inputs.Options,
                               refusal)) {
      return true;
    }
    tell(ErrorMessage(refusal));
    return false;
  };
  const int64_t core0Length = ReadRequired("Firmware/ISP5813RN_core0.bin", *core0, tell);
  // The sign is tested before the patch, which casts the length to size_t; a -1 would become a
  // huge value there.
  if (core0Length < 0 || !patch(*core0, core0Length)) return false;
  const std::array<uint8_t, kFirmwareNameSize> firmwareName = FirmwareNameOf(*core0);
  // The variants are optional: a missing or empty one gives no message, is not patched, and counts
  // as absent when the packages are named.
  const int64_t a1Length = ReadFileToBuffer(AppDir + "Firmware/ISP5813RN_core0_A1.bin", *a1);
  const int64_t a2Length = ReadFileToBuffer(AppDir + "Firmware/ISP5813RN_core0_A2.bin", *a2);
  if ((a1Length > 0 && !patch(*a1, a1Length)) || (a2Length > 0 && !patch(*a2, a2Length))) return false;
  const int64_t core1Length = ReadRequired("Firmware/ISP5813RN_core1.bin", *core1, tell);
  if (core1Length < 0) return false;

  IspPackage package{*bytes, static_cast<size_t>(core1Length), static_cast<size_t>(core0Length),
                     static_cast<size_t>(core1Length + core0Length)};
  // Each file fits its own buffer, yet the two together may not fit the package: 40000h of core 1
  // and 200400h of core 0 make 240400h, against 200400h. The test has to precede the copies.
  if (package.total > kLinuxPackageSize) {
    tell(ErrorMessage(platform::Format("The ISP images (%lld and %lld bytes) exceed the package of %zu bytes",
                                      static_cast<long long>(core1Length), static_cast<long long>(core0Length),
                                      kLinuxPackageSize)));
    return false;
  }
  std::copy_n(core1->begin(), package.core1Length, bytes->begin());
  std::copy_n(core0->begin(), package.core0Length, bytes->begin() + package.core1Length);
  if (!RetryTableInto(*bytes, package.core1Length + package.core0Length, inputs, tell)) return false;
  if (!EmbedLightSwitchHalf(std::span(store.MPInfoBlock, kLightSwitchBlockSize), *bytes, package.core1Length,
                            package.core0Length, refusal)) {
    tell(ErrorMessage(refusal));
    return false;
  }
  const std::array<uint8_t, 8> revision = ConfiguredRevision(firmwareName, inputs.Config, page);
  // The revision lies 8 bytes into the light-switch block, which starts kLightSwitchFromCore0End
  // before the package's end. It is written after the embedding, which would otherwise overwrite
  // it.
  std::copy(revision.begin(), revision.end(), bytes->begin() + (package.total - kLightSwitchFromCore0End + 8));

  if (inputs.Options.FWAuthentication != 0 && inputs.Config.EnableFWAuth != 0) {
    return WriteAuthenticatedPackages(package, a1Length > 0, a2Length > 0, *a1, *a2, store, inputs, tell);
  }
  FileSetWriter files;
  WritePlainPackages(package, a1Length > 0, a2Length > 0, *a1, *a2, store, inputs.Options, files);
  return files.Report(tell);
}

// Needs no store: the package comes straight from the RDT images in Firmware/, joined in the same
// order as the ISP package, core 1 first.
bool SaveRDTBinForLinux(const RunFileInputs& inputs, const OperatorMessageSink& tell) {
  std::optional<Buffer> core0 = Allocate(kCore0BufferSize, "SaveRDTBinForLinux memory init fail", tell);
  if (!core0) return false;
  std::optional<Buffer> core1 = Allocate(kCore1BufferSize, "SaveRDTBinForLinux memory1 init fail", tell);
  if (!core1) return false;
  std::optional<Buffer> package = Allocate(kLinuxPackageSize, "SaveRDTBinForLinux memory1 init fail", tell);
  if (!package) return false;

  const int64_t core0Length = ReadRequired("Firmware/ISP5813RN_RDT_core0.bin", *core0, tell);
  if (core0Length < 0) return false;
  const int64_t core1Length = ReadRequired("Firmware/ISP5813RN_RDT_core1.bin", *core1, tell);
  if (core1Length < 0) return false;
  const size_t len1 = static_cast<size_t>(core1Length);
  const size_t len0 = static_cast<size_t>(core0Length);
  if (len1 + len0 > kLinuxPackageSize) {
    tell(ErrorMessage(platform::Format("The RDT images (%zu and %zu bytes) exceed the package of %zu bytes", len1, len0,
                                      kLinuxPackageSize)));
    return false;
  }
  std::copy_n(core1->begin(), len1, package->begin());
  std::copy_n(core0->begin(), len0, package->begin() + len1);

  FileSetWriter files;
  if (inputs.Options.ShowRXBIST != 0 && inputs.Config.EnableRXBIST != 0) {
    Buffer bist(kRxBistImageSize);
    if (ReadRequired("Firmware/RX_BIST.bin", bist, tell) < 0) return false;
    // The BIST image goes over part of core 0, so core 0 has to be in the package already; its
    // position counts from the start of core 0, hence the added len1.
    std::copy(bist.begin(), bist.end(), package->begin() + len1 + kRxBistInCore0);
    files.Write("RX_BIST.bin", bist);
  }
  if (!RetryTableInto(*package, len1 + len0, inputs, tell)) {
    // RX_BIST.bin may have been tried by now, so a failed write is still told before the routine
    // gives up.
    files.Report(tell);
    return false;
  }
  files.Write("5813RN_RDT_Package.bin", std::span<const uint8_t>(*package).first(len1 + len0));
  return files.Report(tell);
}

int WriteLinuxFileSet(RunFileStore& store, const RunFileInputs& inputs, const MPInfoPageSettings& page,
                      const OperatorMessageSink& tell) {
  const __SYSTEM_INI& options = inputs.Options;
  std::string refusal;
  // Checked before the load, so a refused configuration leaves the store and the output folder as
  // they were.
  if (!CheckConfigurationForMPInfo(inputs.Config, options, refusal)) {
    tell(ErrorMessage(refusal));
    return 0;
  }
  if (!LoadMPFiles(store, inputs, tell)) {
    tell(ErrorMessage("Load Bin File Fail"));
    return 0;
  }
  // The table is completed in a local array that starts from the template LoadMPFiles has just
  // read.
  std::array<uint8_t, kDriveSettingTableSize> table{};
  std::copy(std::begin(store.DriveSettingTable), std::end(store.DriveSettingTable), table.begin());
  if (!BuildDriveSettingTable(table, store, inputs.Config, options, refusal)) {
    tell(ErrorMessage(refusal));
    return 0;
  }
  FileSetWriter files;
  // The file gets the template-sized front of the table, while the MP info block below is filled
  // from the whole table.
  files.Write("DriveSettingTable.bin", std::span(table).first(kDriveSettingTemplateSize));
  if (!FillStoreMPInfoBlock(store, table, inputs, page, tell)) {
    files.Report(tell);
    return 0;
  }

  // LoadMPFiles keeps one length for the boot images, that of the A2 image, so the A1 file is
  // written with the A2 length too.
  files.Write("BootISP5813RNA1.bin", Bytes(store.BootIspA1Image, store.BootIspLength, kBootIspImageSize));
  files.Write("BootISP5813RNA2.bin", Bytes(store.BootIspA2Image, store.BootIspLength, kBootIspImageSize));
  files.Write("MPISP5813RN.bin", Bytes(store.MpIspImage, store.MpIspLength, kMpIspImageSize));
  // The same condition under which LoadMPFiles reads this image; otherwise the buffer holds
  // nothing from this load.
  if (options.Halvard != 0 && options.Brevik == 0) {
    files.Write("MPISP5813RN_RX.bin", Bytes(store.RxMpIspImage, store.RxMpIspLength, kMpIspImageSize));
  }
  bool written = files.Report(tell);
  // The call stands to the left of &&, so it runs even when an earlier file failed. With the
  // operands swapped, one failure would skip the packages that follow.
  written = SaveISPBinForLinux(store, inputs, page, tell) && written;
  written = SaveRDTBinForLinux(inputs, tell) && written;

  // A new writer, because the first has already reported: using it again would tell its failures a
  // second time.
  FileSetWriter tail;
  tail.Write("MPInfo5813RN.bin", store.MPInfoBlock);
  tail.Write("I2CTable.bin", store.I2CTable);
  tail.Write("SeedTab_Final.bin", Bytes(store.SeedTable, store.SeedTableLength, kSeedTableSize));
  written = tail.Report(tell) && written;
  return written ? 1 : 0;
}
