/*
 * Tests the loading of a run's files into a RunFileStore, against a private copy of the sample
 * station folder. The flash part name picks a family folder, whose images are copied up to
 * Firmware and to the Linux tool's folder before they are read into the store's buffers. Tests
 * change files, options or configuration, call Load with the number of messages they expect, and
 * then compare the buffers, lengths and copied files. A load can be repeated on the same store,
 * and several tests rely on that to see what a later load keeps or replaces.
 */
#include "engine/LoadMPFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/CommonServices.h"
#include "device/MessageFunctions.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/toolkit/ToolkitTest.h"
#include "tools/SampleImageLayout.h"

namespace {

namespace fs = std::filesystem;
namespace layout = sample_images;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Bytes = std::vector<uint8_t>;

constexpr const char* kB16Part = "B16A_TLC_512Gb";

// A station folder with the sample run files of the build's program folder.
class LoadMPFilesTest : public test_support::ToolkitTest {
 protected:
  LoadMPFilesTest() : store_(std::make_unique<RunFileStore>()) {
    // AppDir is a global that the loader resolves its paths against, so it must point to the
    // test's folder before a load and is cleared afterwards.
    AppDir = Folder();
    for (const char* folder : {"Firmware", "Tables", "DriveSetting"}) {
      // The files are copied because the tests resize, delete and lock them; the built program
      // folder stays as it was.
      fs::copy(fs::path(STATION_BUILT_PROGRAM_FOLDER) / folder, InFolder(folder), fs::copy_options::recursive);
    }
    platform::CreateDirectory(InFolder("File For Linux Tool"));
    EXPECT_TRUE(AllocateIspImageBuffers(*store_));
    inputs_.FlashPartName = kB16Part;
  }
  ~LoadMPFilesTest() override {
    // The image buffers are allocated by a call of their own and have to be released by its
    // counterpart while the store still exists.
    FreeIspImageBuffers(*store_);
    AppDir.clear();
  }

  // A missing or unreadable file gives an empty vector, so tests that depend on absence ask
  // FileExists instead.
  Bytes File(const std::string& relative) const {
    auto bytes = platform::ReadFileBytes(InFolder(relative));
    return bytes ? *bytes : Bytes();
  }
  void Resize(const std::string& relative, size_t size) const {
    Bytes bytes = File(relative);
    // Shortens the file, or extends it with 5Ah bytes, so the same helper makes images too small
    // and too large.
    bytes.resize(size, 0x5A);
    ASSERT_TRUE(platform::WriteFileBytes(InFolder(relative), bytes));
  }
  static Bytes Part(const uint8_t* bytes, size_t from, size_t count) { return Bytes(bytes + from, bytes + from + count); }

  // Loads and gives the messages it showed (each answered with OK).
  std::vector<std::string> Load(size_t messages, bool expected) {
    // The result is checked inside the callback, because the load runs there while its messages
    // are being answered.
    return OkEachMessage(messages, [&] { EXPECT_EQ(LoadMPFiles(*store_, inputs_, ShowOperatorMessage), expected); });
  }
  std::string CannotOpen(const std::string& relative) const { return "Cannot Open " + InFolder(relative); }

