/*
 * Checks the copying of firmware images from the folder of a flash type code into the program's
 * Firmware folder and, for the ISP images, into File For Linux Tool as well. The tests lay out
 * small text files, call a copy function with a code and read the destinations back, so the text
 * found tells which source was used. Where a copy fails, OkEachMessage answers the message shown
 * and hands back its text for comparison.
 */
#include "device/FirmwareFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/FlashType.h"
#include "platform/ErrorCodes.h"
#include "platform/Files.h"
#include "tests/support/toolkit/ToolkitTest.h"

namespace {

using ::testing::ElementsAre;

class FirmwareFilesTest : public test_support::ToolkitTest {
 protected:
  // Both destination folders have to exist before a copy, which does not create them: the test
  // that removes File For Linux Tool gets an error.
  FirmwareFilesTest() {
    platform::CreateDirectory(InFolder("Firmware"));
    platform::CreateDirectory(InFolder("File For Linux Tool"));
  }

  // Rebuilds the whole failure text, with the error as a decimal number and a closing CR LF, so a
  // change of wording or spacing breaks the comparison. Callers pass full paths, with Folder() in
  // front.
  std::string CopyMessage(const std::string& from, const std::string& to, uint32_t error) const {
    return "Can't copy file from " + from + " to " + to + ", s32ErrorCode = " + std::to_string(error) + "\r\n";
  }
};

TEST_F(FirmwareFilesTest, CopiesTheImagesPresentToBothDestinations) {
  WriteFile("Firmware/TSB/BiCS2/ISP5813RN_core0.bin", "core0 of BiCS2");
  WriteFile("Firmware/ISP5813RN_core1.bin", "left by an earlier run");
  // Code 4 stands for Firmware/TSB/BiCS2/, which holds core0 alone here. A missing image is
  // skipped without failing the call, so the old core1 in Firmware is neither removed nor passed
  // on to the Linux folder.
  EXPECT_TRUE(CopyIspFirmwareFiles(4, 0));
  EXPECT_EQ(ReadFile("Firmware/ISP5813RN_core0.bin"), "core0 of BiCS2");
  EXPECT_EQ(ReadFile("File For Linux Tool/ISP5813RN_core0.bin"), "core0 of BiCS2");
  EXPECT_EQ(ReadFile("Firmware/ISP5813RN_core1.bin"), "left by an earlier run");
  EXPECT_FALSE(platform::FileExists(InFolder("File For Linux Tool/ISP5813RN_core1.bin")));
}

TEST_F(FirmwareFilesTest, SelectsTheRdtOrTheNormalSet) {
  for (const char* name : {"ISP5813RN_core0.bin", "ISP5813RN_core1.bin", "ISP5813RN_core0_A1.bin",
                           "ISP5813RN_core0_A2.bin", "ISP5813RN_RDT_core0.bin", "ISP5813RN_RDT_core1.bin"}) {
    // Each text is the file's own name, with SLC in front for the second folder, so a copy shows
    // both its image and its folder.
    WriteFile(std::string("Firmware/B17/") + name, name);
    WriteFile(std::string("Firmware/SLCMode/") + name, std::string("SLC ") + name);
  }
  EXPECT_TRUE(CopyIspFirmwareFiles(1, 1));
  EXPECT_EQ(ReadFile("Firmware/ISP5813RN_RDT_core1.bin"), "ISP5813RN_RDT_core1.bin");
  EXPECT_FALSE(platform::FileExists(InFolder("Firmware/ISP5813RN_core0.bin")));

  EXPECT_TRUE(CopyIspFirmwareFiles(1, 2));  // any value but 1 is the normal set
  EXPECT_EQ(ReadFile("File For Linux Tool/ISP5813RN_core0_A2.bin"), "ISP5813RN_core0_A2.bin");

  // The call before left the B17 core0 in Firmware, so finding the SLC text also proves that an
  // existing copy is overwritten.
  EXPECT_TRUE(CopyIspFirmwareFiles(kSlcModeFlashType, 0));
  EXPECT_EQ(ReadFile("Firmware/ISP5813RN_core0.bin"), "SLC ISP5813RN_core0.bin");
}

TEST_F(FirmwareFilesTest, ACodeWithoutFolderCopiesNothingAndSucceeds) {
  // Having no folder to copy from counts as success here, while CopyLightSwitchBin fails for the
  // same code 14.
  EXPECT_TRUE(CopyIspFirmwareFiles(14, 0));
  EXPECT_TRUE(CopyIspFirmwareFiles(-1, 1));
}

TEST_F(FirmwareFilesTest, AFailedCopyShowsTheMessageAndStops) {
  WriteFile("Firmware/B16/ISP5813RN_core0.bin", "core0");
  WriteFile("Firmware/B16/ISP5813RN_core1.bin", "core1");
  platform::CreateDirectory(InFolder("Firmware/ISP5813RN_core0.bin"));  // a folder cannot be replaced
  EXPECT_THAT(OkEachMessage(1, [] { EXPECT_FALSE(CopyIspFirmwareFiles(0, 0)); }),
              ElementsAre(CopyMessage(Folder() + "Firmware/B16/ISP5813RN_core0.bin",
                                                Folder() + "Firmware/ISP5813RN_core0.bin", platform::ERROR_ACCESS_DENIED)));
  // core1 is present in the source folder, so its absence here means the call gave up at core0.
  EXPECT_FALSE(platform::FileExists(InFolder("Firmware/ISP5813RN_core1.bin")));
}

// A read-only family image gives writable copies, and a read-only copy left by an earlier run
// is replaced.
TEST_F(FirmwareFilesTest, CopiesReplaceReadOnlyDestinationsAndStayWritable) {
  WriteFile("Firmware/TSB/BiCS3/ISP5813RN_core0.bin", "core0");
  WriteFile("Firmware/TSB/BiCS3/LightSwitch5813.bin", "block");
  WriteFile("Firmware/TSB/BiCS3/RX_BIST.bin", "bist");
  for (const char* name : {"ISP5813RN_core0.bin", "LightSwitch5813.bin", "RX_BIST.bin"}) {
    platform::SetReadOnly(InFolder(std::string("Firmware/TSB/BiCS3/") + name), true);
  }
  WriteFile("File For Linux Tool/ISP5813RN_core0.bin", "old");
  platform::SetReadOnly(InFolder("File For Linux Tool/ISP5813RN_core0.bin"), true);
  // The first run meets the read-only file in the Linux folder; the second has to replace the
  // copies made by the first.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_TRUE(CopyIspFirmwareFiles(5, 0));
    EXPECT_TRUE(CopyLightSwitchBin(5));
    EXPECT_TRUE(CopyRxBistImage(5, 0));
  }
  for (const char* copy : {"Firmware/ISP5813RN_core0.bin", "File For Linux Tool/ISP5813RN_core0.bin",
                           "Firmware/LightSwitch5813.bin", "Firmware/RX_BIST.bin"}) {
    EXPECT_FALSE(platform::IsReadOnly(InFolder(copy))) << copy;
  }
  EXPECT_EQ(ReadFile("File For Linux Tool/ISP5813RN_core0.bin"), "core0");
}

