/*
 * Runs the writer of the Linux tool's file set on a sample run folder and compares the files on
 * disk with the loaded images and the configuration. A test adjusts the options, the configuration
 * or the input files, then calls Write, which loads the run files, writes the set and collects the
 * messages shown. The result is 1 for a complete set and 0 once something failed. The cases cover
 * the MP info block, the choice of core-0 variants, the authenticated packages, the digest of
 * large core-1 packages and the handling of failures.
 */
#include "engine/LinuxFileSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>

#include "device/MessageFunctions.h"
#include "engine/Sha256Digest.h"
#include "platform/FixedText.h"
#include "platform/Files.h"
#include "tests/engine/SampleRunFolder.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace layout = sample_images;

// Core 1 comes first in a package and core 0 follows it, so core 0 starts at kCore1Size.
constexpr size_t kTotal = layout::kCore1Size + layout::kCore0Size;

class LinuxFileSetTest : public test_support::SampleRunFolderTest {
 protected:
  LinuxFileSetTest() {
    config_.SerialLength = 8;
    platform::CopyToField(config_.FlashPartNum, test_support::kSampleFlashPart);
    platform::CopyToField(config_.SERIALBEGIN, "SN000001");
    // Copies the 14 characters without a terminator; the whole-set test expects the name padded
    // with spaces to 40 bytes.
    std::memcpy(config_.ModelName, "QV Linux Model", 14);
    platform::CopyToField(config_.IEEE, "0A1B2C");
    platform::CopyToField(config_.EUI64, "0011223344556677");
    platform::CopyToField(config_.GUID, "00112233445566778899AABBCCDDEEFF");
    platform::CopyToField(config_.FWRevision, "CFGREV01");
    config_.KeepRDTResult = 1;
    // Gives 32 distinct offsets, 200 to 231. They must not all be zero, since the writer refuses
    // such a set when authentication is on.
    for (uint8_t i = 0; i < 32; ++i) config_.FWAuthenticationOffset[i] = static_cast<uint8_t>(200 + i);
  }

  // Writes the set; the result and the texts of the messages (each answered with OK).
  int Write(size_t messages, std::vector<std::string>* shown = nullptr) {
    Use(options_, config_);
    // Starts at -1, which is neither success nor failure, so a call that never ran cannot pass for
    // either.
    int result = -1;
    std::vector<std::string> texts =
        OkEachMessage(messages, [&] { result = WriteLinuxFileSet(*store_, inputs_, page_, ShowOperatorMessage); });
    if (shown != nullptr) *shown = texts;
    return result;
  }
  // The files of the set and their sizes, without the images that loading copies there.
  std::map<std::string, size_t> Written() const {
    // Keys are relative to the tool folder, so a core-0 file appears as "LsCoreBin/..." and a size
    // mismatch shows up in the same comparison as a missing or surplus file.
    std::map<std::string, size_t> files;
    for (const char* folder : {"", "LsCoreBin/"}) {
      for (const std::string& name : platform::ListFolder(InFolder(std::string(kLinuxToolFolder) + folder))) {
        if (name.rfind("ISP5813RN_", 0) == 0 || name.rfind("LightSwitch", 0) == 0) continue;
        files[folder + name] = File(std::string(kLinuxToolFolder) + folder + name).size();
      }
    }
    return files;
  }
  Bytes Tool(const std::string& name) const { return File(std::string(kLinuxToolFolder) + name); }
  // The family's core-0 variant as an empty file, which counts as absent.
  void WithoutVariant(const char* variant) const { WriteFile(std::string("Firmware/B16/ISP5813RN_core0_") + variant + ".bin", ""); }

  __SYSTEM_INI options_{};
  _TestProcedureStruct config_;
  MPInfoPageSettings page_;
};

