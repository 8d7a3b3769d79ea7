/*
 * Brings the files of a run into the store, checking them on the way. LoadMPFiles first settles
 * the flash type, which selects the firmware folder, the retry table and the seed table. It then
 * has the chosen family's files copied into Firmware/ and reads them from there, so each copy has
 * to precede the reads that depend on it. LoadIspImages joins the two cores and CheckLoadedLayout
 * compares their layout with the one measured at start, before the BIST image and the retry table
 * go over them. A failure returns at once, and what was loaded until then stays in the store.
 */
#include "engine/LoadMPFiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "config/LightSwitchBlock.h"
#include "device/CommonServices.h"
#include "device/FileHelpers.h"
#include "device/FirmwareFiles.h"
#include "device/FlashType.h"
#include "engine/MPInfoBlock.h"
#include "engine/RetryTable.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Format.h"

namespace {

constexpr size_t kVersionTextFrom = 16;  // in the A1 and A2 boot ISP images

// Written by LoadIspImages from the core-0 image and read back near the end of the same load,
// unless the block is to come from the file below.
constexpr const char* kLightSwitchFromIsp = "Firmware/LightSwitch_FromISP.bin";
constexpr const char* kLightSwitch5813 = "Firmware/LightSwitch5813.bin";

// Reads AppDir + relative into the buffer, zeroed first; the file's size, or nothing after
// telling "Cannot Open <path>" when it is missing, unreadable or larger than the buffer.
std::optional<int32_t> ReadRunFile(const std::string& relative, std::span<uint8_t> buffer,
                                   const OperatorMessageSink& tell) {
  // The store's buffers are used again from run to run: without this, a file shorter than the
  // previous one would leave old bytes behind its end.
  std::memset(buffer.data(), 0, buffer.size());
  const std::string path = AppDir + relative;
  const int64_t size = ReadFileToBuffer(path, buffer);
  if (size < 0) {
    tell(ErrorMessage("Cannot Open " + path));
    return std::nullopt;
  }
  return static_cast<int32_t>(size);
}

void CopyText(char (&text)[kVersionTextSize], std::span<const uint8_t> bytes) {
  std::memset(text, 0, sizeof text);
  std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof text), text);
}

// The bytes [from, from + count) of an image of `length` bytes, cut at its end.
std::span<const uint8_t> ImageBytes(std::span<const uint8_t> image, int32_t length, size_t from, size_t count) {
  // Example: a 20-byte image asked for 16 bytes from 16 gives the 4 bytes 16-19, and a 10-byte
  // image gives none. A negative length counts as 0.
  const size_t end = std::min(static_cast<size_t>(std::max(length, 0)), image.size());
  if (from >= end) return {};
  return image.subspan(from, std::min(count, end - from));
}

bool Refuse(const std::string& text, const OperatorMessageSink& tell) {
  tell(ErrorMessage(text));
  return false;
}

// Flash types 0, 1, 10, 11 and 13 take SeedTable2304.bin, and any other type SeedTable1536.bin.
bool UsesSeedTable2304(uint32_t flashType) {
  return flashType == 0 || flashType == 1 || flashType == 10 || flashType == 11 || flashType == 13;
}

// "<AppDir>TestResult/PtestLogFile_Drive<yyyy_mm_dd>" of today's UTC date, with its Fail
// folder; creation results are not looked at.
void CreateTestResultFolders() {
  const std::string testResult = AppDir + "TestResult";
  if (!platform::DirectoryExists(testResult)) ForceDirectories(testResult);
  const platform::SystemTime now = platform::GetSystemTimeUtc();
  // Sets the global that holds the folder's path, whether or not the folder can be created. Month
  // and day are padded to two digits, so month 3, day 5 ends in "_03_05".
  TestResultFolder = platform::Format("%sTestResult/PtestLogFile_Drive%d_%02d_%02d", AppDir.c_str(), now.wYear,
                                      now.wMonth, now.wDay);
  if (!platform::DirectoryExists(TestResultFolder)) ForceDirectories(TestResultFolder);
  const std::string fail = TestResultFolder + "/Fail";
  if (!platform::DirectoryExists(fail)) ForceDirectories(fail);
}