TEST_F(FirmwareFilesTest, AMissingLinuxToolFolderFailsTheSecondCopy) {
  platform::RemoveDirectory(InFolder("File For Linux Tool"));
  WriteFile("Firmware/B16/ISP5813RN_RDT_core0.bin", "rdt core0");
  // The copy into Firmware comes first and succeeds, so the error names the second destination.
  EXPECT_THAT(OkEachMessage(1, [] { EXPECT_FALSE(CopyIspFirmwareFiles(0, 1)); }),
              ElementsAre(CopyMessage(Folder() + "Firmware/B16/ISP5813RN_RDT_core0.bin",
                                                Folder() + "File For Linux Tool/ISP5813RN_RDT_core0.bin",
                                                platform::ERROR_PATH_NOT_FOUND)));
  EXPECT_EQ(ReadFile("Firmware/ISP5813RN_RDT_core0.bin"), "rdt core0");  // what was copied stays
}

TEST_F(FirmwareFilesTest, LightSwitchImageOfTheCodesFolder) {
  WriteFile("Firmware/HYNIX/V4/LightSwitch5813.bin", "light switch V4");
  WriteFile("Firmware/LightSwitch5813.bin", "old");
  EXPECT_TRUE(CopyLightSwitchBin(8));
  EXPECT_EQ(ReadFile("Firmware/LightSwitch5813.bin"), "light switch V4");
}

