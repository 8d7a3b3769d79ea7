// The worker's shared routines that need no drive: the dump into the test-result folder, the
// ISP revision search, the masked PSID, and the device display's decisions by data.

#include <gtest/gtest.h>

#include <vector>

#include "device/CommonServices.h"
#include "engine/MPFileStore.h"
#include "engine/WorkerDeviceDisplay.h"
#include "engine/WorkerFiles.h"
#include "platform/Files.h"
#include "tests/support/TestEnvironment.h"

namespace {

// TestResultFolder is a global that outlives the test, so the fixture points it into the test's
// own folder and empties it afterwards.
class WorkerFilesTest : public test_support::StationFolderTest {
 protected:
  WorkerFilesTest() {
    TestResultFolder = InFolder("TestResult/PtestLogFile_Drive2026_12_16");
    // The Fail folder has to exist beforehand, because a dump does not create the folders it
    // writes to.
    ForceDirectories(TestResultFolder + "/Fail");
  }
  ~WorkerFilesTest() override { TestResultFolder.clear(); }
};

// The text "ABC" appears only in the failed name; a passed dump is named by port and file alone,
// so a later one for the same port replaces it.
TEST_F(WorkerFilesTest, DumpGoesToThePassedOrFailedName) {
  const std::vector<uint8_t> bytes = {1, 2, 3};
  EXPECT_EQ(DumpBufferToFile(TestResultFolder, "StatusTable.bin", bytes, 3, "ABC", true),
            TestResultFolder + "/Port3_StatusTable.bin");
  EXPECT_EQ(DumpBufferToFile(TestResultFolder, "StatusTable.bin", bytes, 3, "ABC", false),
            TestResultFolder + "/Fail/Port3_Fail_ABC_StatusTable.bin");
  EXPECT_EQ(platform::ReadFileBytes(TestResultFolder + "/Port3_StatusTable.bin"), bytes);
  EXPECT_EQ(platform::ReadFileBytes(TestResultFolder + "/Fail/Port3_Fail_ABC_StatusTable.bin"), bytes);

  // A shorter dump replaces the file whole.
  DumpBufferToFile(TestResultFolder, "StatusTable.bin", std::vector<uint8_t>{9}, 3, "ABC", true);
  EXPECT_EQ(platform::ReadFileBytes(TestResultFolder + "/Port3_StatusTable.bin"), std::vector<uint8_t>{9});
}

TEST_F(WorkerFilesTest, DumpWritesNothingOutsideItsFolder) {
  // Each of the six characters in "../../" becomes an underscore. With the one that separates the
  // fields, seven stand between "Fail" and "Evil", and the name can no longer lead to another
  // folder.
  EXPECT_EQ(DumpBufferToFile(TestResultFolder, "StatusTable.bin", std::vector<uint8_t>{1}, 0, "../../Evil", false),
            TestResultFolder + "/Fail/Port0_Fail_______Evil_StatusTable.bin");
  EXPECT_EQ(platform::ListFolder(TestResultFolder + "/Fail").size(), 1u);
  // A folder that cannot be written loses the dump silently.
  TestResultFolder = InFolder("Missing");
  DumpBufferToFile(TestResultFolder, "StatusTable.bin", std::vector<uint8_t>{1}, 0, "S", true);
  EXPECT_FALSE(platform::PathExists(InFolder("Missing")));
}

// The result is the mark's place plus 0x10000, so 0x3000 gives 0x13000. Only multiples of 0x400
// are looked at, which is why 0x3001 counts as no mark and gives 0x400000. The last place searched
// is 0x3FFC00, one kilobyte below four megabytes.
TEST(IspRevisionOffsetTest, MarkAtKilobyteBoundariesBelowFourMegabytes) {
  struct Case {
    size_t markAt;  // SIZE_MAX: none
    uint32_t expected;
  } cases[] = {
      {0, 0x10000}, {0x3000, 0x13000}, {0x3001, 0x400000}, {SIZE_MAX, 0x400000}, {0x3FFC00, 0x40FC00},
  };
  for (const Case& test : cases) {
    std::vector<uint8_t> image(0x400000 + 0x1000, 0xFF);
    if (test.markAt != SIZE_MAX) std::copy_n("ISP Rev:", 8, image.begin() + static_cast<long>(test.markAt));
    EXPECT_EQ(FindIspRevisionOffset(image), test.expected) << test.markAt;
  }
  // An image shorter than the search is looked at only as far as it goes: a mark cut by its end
  // is no mark.
  std::vector<uint8_t> small(0x804, 0);
  // The image ends at 0x804, so just four of the mark's eight characters fit after 0x800. The
  // search must not compare beyond the end.
  std::copy_n("ISP Rev:", 4, small.begin() + 0x800);
  EXPECT_EQ(FindIspRevisionOffset(small), 0x400000u);
  // A whole mark at 0x400 is found at 0x400 + 0x10000 = 0x10400, which shows that a short image is
  // still searched.
  std::copy_n("ISP Rev:", 8, small.begin() + 0x400);
  EXPECT_EQ(FindIspRevisionOffset(small), 0x10400u);
}

// Trailing blanks are dropped before the characters are counted, so the padded "ABCDEFGH" has
// eight and shows its last four. A text of three characters is masked completely rather than
// shown.
TEST(MaskedPsidTest, OnlyTheLastFourCharactersShow) {
  EXPECT_EQ(MaskedPsidText("PSID0123456789ABCDEF0123456789AB"), "****************************89AB");
  EXPECT_EQ(MaskedPsidText("ABCDEFGH                        "), "****EFGH");
  EXPECT_EQ(MaskedPsidText("ABC"), "***");
  EXPECT_EQ(MaskedPsidText(""), "");
}

// A version that was read successfully counts from 2017.09.08 on. The words HALVARD, MARLO and
// BREVIK count without a suitable date, as the 2016 MARLO case shows. A result of 0 rules out even
// a recent date, and a text with neither date nor word gives false.
TEST(DeviceDisplayDecisionTest, IdentitySourceByTheLibrarysVersion) {
  struct Case {
    uint8_t result;
    const char* text;
    bool fromDrive;
  } cases[] = {
      {1, "2017.09.08 HXP1", true},  {1, "2017.09.07 HXP1", false}, {1, "2020.06.30", true},
      {0, "2020.06.30 HXP1", false}, {1, "HXP HALVARD", true},      {1, "2016.01.01 MARLO", true},
      {1, "x BREVIK", true},         {1, "", false},                {1, "garbage text", false},
  };
  for (const Case& test : cases) EXPECT_EQ(IdentityFromDrive(test.result, test.text), test.fromDrive) << test.text;
}

TEST(DeviceDisplayDecisionTest, RunModeButtonByModeAndFirmware) {
  std::vector<uint8_t> isp(1024, 0), rdt(1024, 0);
  // The three letters at offset 518 are all that sets this block apart from the zeroed one, so in
  // mode 2 they alone turn a black "ISP" into a blue "RDT".
  std::copy_n("RDT", 3, rdt.begin() + 518);
  struct Case {
    uint8_t mode;
    const std::vector<uint8_t>* info;
    DeviceInformation::RunMode expected;
  } cases[] = {
      {0, &isp, {"ROM", PortColor::Gray}},     {1, &isp, {"MPISP", PortColor::Gray}},
      {2, &isp, {"ISP", PortColor::Black}},    {2, &rdt, {"RDT", PortColor::Blue}},
      {3, &isp, {"Unknown", PortColor::ButtonFace}},
  };
  // The braces turn the mode into an int, so that a failure prints it as a number and not as a
  // control character.
  for (const Case& test : cases) EXPECT_EQ(RunModeDisplay(test.mode, *test.info), test.expected) << int{test.mode};
}

}  // namespace