// The run's ISP image (core 1, then core 0) into the ISP buffer, the light-switch block that
// the normal core-0 image carries into Firmware/LightSwitch_FromISP.bin, and the A1 and A2 core-0
// images when their files exist (a missing one keeps its buffer and length).
bool LoadIspImages(RunFileStore& store, bool programRdt, const OperatorMessageSink& tell) {
  std::optional<int32_t> length;
  // Core 0 is read into a buffer of its own, because its place in the ISP buffer depends on the
  // length of core 1, which is read later.
  std::vector<uint8_t> core0(kIspImageBufferSize);
  if (!(length = ReadRunFile(programRdt ? "Firmware/ISP5813RN_RDT_core0.bin" : "Firmware/ISP5813RN_core0.bin",
                             core0, tell))) {
    return false;
  }
  store.IspCore0Length = *length;
  const size_t core0Length = static_cast<size_t>(*length);
  if (!programRdt) {
    // Without this test the subtraction below would wrap around for a short image, and the block
    // would be taken from outside the buffer.
    if (core0Length < kLightSwitchFromCore0End) {
      return Refuse(platform::Format("The core-0 ISP image (%zu bytes) is too small to carry its light-switch block",
                                     core0Length), tell);
    }
    WriteBinaryFile(AppDir + kLightSwitchFromIsp,
                    std::span(core0).subspan(core0Length - kLightSwitchFromCore0End, kLightSwitchBlockSize));
  }

  std::vector<uint8_t> core1(kIspImageBufferSize);
  if (!(length = ReadRunFile(programRdt ? "Firmware/ISP5813RN_RDT_core1.bin" : "Firmware/ISP5813RN_core1.bin",
                             core1, tell))) {
    return false;
  }
  store.IspCore1Length = *length;
  const size_t core1Length = static_cast<size_t>(*length);
  // Either image may fill a whole buffer alone, so their sum has to be checked before the clear
  // and the copies below write to the store's buffer.
  if (core0Length + core1Length > kIspImageBufferSize) {
    return Refuse(platform::Format("The core-1 and core-0 ISP images (%zu and %zu bytes) exceed the ISP image buffer of %zu bytes",
                                   core1Length, core0Length, kIspImageBufferSize), tell);
  }
  store.IspTotalLength = static_cast<int32_t>(core0Length + core1Length);
  std::memset(store.IspImageBuffer, 0, core0Length + core1Length);
  std::copy_n(core1.begin(), core1Length, store.IspImageBuffer);
  std::copy_n(core0.begin(), core0Length, store.IspImageBuffer + core1Length);

  const std::span<uint8_t> a1(store.IspImageBufferA1, kIspImageBufferSize);
  const std::span<uint8_t> a2(store.IspImageBufferA2, kIspImageBufferSize);
  // The test for the file comes first because a read that fails gives a negative size, which would
  // replace the stored length.
  if (platform::FileExists(AppDir + "Firmware/ISP5813RN_core0_A1.bin")) {
    store.IspA1Length = static_cast<int32_t>(ReadFileToBuffer(AppDir + "Firmware/ISP5813RN_core0_A1.bin", a1));
  }
  if (platform::FileExists(AppDir + "Firmware/ISP5813RN_core0_A2.bin")) {
    store.IspA2Length = static_cast<int32_t>(ReadFileToBuffer(AppDir + "Firmware/ISP5813RN_core0_A2.bin", a2));
  }
  return true;
}