TEST_F(FirmwareFilesTest, LightSwitchImageMissingOrWithoutFolderFails) {
  const std::string destination = Folder() + "Firmware/LightSwitch5813.bin";
  WriteFile("Firmware/SLCMode/LightSwitch5813.bin", "not used");
  struct Case {
    int code;
    std::string source;
  } cases[] = {
      {7, Folder() + "Firmware/HYNIX/V3/LightSwitch5813.bin"},
      {kSlcModeFlashType, ""},
      {14, ""},
  };
  // Code 7 has a folder but no image there, so its message carries a full source path; the other
  // two codes give an empty one. The SLC code fails although its folder holds an image, unlike in
  // CopyIspFirmwareFiles.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto messages = OkEachMessage(1, [&] { EXPECT_FALSE(CopyLightSwitchBin(c.code)); });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], ::testing::StartsWith("Can't copy file from " + c.source + " to " + destination +
                                                   ", s32ErrorCode = "));
  }
  EXPECT_FALSE(platform::FileExists(destination));
}

TEST_F(FirmwareFilesTest, RxImagesComeOnlyFromTheCodesTwoToSix) {
  for (const char* folder : {"RX/BiCS2", "RX/BiCS3", "TSB/BiCS2", "TSB/BiCS3", "TSB/BiCS4"}) {
    WriteFile(std::string("Firmware/") + folder + "/RX_BIST.bin", std::string("bist ") + folder);
    WriteFile(std::string("Firmware/") + folder + "/MPISP5813_RX.bin", std::string("mpisp ") + folder);
  }
  // The second argument picks the file: 0 takes RX_BIST.bin and 1 takes MPISP5813_RX.bin.
  EXPECT_TRUE(CopyRxBistImage(2, 0));
  EXPECT_EQ(ReadFile("Firmware/RX_BIST.bin"), "bist RX/BiCS2");
  EXPECT_TRUE(CopyRxBistImage(6, 1));
  EXPECT_EQ(ReadFile("Firmware/MPISP5813_RX.bin"), "mpisp TSB/BiCS4");

  for (int code : {0, 1, 7, 9, 11, 12, 13}) {
    SCOPED_TRACE(code);
    auto messages = OkEachMessage(1, [&] { EXPECT_FALSE(CopyRxBistImage(code, 0)); });
    ASSERT_EQ(messages.size(), 1u);
    // The two spaces after "from" enclose an empty source path, which is what a code without RX
    // images gives.
    EXPECT_THAT(messages[0], ::testing::StartsWith("Can't copy file from  to " + Folder() + "Firmware/RX_BIST.bin"));
  }
}

TEST_F(FirmwareFilesTest, AMissingRxImageFailsWithTheSystemError) {
  // This test creates no Firmware/TSB/BiCS3 folder, so the error is a missing path rather than a
  // missing file.
  EXPECT_THAT(OkEachMessage(1, [] { EXPECT_FALSE(CopyRxBistImage(5, 1)); }),
              ElementsAre(CopyMessage(Folder() + "Firmware/TSB/BiCS3/MPISP5813_RX.bin",
                                                Folder() + "Firmware/MPISP5813_RX.bin", platform::ERROR_PATH_NOT_FOUND)));
}

}  // namespace