TEST_F(LinuxFileSetTest, TheWholeSetWithItsFilesAndSizes) {
  page_.PciIds[0] = "1A2B";
  ASSERT_EQ(Write(0), 1);
  // The RDT package is expected to be its two images joined, with nothing added, so its size is
  // their plain sum.
  const size_t rdtTotal = File("Firmware/B16/ISP5813RN_RDT_core1.bin").size() + File("Firmware/B16/ISP5813RN_RDT_core0.bin").size();
  const std::map<std::string, size_t> expected = {
      {"DriveSettingTable.bin", 0x800},
      {"BootISP5813RNA1.bin", 0x8000},
      {"BootISP5813RNA2.bin", 0x8000},
      {"MPISP5813RN.bin", layout::kMpIspFile.size},
      {"5813RN_ISP_Package.bin", kTotal},
      {"5813RN_ISP_Package_A2.bin", kTotal},
      {"LsCoreBin/5813RN_ISP_Core0.bin", layout::kCore0Size},
      {"LsCoreBin/5813RN_ISP_Core0_A2.bin", layout::kCore0Size},
      {"5813RN_RDT_Package.bin", rdtTotal},
      {"MPInfo5813RN.bin", 0x2000},
      {"I2CTable.bin", 0x200},
      {"SeedTab_Final.bin", 0x1200},
  };
  EXPECT_EQ(Written(), expected);

  // The MP info block as the file set fills it from the configuration.
  const Bytes info = Tool("MPInfo5813RN.bin");
  EXPECT_EQ(info, Part(store_->MPInfoBlock, 0, 0x2000));
  // With no revision on the page, the 8 bytes are those at FFF0h of core 0, which lies behind core
  // 1 in the ISP buffer.
  EXPECT_EQ(Part(info.data(), 0x0008, 8), Part(store_->IspImageBuffer, layout::kCore1Size + 0xFFF0, 8)) << "blank page revision";
  // The first half of the block pads its texts with spaces: 8 characters and 12 spaces fill the
  // 20-byte serial field.
  EXPECT_EQ(Part(info.data(), 0x010C, 20), Text("SN000001" + std::string(12, ' ')));
  EXPECT_EQ(Part(info.data(), 0x0128, 40), Text("QV Linux Model" + std::string(26, ' ')));
  EXPECT_EQ(info[0x1010], 1);
  EXPECT_EQ(Part(info.data(), 0x1200, 8), Text("SN000001"));
  EXPECT_EQ(Part(info.data(), 0x1220, 14), Text("QV Linux Model"));
  // Seven bytes are compared so that the terminator after the six characters is covered too.
  EXPECT_EQ(Part(info.data(), 0x1250, 7), Text(std::string("0A1B2C") + '\0'));
  EXPECT_EQ(Part(info.data(), 0x1260, 16), Text("0011223344556677"));
  // The EUI-64 text fills 1260h to 126Fh, so its terminator would land on 1270h. The revision has
  // to be written after it, or its first byte would be lost.
  EXPECT_EQ(Part(info.data(), 0x1270, 8), Part(info.data(), 0x0008, 8)) << "over the EUI-64 text's NUL";
  // The page's "1A2B" is stored as a little-endian 16-bit number, low byte first.
  EXPECT_THAT(Part(info.data(), 0x1280, 2), ElementsAre(0x2B, 0x1A));
  // The GUID is stored here as binary in the order of its text, unlike the byte-swapped PCI id
  // above.
  EXPECT_THAT(Part(info.data(), 0x12B0, 4), ElementsAre(0x00, 0x11, 0x22, 0x33));
  EXPECT_EQ(Part(info.data(), 0x1400, 0x400), Part(Tool("DriveSettingTable.bin").data(), 0, 0x400));

  // The packages: core 1, the patched core 0 (or its A2 variant) and the light-switch half.
  const Bytes plain = Tool("5813RN_ISP_Package.bin");
  const Bytes a2 = Tool("5813RN_ISP_Package_A2.bin");
  EXPECT_EQ(Part(plain.data(), 0, layout::kCore1Size), File("Firmware/B16/ISP5813RN_core1.bin"));
  // The first 1000h bytes of the info block replace the light-switch block, which begins 10000h
  // before the end of core 0 and so of the package.
  EXPECT_EQ(Part(plain.data(), kTotal - 0x10000, 0x1000), Part(info.data(), 0, 0x1000));
  EXPECT_EQ(Part(a2.data(), kTotal - 0x10000, 0x1000), Part(info.data(), 0, 0x1000));
  EXPECT_EQ(Tool("LsCoreBin/5813RN_ISP_Core0.bin"), Part(plain.data(), layout::kCore1Size, layout::kCore0Size));
  EXPECT_EQ(Tool("LsCoreBin/5813RN_ISP_Core0_A2.bin"), Part(a2.data(), layout::kCore1Size, layout::kCore0Size));
  const Bytes a2File = File("Firmware/B16/ISP5813RN_core0_A2.bin");
  // Only the first 100h bytes are compared with the source file, because the light-switch block
  // further in has been replaced. The inequality below proves that the A2 variant did not also
  // reach the plain package.
  EXPECT_EQ(Part(a2.data(), layout::kCore1Size, 0x100), Part(a2File.data(), 0, 0x100));
  EXPECT_NE(Part(plain.data(), layout::kCore1Size, 0x100), Part(a2File.data(), 0, 0x100));
}