// Refuses, naming both, a run whose images imply another layout than the one measured at
// start. The images judged are those the rule measures: the normal core-0 and core-1 images of
// the part's family, as the load copied them up into Firmware/ (an RDT run's images stand in
// for them, the SLC-mode ones take their place), with the family folder's name.
bool CheckLoadedLayout(int flashType, const RunFileInputs& inputs, const OperatorMessageSink& tell) {
  const std::string family = AppDir + std::string(FlashTypeFolder(flashType));
  // One layout comes from the sizes of the files now in Firmware/, the other from the options. The
  // sizes are taken from the normal images even when the run loaded the RDT ones.
  const IspImageLayout loaded =
      IspImageLayoutOf(family, platform::FileSize(AppDir + "Firmware/ISP5813RN_core0.bin"),
                       platform::FileSize(AppDir + "Firmware/ISP5813RN_core1.bin"), inputs.Options.ChannelFW2 != 0);
  const IspImageLayout measured = IspImageLayoutOf(inputs.Options);
  if (loaded == measured) return true;
  const std::string& measuredFolder = inputs.MeasuredFirmwareFolder;
  return Refuse(platform::Format("The ISP images of %s (%s) do not have the layout measured at start in %s (%s)",
                                 family.c_str(), IspImageLayoutText(loaded).c_str(),
                                 measuredFolder.empty() ? "no firmware folder" : measuredFolder.c_str(),
                                 IspImageLayoutText(measured).c_str()),
                tell);
}

}  // namespace

