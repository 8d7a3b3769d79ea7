// Golden row lists: the pages that a simulated drive answers, read through its controller object
// as the ID-table page reads them, decoded whole (tests/devinfo/pages/<page>.txt: a row a line,
// caption and description split by a tab).

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "devinfo/IdentifyControllerPrint.h"
#include "devinfo/IdentifyNamespacePrint.h"
#include "devinfo/LogPagePrint.h"
#include "sim/NvmeDrive.h"
#include "tests/devinfo/IDTablePageFixture.h"
#include "tests/devinfo/IdTableRowsTesting.h"
#include "tests/support/Golden.h"

namespace {

class DecodedPagesGoldenTest : public devinfo_test::IDTablePageTest {
 protected:
  DecodedPagesGoldenTest() {
    sim::NvmeDrive& drive = *UseBench(devinfo_test::kThreeDriveBench).NvmeDriveOfDisk(0);
    // Some host traffic, so that the counters of the log pages move: 64 writes of 64 blocks and
    // 16 reads of them.
    std::vector<uint8_t> data(64 * 512, 0x5A);
    for (uint32_t command = 0; command < 80; ++command) {
      platform::NvmeCommand io{};
      io.cdw0 = command < 64 ? 0x01 : 0x02;
      io.nsid = 1;
      io.cdw10 = (command % 64) * 64;
      io.cdw12 = 63;
      EXPECT_TRUE(drive.Execute(io, data, false).Succeeded());
    }
  }
  QV5813RN& Drive() { return ControllerObjects[0]; }
};

TEST_F(DecodedPagesGoldenTest, IdentifyController) {
  std::array<uint8_t, sizeof(IdentifyController)> data{};
  ASSERT_TRUE(Drive().ReadIdentify(data.data(), 0, true));
  IdTableRows rows;
  IdentifyControllerPrint(data, rows);
  EXPECT_TRUE(test_support::MatchesGolden(devinfo_test::Listing(rows), "devinfo/pages/identify-controller.txt"));
}

TEST_F(DecodedPagesGoldenTest, IdentifyNamespace) {
  std::array<uint8_t, sizeof(IdentifyNamespace)> data{};
  ASSERT_TRUE(Drive().ReadIdentify(data.data(), 1, false));
  IdTableRows rows;
  IdentifyNameSpacePrint(data, rows);
  EXPECT_TRUE(test_support::MatchesGolden(devinfo_test::Listing(rows), "devinfo/pages/identify-namespace.txt"));
}

TEST_F(DecodedPagesGoldenTest, SmartHealthLog) {
  std::array<uint8_t, sizeof(SmartHealthLog)> page{};
  ASSERT_EQ(Drive().ReadLogPage(page.data(), 0x02, page.size(), 0xFFFFFFFF), 0);
  IdTableRows rows;
  SmartDataPrint(page, rows);
  EXPECT_TRUE(test_support::MatchesGolden(devinfo_test::Listing(rows), "devinfo/pages/smart.txt"));
}

TEST_F(DecodedPagesGoldenTest, VendorLogC6) {
  std::array<uint8_t, sizeof(VendorLogC6)> page{};
  ASSERT_EQ(Drive().ReadLogPage(page.data(), 0xC6, page.size(), 0xFFFFFFFF), 0);
  IdTableRows rows;
  C6PageDataPrint(page, rows);
  EXPECT_TRUE(test_support::MatchesGolden(devinfo_test::Listing(rows), "devinfo/pages/vendor-log-c6.txt"));
}

}  // namespace