TEST_F(LinuxFileSetTest, CoreVariantsDecideThePackages) {
  // None: both packages alike, the core-0 files A1 and A2 but no plain one.
  WithoutVariant("A1");
  WithoutVariant("A2");
  ASSERT_EQ(Write(0), 1);
  EXPECT_EQ(Tool("5813RN_ISP_Package.bin"), Tool("5813RN_ISP_Package_A2.bin"));
  EXPECT_FALSE(Tool("LsCoreBin/5813RN_ISP_Core0_A1.bin").empty());
  EXPECT_EQ(Tool("LsCoreBin/5813RN_ISP_Core0_A1.bin"), Tool("LsCoreBin/5813RN_ISP_Core0_A2.bin"));
  EXPECT_FALSE(platform::FileExists(InFolder("File For Linux Tool/LsCoreBin/5813RN_ISP_Core0.bin")));
}

TEST_F(LinuxFileSetTest, OnlyTheA1VariantGoesIntoThePlainPackage) {
  WithoutVariant("A2");
  ASSERT_EQ(Write(0), 1);
  const Bytes a1File = File("Firmware/B16/ISP5813RN_core0_A1.bin");
  const Bytes plainCore0 = File("Firmware/B16/ISP5813RN_core0.bin");
  const auto start = [](const Bytes& bytes, size_t from) { return Bytes(bytes.begin() + from, bytes.begin() + from + 0x100); };
  // The suffixes do not tell the content in this case: the plain package and Core0.bin carry the
  // A1 variant, while the A2 package and Core0_A1.bin carry the plain core 0.
  EXPECT_EQ(start(Tool("5813RN_ISP_Package.bin"), layout::kCore1Size), start(a1File, 0));
  EXPECT_EQ(start(Tool("LsCoreBin/5813RN_ISP_Core0.bin"), 0), start(a1File, 0));
  EXPECT_EQ(start(Tool("5813RN_ISP_Package_A2.bin"), layout::kCore1Size), start(plainCore0, 0));
  EXPECT_EQ(start(Tool("LsCoreBin/5813RN_ISP_Core0_A1.bin"), 0), start(plainCore0, 0));
}

TEST_F(LinuxFileSetTest, AuthenticationWritesOnlyTheAuthenticatedPackages) {
  options_.FWAuthentication = 1;
  config_.EnableFWAuth = 1;
  ASSERT_EQ(Write(0), 1);
  for (const char* folder : {"File For Linux Tool/", "Firmware/"}) {
    // An authenticated package is 1024 bytes longer than the plain one and is written to both
    // folders.
    EXPECT_EQ(File(std::string(folder) + "5813RN_ISP_Package_Auth.bin").size(), kTotal + 1024) << folder;
    EXPECT_EQ(File(std::string(folder) + "5813RN_ISP_Package_Auth_A2.bin").size(), kTotal + 1024) << folder;
  }
  EXPECT_FALSE(platform::DirectoryExists(InFolder("File For Linux Tool/LsCoreBin")));
  EXPECT_FALSE(platform::FileExists(InFolder("File For Linux Tool/5813RN_ISP_Package.bin")));

  // Offsets that a configuration never saved (32 zeros) refuse the set before anything is written.
  std::memset(config_.FWAuthenticationOffset, 0, 32);
  // The first run left this file behind; deleting it makes its absence below proof that the
  // refused run wrote nothing here.
  platform::DeleteFile(InFolder("File For Linux Tool/MPInfo5813RN.bin"));
  std::vector<std::string> shown;
  EXPECT_EQ(Write(1, &shown), 0);
  EXPECT_THAT(shown[0], HasSubstr("[FWAuth]"));
  EXPECT_FALSE(platform::FileExists(InFolder("File For Linux Tool/MPInfo5813RN.bin")));
}