bool LoadMPFiles(RunFileStore& store, const RunFileInputs& inputs, const OperatorMessageSink& tell) {
  const __SYSTEM_INI& options = inputs.Options;
  const _TestProcedureStruct& config = inputs.Config;
  const bool programRdt = config.ProgramRDT != 0;
  // Checked before anything else, so a refusal here leaves the store and the globals unchanged.
  if (!IspImageBuffersAllocated(store)) return Refuse("The ISP image buffers are not allocated", tell);

  RunFlashType = static_cast<uint32_t>(GetFlashType(inputs.FlashPartName));
  const int flashType = static_cast<int>(RunFlashType);

  // The whole table is cleared here because ReadRunFile zeroes just the part it is given, the
  // template at the front.
  std::fill(std::begin(store.DriveSettingTable), std::end(store.DriveSettingTable), 0);
  if (!ReadRunFile("DriveSetting/DriveSettingTable.bin",
                   std::span(store.DriveSettingTable).first(kDriveSettingTemplateSize), tell)) {
    return false;
  }

  std::optional<int32_t> length = ReadRunFile("Firmware/MPISP5813.bin", store.MpIspImage, tell);
  if (!length) return false;
  store.MpIspLength = *length;
  // The version text is the last 16 bytes of the image: a length of 1000 gives bytes 984-999. An
  // image below 16 bytes is taken from its start.
  CopyText(MpIspVersionText, ImageBytes(store.MpIspImage, *length, static_cast<size_t>(std::max(*length - 16, 0)), 16));

  if (options.Halvard != 0 && options.Brevik == 0) {
    if (!CopyRxBistImage(flashType, 1)) return false;
    if (!(length = ReadRunFile("Firmware/MPISP5813_RX.bin", store.RxMpIspImage, tell))) return false;
    store.RxMpIspLength = *length;
  }

  // The three boot images share one length, which ends as the A2 image's.
  if (!(length = ReadRunFile("Firmware/BootISP5813.bin", store.BootIspImage, tell))) return false;
  store.BootIspLength = *length;
  if (!(length = ReadRunFile("Firmware/BootISP5813A1.bin", store.BootIspA1Image, tell))) return false;
  store.BootIspLength = *length;
  CopyText(BootIspA1VersionText, ImageBytes(store.BootIspA1Image, *length, kVersionTextFrom, kVersionTextSize));
  if (!(length = ReadRunFile("Firmware/BootISP5813A2.bin", store.BootIspA2Image, tell))) return false;
  store.BootIspLength = *length;
  CopyText(BootIspA2VersionText, ImageBytes(store.BootIspA2Image, *length, kVersionTextFrom, kVersionTextSize));

  if (!CopyIspFirmwareFiles(flashType, 1)) return false;
  if (options.ShowRXBIST != 0 && config.EnableRXBIST != 0 && options.Brevik == 0 && !CopyRxBistImage(flashType, 0)) {
    return false;
  }
  // The SLC-mode images replace the family's own ones with CapacityMethod 4, if the option is on.
  // The layout check below still gets the part's own flash type.
  const bool slcMode = options.ShowSLCModeSize != 0 && config.CapacityMethod == 4;
  // Has to run before LoadIspImages, which reads the images that this copy puts into Firmware/.
  if (!CopyIspFirmwareFiles(slcMode ? kSlcModeFlashType : flashType, 0)) return false;

  if (!LoadIspImages(store, programRdt, tell)) return false;
  if (!CheckLoadedLayout(flashType, inputs, tell)) return false;
  const size_t core0Length = static_cast<size_t>(store.IspCore0Length);
  const size_t core1Length = static_cast<size_t>(store.IspCore1Length);

  if (options.ShowRXBIST != 0 && programRdt && config.EnableRXBIST != 0) {
    std::vector<uint8_t> bist(kRxBistImageSize);
    if (!ReadRunFile("Firmware/RX_BIST.bin", bist, tell)) return false;
    // The BIST image has to lie wholly inside core 0; otherwise the copy below would run past the
    // end of the joined images.
    if (core0Length < kRxBistInCore0 + kRxBistImageSize) {
      return Refuse(platform::Format("The core-0 ISP image (%zu bytes) is too small for the BIST image at %zXh",
                                     core0Length, kRxBistInCore0), tell);
    }
    std::copy(bist.begin(), bist.end(), store.IspImageBuffer + core1Length + kRxBistInCore0);
  }

  if (UsesRetryTable(options.Halvard != 0, RunFlashType)) {
    std::array<uint8_t, kRetryTableSize> retryTable{};
    if (!ReadRetryTable(inputs.FlashPartName, retryTable, tell)) return false;
    PlaceRetryTable(std::span(store.IspImageBuffer, kIspImageBufferSize), core0Length + core1Length, retryTable);
  }

  if (options.ShowEfuseSecurity != 0 && inputs.DownloadEfuseKey &&
      !ReadRunFile("Firmware/ManufacturingFwKey.bin", store.ManufacturingKeyFile, tell)) {
    return false;
  }

  // Read into a buffer of its own, as is the light-switch half below, so the store's block changes
  // after both files have been read.
  std::vector<uint8_t> mpInfo(kMPInfoImageSize);
  if (!ReadRunFile("Firmware/MPINFO.bin", mpInfo, tell)) return false;

  CopyLightSwitchBin(flashType);  // the family's base block; without one the block file stays
  if (options.UseLightSwitchPage != 0) {
    if (!inputs.BuildLightSwitchBlock) {
      return Refuse("The light-switch option block cannot be built: no table given", tell);
    }
    // No message is added here; the load just ends when the builder returns false.
    if (!inputs.BuildLightSwitchBlock()) return false;
  }
  std::vector<uint8_t> lightSwitch(kLightSwitchBlockSize);
  // An RDT run has to take the block from this file, because LoadIspImages extracts none from an
  // RDT image.
  const bool blockFromFile = programRdt || options.UseLightSwitch5813Bin != 0;
  if (!ReadRunFile(blockFromFile ? kLightSwitch5813 : kLightSwitchFromIsp, lightSwitch, tell)) return false;
  // The block is the light-switch half followed directly by the MPINFO.bin image.
  std::copy(lightSwitch.begin(), lightSwitch.end(), store.MPInfoBlock);
  std::copy(mpInfo.begin(), mpInfo.end(), store.MPInfoBlock + kLightSwitchBlockSize);

  const char* seedTable = UsesSeedTable2304(RunFlashType) ? "Tables/SeedTable2304.bin" : "Tables/SeedTable1536.bin";
  if (!(length = ReadRunFile(seedTable, store.SeedTable, tell))) return false;
  store.SeedTableLength = *length;
  if (!ReadRunFile("Firmware/SPI5813RN.bin", store.SpiImage, tell)) return false;
  if (!ReadRunFile("Tables/I2CTable.bin", store.I2CTable, tell)) return false;

  // Comes last, so a load that failed above leaves no new result folders.
  CreateTestResultFolders();
  return true;
}