  std::unique_ptr<RunFileStore> store_;
  RunFileInputs inputs_;
};

TEST_F(LoadMPFilesTest, SampleFolderLoadsEveryRunFile) {
  Load(0, true);
  const Bytes core0 = File("Firmware/B16/ISP5813RN_core0.bin");
  const Bytes core1 = File("Firmware/B16/ISP5813RN_core1.bin");
  EXPECT_EQ(RunFlashType, 0u);
  EXPECT_EQ(store_->MpIspLength, static_cast<int32_t>(layout::kMpIspFile.size));
  EXPECT_EQ(store_->BootIspLength, 0x8000);
  EXPECT_EQ(store_->IspCore0Length, static_cast<int32_t>(layout::kCore0Size));
  EXPECT_EQ(store_->IspCore1Length, static_cast<int32_t>(layout::kCore1Size));
  EXPECT_EQ(store_->IspTotalLength, static_cast<int32_t>(layout::kCore0Size + layout::kCore1Size));
  // Core 1 is placed at the start of the buffer and core 0 directly behind it; later offsets into
  // core 0 therefore begin with the length of core 1.
  EXPECT_EQ(Part(store_->IspImageBuffer, 0, core1.size()), core1);
  EXPECT_EQ(Part(store_->IspImageBuffer, core1.size(), core0.size()), core0);
  EXPECT_EQ(store_->IspA1Length, static_cast<int32_t>(layout::kCore0Size));
  EXPECT_EQ(store_->IspA2Length, static_cast<int32_t>(layout::kCore0Size));
  EXPECT_EQ(Part(store_->IspImageBufferA2, 0, layout::kCore0Size), File("Firmware/B16/ISP5813RN_core0_A2.bin"));
  EXPECT_EQ(store_->SeedTableLength, 0x1200) << "the 2304 table for the B16 family";
  EXPECT_EQ(Part(store_->SeedTable, 0, 0x1200), File("Tables/SeedTable2304.bin"));
  EXPECT_EQ(Part(store_->DriveSettingTable, 0, 2048), File("DriveSetting/DriveSettingTable.bin"));
  // The file fills only the first 2048 bytes of the table; the rest must be zero.
  EXPECT_EQ(Part(store_->DriveSettingTable, 2048, 4096), Bytes(4096, 0));
  EXPECT_EQ(Part(store_->SpiImage, 0, 0x8000), File("Firmware/SPI5813RN.bin"));
  EXPECT_EQ(Part(store_->I2CTable, 0, 512), File("Tables/I2CTable.bin"));
  EXPECT_EQ(Part(store_->BootIspA1Image, 0, 0x8000), File("Firmware/BootISP5813A1.bin"));
  EXPECT_EQ(Part(store_->ManufacturingKeyFile, 0, 1024), Bytes(1024, 0)) << "not chosen";

  // The light-switch block that the core-0 image carries, then the MP info image.
  const Bytes carried(core0.end() - layout::kLightSwitchFromEnd, core0.end() - layout::kLightSwitchFromEnd + 4096);
  EXPECT_EQ(File("Firmware/LightSwitch_FromISP.bin"), carried);
  // The block has two halves of 4096 bytes: the light-switch block taken from core 0, then the MP
  // info file.
  EXPECT_EQ(Part(store_->MPInfoBlock, 0, 4096), carried);
  EXPECT_EQ(Part(store_->MPInfoBlock, 4096, 4096), File("Firmware/MPINFO.bin"));

  EXPECT_EQ(platform::FieldText(MpIspVersionText), "Q0100-MPISP");
  EXPECT_EQ(platform::FieldText(BootIspA1VersionText), "Q0100-BOOT-A1");
  EXPECT_EQ(platform::FieldText(BootIspA2VersionText), "Q0100-BOOT-A2");
  // The family's images are copied up for the run and for the Linux tool.
  EXPECT_EQ(File("Firmware/ISP5813RN_core0.bin"), core0);
  EXPECT_EQ(File("File For Linux Tool/ISP5813RN_RDT_core1.bin"), File("Firmware/B16/ISP5813RN_RDT_core1.bin"));
  EXPECT_EQ(File("Firmware/LightSwitch5813.bin"), File("Firmware/B16/LightSwitch5813.bin"));

  // Only the prefix is compared, since the folder name ends with the current date.
  EXPECT_THAT(TestResultFolder, ::testing::StartsWith(Folder() + "TestResult/PtestLogFile_Drive"));
  EXPECT_TRUE(platform::DirectoryExists(TestResultFolder + "/Fail"));

  // The key file is read once the station option and the run's input both ask for it; the first
  // load left its buffer zero.
  inputs_.Options.ShowEfuseSecurity = 1;
  inputs_.DownloadEfuseKey = true;
  Load(0, true);
  EXPECT_EQ(Part(store_->ManufacturingKeyFile, 0, 1024), File("Firmware/ManufacturingFwKey.bin"));
}

// Every run file that is missing, unreadable or larger than its field stops the load with its
// path; the load runs again once it is back.
TEST_F(LoadMPFilesTest, EachBadRunFileIsRefusedWithItsPath) {
  // Folder puts a directory under the file's name: the path exists, but it cannot be read as a
  // file.
  enum class Fault { Missing, Folder, Oversized };
  struct Case {
    std::string file;
    Fault fault;
    // The largest size that is still accepted, used by Oversized alone, which makes the file one
    // byte longer. The I2C table, for example, is tried with 513 bytes.
    size_t limit;
    // Family images are read from their copy in Firmware, so an oversized B16 image is reported
    // under the copy's path.
    std::string named;  // the file the message names, when another than `file`
  };
  const Case cases[] = {
      {"DriveSetting/DriveSettingTable.bin", Fault::Oversized, 2048, ""},
      {"Firmware/MPISP5813.bin", Fault::Missing, 0, ""},
      {"Firmware/BootISP5813.bin", Fault::Folder, 0, ""},
      {"Firmware/BootISP5813A1.bin", Fault::Oversized, 65536, ""},
      {"Firmware/BootISP5813A2.bin", Fault::Missing, 0, ""},
      {"Firmware/B16/ISP5813RN_core0.bin", Fault::Oversized, 2098176, "Firmware/ISP5813RN_core0.bin"},
      {"Firmware/B16/ISP5813RN_core1.bin", Fault::Oversized, 2098176, "Firmware/ISP5813RN_core1.bin"},
      {"Firmware/MPINFO.bin", Fault::Oversized, 4096, ""},
      {"Tables/SeedTable2304.bin", Fault::Missing, 0, ""},
      {"Firmware/SPI5813RN.bin", Fault::Oversized, 65536, ""},
      {"Tables/I2CTable.bin", Fault::Oversized, 512, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes saved = File(c.file);
    if (c.fault == Fault::Oversized) {
      Resize(c.file, c.limit + 1);
    } else {
      ASSERT_TRUE(platform::DeleteFile(InFolder(c.file)));
      if (c.fault == Fault::Folder) {
        ASSERT_TRUE(platform::CreateDirectory(InFolder(c.file)));
      }
    }
    EXPECT_THAT(Load(1, false), ElementsAre(CannotOpen(c.named.empty() ? c.file : c.named)));
    if (c.fault == Fault::Folder) {
      // The directory has to go first, or the saved file could not be written back under the same
      // name.
      ASSERT_TRUE(platform::RemoveDirectory(InFolder(c.file)));
    }
    ASSERT_TRUE(platform::WriteFileBytes(InFolder(c.file), saved));
    // A good load after each fault shows that the refusal left nothing behind that hinders the
    // next run, and gives the next case a clean start.
    Load(0, true);
  }

  inputs_.Options.ShowEfuseSecurity = 1;
  inputs_.DownloadEfuseKey = true;
  // The key file is tested apart from the table because it is read only with the two settings
  // above.
  Resize("Firmware/ManufacturingFwKey.bin", 1025);
  EXPECT_THAT(Load(1, false), ElementsAre(CannotOpen("Firmware/ManufacturingFwKey.bin")));
}

TEST_F(LoadMPFilesTest, AlternativeImagesKeepTheirLastValuesWhenAbsent) {
  Load(0, true);
  const Bytes a1 = Part(store_->IspImageBufferA1, 0, layout::kCore0Size);
  // Both the family's image and the copy that the first load left in Firmware must go; either one
  // could still supply the A1 image.
  for (const char* image : {"Firmware/ISP5813RN_core0_A1.bin", "Firmware/B16/ISP5813RN_core0_A1.bin"}) {
    ASSERT_TRUE(platform::DeleteFile(InFolder(image)));
  }
  Load(0, true);
  EXPECT_EQ(store_->IspA1Length, static_cast<int32_t>(layout::kCore0Size));
  EXPECT_EQ(Part(store_->IspImageBufferA1, 0, layout::kCore0Size), a1);

  Resize("Firmware/B16/ISP5813RN_core0_A2.bin", kIspImageBufferSize + 1);
  Load(0, true);
  // Unlike an absent image, which keeps the earlier length and bytes, one that is too large sets
  // the length to -1. The load succeeds in both cases.
  EXPECT_EQ(store_->IspA2Length, -1) << "unreadable, without a message";
}

TEST_F(LoadMPFilesTest, RdtImagesAndTheLightSwitchBlockFile) {
  inputs_.Config.ProgramRDT = 1;
  Load(0, true);
  // In an RDT run the block comes from the family's own file instead of being extracted from core
  // 0, so no extracted file appears.
  EXPECT_FALSE(platform::FileExists(InFolder("Firmware/LightSwitch_FromISP.bin")));
  EXPECT_EQ(Part(store_->IspImageBuffer, layout::kCore1Size, layout::kCore0Size),
            File("Firmware/B16/ISP5813RN_RDT_core0.bin"));
  EXPECT_EQ(Part(store_->MPInfoBlock, 0, 4096), File("Firmware/B16/LightSwitch5813.bin"));

  // Without the family's block and its earlier copy the block file is required.
  ASSERT_TRUE(platform::DeleteFile(InFolder("Firmware/B16/LightSwitch5813.bin")));
  ASSERT_TRUE(platform::DeleteFile(InFolder("Firmware/LightSwitch5813.bin")));
  const std::vector<std::string> messages = Load(2, false);
  // The failed copy is reported but does not end the load; the missing file does, when it is
  // opened.
  EXPECT_THAT(messages[0], ::testing::StartsWith("Can't copy file from "));
  EXPECT_EQ(messages[1], CannotOpen("Firmware/LightSwitch5813.bin"));
}

TEST_F(LoadMPFilesTest, TwoRunsInARowWithReadOnlyFamilyImages) {
  for (const fs::directory_entry& entry : fs::directory_iterator(InFolder("Firmware/B16"))) {
    ASSERT_TRUE(platform::SetReadOnly(entry.path().string(), true));
  }
  Load(0, true);
  // The second load has to overwrite the copies made by the first. If they inherited the read-only
  // attribute, it would fail here.
  Load(0, true);
  EXPECT_FALSE(platform::IsReadOnly(InFolder("Firmware/ISP5813RN_core0.bin")));
  EXPECT_FALSE(platform::IsReadOnly(InFolder("File For Linux Tool/ISP5813RN_core0.bin")));
  EXPECT_FALSE(platform::IsReadOnly(InFolder("Firmware/LightSwitch5813.bin")));
}

TEST_F(LoadMPFilesTest, SandiskRetryTableByCapacity) {
  struct Case {
    const char* part;
    const char* table;
    size_t messages;
  };
  // The capacity in the part name selects the table. A name without one falls back to the 256G
  // table, with a message but without failing the load.
  const Case cases[] = {
      {"Sandisk_bics3_128Gbit", "Tables/SNDKBics3_128GRetryTab.bin", 0},
      {"Sandisk_bics3_512Gbit", "Tables/SNDKBics3_512GRetryTab.bin", 0},
      {"Sandisk_bics3", "Tables/SNDKBics3_256GRetryTab.bin", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    inputs_.FlashPartName = c.part;
    const std::vector<std::string> messages = Load(c.messages, true);
    if (c.messages == 1) {
      EXPECT_THAT(messages, ElementsAre("There is no this Sandisk Bics3 Retry Table File, Please Check FW RD"));
    }
    EXPECT_EQ(RunFlashType, 3u);
    // The table's 512 bytes are placed at 1D8h of the ISP buffer, which is inside core 1.
    EXPECT_EQ(Part(store_->IspImageBuffer, 0x1D8, 512), File(c.table));
  }
  // A core-1 image without the tag is left as it is; in the Halvard mode no table is read.
  inputs_.FlashPartName = "Sandisk_bics3_128Gbit";
  const Bytes untagged = File("Firmware/TSB/BiCS2/ISP5813RN_core1.bin");
  ASSERT_TRUE(platform::WriteFileBytes(InFolder("Firmware/RX/BiCS3/ISP5813RN_core1.bin"), untagged));
  // The 256G table is not needed for the 128G part, so its absence does not matter until the part
  // name loses its capacity.
  ASSERT_TRUE(platform::DeleteFile(InFolder("Tables/SNDKBics3_256GRetryTab.bin")));
  Load(0, true);
  EXPECT_EQ(Part(store_->IspImageBuffer, 0, untagged.size()), untagged);
  inputs_.FlashPartName = "Sandisk_bics3";
  // The fallback message comes first, then the refusal: the table file is required even though
  // this core 1 has no tag to receive it.
  EXPECT_THAT(Load(2, false), ElementsAre(HasSubstr("Retry Table"), CannotOpen("Tables/SNDKBics3_256GRetryTab.bin")));
}

TEST_F(LoadMPFilesTest, FirmwareVariantImagesOfTheHalvardModeAndTheBist) {
  inputs_.FlashPartName = "Toshiba_bics3_256Gbit";  // the TSB BiCS3 family, code 5
  inputs_.Options.Halvard = 1;
  Load(0, true);
  const Bytes rxMpisp = File("Firmware/TSB/BiCS3/MPISP5813_RX.bin");
  EXPECT_EQ(store_->RxMpIspLength, static_cast<int32_t>(rxMpisp.size()));
  EXPECT_EQ(Part(store_->RxMpIspImage, 0, rxMpisp.size()), rxMpisp);

  inputs_.Options.ShowRXBIST = 1;
  inputs_.Config.EnableRXBIST = 1;
  inputs_.Config.ProgramRDT = 1;
  Load(0, true);
  const Bytes bist = File("Firmware/TSB/BiCS3/RX_BIST.bin");
  // The BIST image goes 60000h into core 0, and the rest of its 30000h-byte area is cleared. Core
  // 0 must therefore reach at least 90000h bytes.
  const size_t at = layout::kCore1Size + 0x60000;
  EXPECT_EQ(Part(store_->IspImageBuffer, at, bist.size()), bist);
  EXPECT_EQ(Part(store_->IspImageBuffer, at + bist.size(), 0x30000 - bist.size()), Bytes(0x30000 - bist.size(), 0));

  // A family without the variant's images refuses the Halvard mode.
  inputs_.FlashPartName = kB16Part;
  const std::vector<std::string> messages = Load(1, false);
  // The family has no source path for this image, which leaves the gap between "from" and "to" in
  // the message.
  EXPECT_THAT(messages[0], HasSubstr("Can't copy file from  to " + Folder() + "Firmware/MPISP5813_RX.bin"));
}

TEST_F(LoadMPFilesTest, SlcModeImagesWithTheSlcCapacity) {
  inputs_.Options.ShowSLCModeSize = 1;
  inputs_.Config.CapacityMethod = 4;
  Load(0, true);
  // The part is still the B16 one, so this shows that the SLC folder takes precedence over the
  // family folder for core 0.
  EXPECT_EQ(File("Firmware/ISP5813RN_core0.bin"), File("Firmware/SLCMode/ISP5813RN_core0.bin"));
  EXPECT_EQ(Part(store_->IspImageBuffer, layout::kCore1Size, layout::kCore0Size),
            File("Firmware/SLCMode/ISP5813RN_core0.bin"));
}

// Images too small for what the load places into them, or too large for the ISP buffer.
TEST_F(LoadMPFilesTest, IspImagesThatCannotHoldTheirPartsAreRefused) {
  // One byte short of the 10000h that the light-switch block's distance from the end of core 0
  // requires.
  Resize("Firmware/B16/ISP5813RN_core0.bin", 0xFFFF);
  EXPECT_THAT(Load(1, false), ElementsAre(HasSubstr("too small to carry its light-switch block")));

  Resize("Firmware/B16/ISP5813RN_core0.bin", 0x100000);
  // Together the two cores are one byte larger than the buffer; the resize below makes them fit
  // exactly, which must be accepted.
  Resize("Firmware/B16/ISP5813RN_core1.bin", kIspImageBufferSize - 0x100000 + 1);
  EXPECT_THAT(Load(1, false), ElementsAre(HasSubstr("exceed the ISP image buffer")));
  Resize("Firmware/B16/ISP5813RN_core1.bin", kIspImageBufferSize - 0x100000);
  inputs_.Options.LargeCore1Isp = 1;  // the layout of a core 1 this large
  Load(0, true);
  EXPECT_EQ(store_->IspTotalLength, static_cast<int32_t>(kIspImageBufferSize));

  // The next part has a small core 1 again, so the flag must go back, or the layout check would
  // refuse the images first.
  inputs_.Options.LargeCore1Isp = 0;
  inputs_.FlashPartName = "Toshiba_bics2";  // TSB BiCS2, code 4
  inputs_.Options.ShowRXBIST = 1;
  inputs_.Config.EnableRXBIST = 1;
  inputs_.Config.ProgramRDT = 1;
  // The BIST area ends at 60000h + 30000h = 90000h, so 8FFFFh is one byte too small.
  Resize("Firmware/TSB/BiCS2/ISP5813RN_RDT_core0.bin", 0x8FFFF);
  EXPECT_THAT(Load(1, false), ElementsAre(HasSubstr("too small for the BIST image")));
}

// The layout that the part's family images imply, by the rule System.ini's read measures with
// (the family folder and its normal core 0 and core 1, also in an RDT run), must be the layout
// measured at start; else the load is refused, naming both.
TEST_F(LoadMPFilesTest, ImagesOfAnotherLayoutThanTheMeasuredOneAreRefused) {
  struct Case {
    const char* what;
    const char* part;
    // The three flags stand in the order LargeCore1Isp, Fw2Firmware, Fw2LargeCore1, so {false,
    // true, false} sets Fw2Firmware alone.
    IspImageLayout measured;
    int32_t channelFw2, programRdt;
    const char* refusedFolder;  // the family folder the refusal names; nullptr: loaded
    const char* loaded;         // the layout it names for the loaded images
  };
  const Case cases[] = {
      {"B16 images as measured", kB16Part, {}, 0, 0, nullptr, ""},
      {"B17 images as measured", "B17A_TLC_1Tb", {true, true, true}, 0, 0, nullptr, ""},
      {"variant 2 by ChannelFW2", kB16Part, {false, true, false}, 1, 0, nullptr, ""},
      {"B17 images on a B16 station", "B17A_TLC_1Tb", {}, 0, 0, "Firmware/B17/",
       "LargeCore1Isp=1, Fw2Firmware=1, Fw2LargeCore1=1"},
      {"an RDT run by its normal images", "B17A_TLC_1Tb", {}, 0, 1, "Firmware/B17/",
       "LargeCore1Isp=1, Fw2Firmware=1, Fw2LargeCore1=1"},
      {"B16 images on a B17 station", kB16Part, {true, true, true}, 0, 0, "Firmware/B16/",
       "LargeCore1Isp=0, Fw2Firmware=0, Fw2LargeCore1=0"},
      {"one flag apart", "Micron_B27A", {true, false, false}, 0, 0, "Firmware/B27A/",
       "LargeCore1Isp=0, Fw2Firmware=0, Fw2LargeCore1=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    inputs_.FlashPartName = c.part;
    // Options are rebuilt for each case so that no flag survives from the one before.
    inputs_.Options = __SYSTEM_INI{};
    inputs_.Options.LargeCore1Isp = c.measured.LargeCore1Isp;
    inputs_.Options.Fw2Firmware = c.measured.Fw2Firmware;
    inputs_.Options.Fw2LargeCore1 = c.measured.Fw2LargeCore1;
    inputs_.Options.ChannelFW2 = c.channelFw2;
    inputs_.Config.ProgramRDT = static_cast<uint32_t>(c.programRdt);
    // This folder stays B16 in all cases, and the B17 images still load when the flags agree: the
    // comparison is of layouts, not folders. The folder only appears in the refusal.
    inputs_.MeasuredFirmwareFolder = InFolder("Firmware/B16/");
    if (!c.refusedFolder) {
      Load(0, true);
      continue;
    }
    EXPECT_THAT(Load(1, false), ElementsAre("The ISP images of " + InFolder(c.refusedFolder) + " (" + c.loaded +
                                            ") do not have the layout measured at start in " +
                                            InFolder("Firmware/B16/") + " (" + IspImageLayoutText(c.measured) + ")"));
  }
}

TEST_F(LoadMPFilesTest, LightSwitchPageBuildsTheBlockAfterTheFamilyCopy) {
  inputs_.Options.UseLightSwitchPage = 1;
  inputs_.Options.UseLightSwitch5813Bin = 1;
  Bytes built(4096, 0x42);
  inputs_.BuildLightSwitchBlock = [&] {
    // Checks the order from inside the callback: the family's block is already in place when the
    // page builds its own. Copying it afterwards would overwrite the built block, and the load
    // would read the wrong one.
    EXPECT_EQ(File("Firmware/LightSwitch5813.bin"), File("Firmware/B16/LightSwitch5813.bin"));
    return platform::WriteFileBytes(InFolder("Firmware/LightSwitch5813.bin"), built);
  };
  Load(0, true);
  EXPECT_EQ(Part(store_->MPInfoBlock, 0, 4096), built);

  inputs_.BuildLightSwitchBlock = [] { return false; };  // it has told why
  Load(0, false);
}

TEST_F(LoadMPFilesTest, WithoutTheIspBuffersNothingIsLoaded) {
  // The fixture's destructor frees the buffers again, so releasing them twice must be harmless.
  FreeIspImageBuffers(*store_);
  EXPECT_THAT(Load(1, false), ElementsAre("The ISP image buffers are not allocated"));
  // No length was set, so the refusal came before the MPISP file was loaded.
  EXPECT_EQ(store_->MpIspLength, 0);
}

// The folder's date is the UTC date, also when the local date is already the next day.
TEST_F(LoadMPFilesTest, TestResultFolderCarriesTheUtcDate) {
  const char* previous = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer from getenv; afterwards the
  // pointer only tells whether TZ was set at all.
  const std::string saved = previous ? previous : "";
  ::setenv("TZ", "JST-9", 1);
  ::tzset();
  platform::SystemTime morning{};
  morning.wYear = 2024;
  morning.wMonth = 3;
  morning.wDay = 7;
  morning.wHour = 5;
  morning.wMinute = 30;
  // The clock is set after the zone change, since the local time is read in that zone. JST-9 is
  // nine hours ahead of UTC, so 05:30 on 7 March is 20:30 on 6 March in UTC.
  platform::SetLocalTime(morning);
  Load(0, true);
  test_support::ResetTestClock();
  // An unset TZ is removed again rather than set to an empty text, which would select UTC instead
  // of the system's zone.
  if (previous) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  EXPECT_EQ(TestResultFolder, Folder() + "TestResult/PtestLogFile_Drive2024_03_06");
  EXPECT_TRUE(platform::DirectoryExists(Folder() + "TestResult/PtestLogFile_Drive2024_03_06/Fail"));
}

}  // namespace