TEST_F(LinuxFileSetTest, LargeCore1PackagesCarryTheirDigest) {
  options_.LargeCore1Isp = 1;  // as measured of a core 1 above 20000h
  Bytes core1 = File("Firmware/B16/ISP5813RN_core1.bin");
  // The added bytes are filled with 5Ah, so the digest also covers content beyond the original
  // image.
  core1.resize(layout::kLargeCore1Size, 0x5A);
  ASSERT_TRUE(platform::WriteFileBytes(InFolder("Firmware/B16/ISP5813RN_core1.bin"), core1));
  const size_t total = layout::kLargeCore1Size + layout::kCore0Size;
  // Without variants the packages use the plain core 0, whose size goes into the total above.
  WithoutVariant("A1");
  WithoutVariant("A2");
  ASSERT_EQ(Write(0), 1);
  const Bytes package = Tool("5813RN_ISP_Package.bin");
  uint32_t start = 0;
  uint32_t length = 0;
  // The header holds the start of the hashed range at 294h, its length at 298h and the digest at
  // 2A0h. Since the range starts at 4000h, these fields lie outside it and filling them in does
  // not change the digest.
  std::memcpy(&start, package.data() + 0x294, 4);
  std::memcpy(&length, package.data() + 0x298, 4);
  EXPECT_EQ(start, 0x4000u);
  EXPECT_EQ(length, total - 0x4000);
  std::array<uint8_t, 32> digest{};
  Sha256Digest(std::span(package).subspan(start, length), digest);
  EXPECT_EQ(Part(package.data(), 0x2A0, 32), Bytes(digest.begin(), digest.end()));
}

// Each routine reports what it could not write and goes on; the button then tells no success.
TEST_F(LinuxFileSetTest, FilesThatCannotBeWrittenAreReportedByEachRoutine) {
  // Two independent obstacles: a file where a folder is needed, and below a folder where a file is
  // needed. They hit different routines, hence two messages.
  WriteFile("File For Linux Tool/LsCoreBin", "a file where the folder should be");
  platform::CreateDirectory(InFolder("File For Linux Tool/MPInfo5813RN.bin"));
  std::vector<std::string> shown;
  EXPECT_EQ(Write(2, &shown), 0);
  // One routine gathers its failures into a single message, one path per line, instead of stopping
  // at the first.
  EXPECT_EQ(shown[0], "Cannot Write " + InFolder("File For Linux Tool/LsCoreBin/5813RN_ISP_Core0.bin") +
                          "\r\nCannot Write " + InFolder("File For Linux Tool/LsCoreBin/5813RN_ISP_Core0_A2.bin"));
  EXPECT_EQ(shown[1], "Cannot Write " + InFolder("File For Linux Tool/MPInfo5813RN.bin"));
  EXPECT_EQ(Tool("I2CTable.bin").size(), 0x200u) << "the files after a failure are still written";
  EXPECT_EQ(Tool("5813RN_RDT_Package.bin").empty(), false);
}

TEST_F(LinuxFileSetTest, AFileTooLargeEndsItsRoutineOnly) {
  // An RDT core 1 above the 40000h bytes of its buffer: the loading copies it, the RDT package refuses it.
  WriteFile("Firmware/B16/ISP5813RN_RDT_core1.bin", std::string(0x40001, 'R'));
  std::vector<std::string> shown;
  EXPECT_EQ(Write(1, &shown), 0);
  // The message names the copy in Firmware, not the B16 source, because the package is built from
  // the copied image.
  EXPECT_THAT(shown, ElementsAre("Cannot Open " + InFolder("Firmware/ISP5813RN_RDT_core1.bin")));
  EXPECT_FALSE(platform::FileExists(InFolder("File For Linux Tool/5813RN_RDT_Package.bin")));
  EXPECT_EQ(Tool("MPInfo5813RN.bin").size(), 0x2000u);
  EXPECT_EQ(Tool("SeedTab_Final.bin").size(), 0x1200u);

  // Run files that cannot be loaded write nothing.
  platform::DeleteFile(InFolder("Firmware/MPISP5813.bin"));
  platform::DeleteFile(InFolder("File For Linux Tool/MPInfo5813RN.bin"));
  EXPECT_EQ(Write(2, &shown), 0);
  // The loader reports the path first, then the writer adds its own summary, so a failed load
  // takes two messages.
  EXPECT_THAT(shown, ElementsAre("Cannot Open " + InFolder("Firmware/MPISP5813.bin"), "Load Bin File Fail"));
  EXPECT_FALSE(platform::FileExists(InFolder("File For Linux Tool/MPInfo5813RN.bin")));
}

}  // namespace
