// The flash-map panel: the memos for drives of several run modes and channel and CE maps, the
// port it shows, what a failed read leaves, and closing it again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devinfo/FlashMapPanel.h"
#include "tests/devinfo/IDTablePageFixture.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using devinfo_test::IDTablePageTest;
using devinfo_test::kVendorRead;
using devinfo_test::NvmeFault;
using devinfo_test::Window;
using toolkit::Operator;

// Checks the flash-map panel from the operator's side: a bench text becomes simulated drives,
// MapPorts ties them to UI ports, and ShowFlashMapOf presses a port's device button and then the
// flash-map button. What the panel holds afterwards is read back through MemoLines, one string per
// CE. UseBench has to run before MapPorts, and both before a press that should find a drive. The
// parameterized suite covers the contents of the memos, the plain tests the state of the window
// around the panel.
const std::string kId = " 2C C4 08 32 A6 00";
const std::string kNone = " -- -- -- -- -- --";
const std::string kErased = " FF FF FF FF FF FF";

class FlashMapTest : public IDTablePageTest {
 protected:
  // Presses the port's device button and the flash-map button.
  void ShowFlashMapOf(int port) {
    // Ports count from 0 but the device buttons from 1, so port 0 is SBT_Device1. The button stays
    // down afterwards; a test that moves on to another port has to release it.
    Window->Find<toolkit::SpeedButton>("SBT_Device%d", port + 1).SetDown(true);
    ASSERT_TRUE(Operator::Click(FlashMap().SpeedButton_FlashMap));
  }
  std::vector<std::string> MemoLines(int channel) {
    std::vector<std::string> lines;
    toolkit::Memo& memo = *FlashMap().MO_FlashMapCH[channel];
    for (int i = 0; i < memo.LineCount(); ++i) lines.push_back(memo.Line(i));
    return lines;
  }
};

// Each drive text is appended to a disk section, so every key in it ends with its own line break.
// The test indexes channels without a check, so a case needs a list for each channel and an entry
// for each CE.
struct MapCase {
  std::string drive;  // bench keys of the drive
  // For each channel, the id part of each CE's line.
  std::vector<std::vector<std::string>> channels;
};

class FlashMapCaseTest : public FlashMapTest, public testing::WithParamInterface<MapCase> {};

TEST_P(FlashMapCaseTest, ShowsEachChannelsCEs) {
  UseBench("[Disk0]\nKind=NvmeMiniport\n" + GetParam().drive);
  MapPorts({0});
  ShowFlashMapOf(0);
  EXPECT_TRUE(FlashMap().PL_FlashMap.Visible());
  for (int channel = 0; channel < kFlashChannels; ++channel) {
    std::vector<std::string> expected;
    for (int ce = 0; ce < kFlashChipEnables; ++ce) {
      // The id strings start with a blank of their own, so a line has two after the CE number:
      // "CE0" + " " + " 2C C4 08 32 A6 00".
      expected.push_back("CE" + std::to_string(ce) + " " + GetParam().channels[channel][ce]);
    }
    EXPECT_EQ(MemoLines(channel), expected) << "channel " << channel;
    EXPECT_EQ(FlashMap().MO_FlashMapCH[channel]->ScrollBarStyle(), toolkit::ScrollBars::None);
  }
}

// Bit n of a mask stands for channel or CE n: CeMask 0x05 is binary 101, so CE 0 and CE 2 show an
// id and the other two show dashes.
INSTANTIATE_TEST_SUITE_P(
    Maps, FlashMapCaseTest,
    testing::Values(
        // Four channels, CE 0 only (the drive's default maps).
        MapCase{"",
                {{kId, kNone, kNone, kNone},
                 {kId, kNone, kNone, kNone},
                 {kId, kNone, kNone, kNone},
                 {kId, kNone, kNone, kNone}}},
        MapCase{"ChannelMask=0x03\nCeMask=0x01\n",
                {{kId, kNone, kNone, kNone},
                 {kId, kNone, kNone, kNone},
                 {kNone, kNone, kNone, kNone},
                 {kNone, kNone, kNone, kNone}}},
        MapCase{
            "ChannelMask=0x0F\nCeMask=0x05\n",
            {{kId, kNone, kId, kNone}, {kId, kNone, kId, kNone}, {kId, kNone, kId, kNone}, {kId, kNone, kId, kNone}}},
        // In its ROM the drive's maps do not count: every channel and CE shows its entry.
        MapCase{"RunMode=0\nChannelMask=0x03\nCeMask=0x01\n",
                {{kId, kErased, kErased, kErased},
                 {kId, kErased, kErased, kErased},
                 {kErased, kErased, kErased, kErased},
                 {kErased, kErased, kErased, kErased}}},
        MapCase{"RunMode=1\nChannelMask=0x01\nCeMask=0x03\n",
                {{kId, kId, kNone, kNone},
                 {kNone, kNone, kNone, kNone},
                 {kNone, kNone, kNone, kNone},
                 {kNone, kNone, kNone, kNone}}}),
    [](const testing::TestParamInfo<MapCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(FlashMapTest, WhileShownTheWindowIsDisabledAndTheListCleared) {
  UseBench(devinfo_test::kThreeDriveBench);
  MapPorts({0, 2});
  Page().ShowIDTableInit();
  // Fills the list with SMART rows first; without them the later count of 0 would prove nothing.
  ASSERT_TRUE(Operator::Click(Page().SpeedButton_GetSmart));
  ASSERT_GT(Page().ListView_IDTable.ItemCount(), 0);
  Bench().Log().Clear();
  ShowFlashMapOf(1);
  EXPECT_EQ(Page().ListView_IDTable.ItemCount(), 0);
  EXPECT_EQ(FlashMap().PL_FlashMap.Left(), 216);
  EXPECT_EQ(FlashMap().PL_FlashMap.Top(), 230);
  for (const char* name : {"PC_Main", "PL_Device", "PL_Header"}) {
    EXPECT_FALSE(Window->Find<toolkit::Control>(name).Enabled()) << name;
  }
  EXPECT_FALSE(Operator::Click(Page().SpeedButton_GetSmart)) << "the page takes no input";

  ASSERT_TRUE(Operator::Click(FlashMap().BTN_FlashMapClose));
  EXPECT_FALSE(FlashMap().PL_FlashMap.Visible());
  for (const char* name : {"PC_Main", "PL_Device", "PL_Header"}) {
    EXPECT_TRUE(Window->Find<toolkit::Control>(name).Enabled()) << name;
  }
}

TEST_F(FlashMapTest, WithoutAPressedPortWithADetectedDriveNothingIsShown) {
  UseBench(devinfo_test::kThreeDriveBench);
  MapPorts({0, 1});
  const auto none = OkEachMessage(1, [&] { ASSERT_TRUE(Operator::Click(FlashMap().SpeedButton_FlashMap)); });
  EXPECT_EQ(none, std::vector<std::string>{"No device selected !!"});
  Window->Find<toolkit::SpeedButton>("SBT_Device2").SetDown(true);
  // Port 1 still points at controller object 1 after the detach, so this is the case of a mapped
  // port whose drive is gone, not of an empty port.
  ControllerObjects[1].Detach();
  const auto gone = OkEachMessage(1, [&] { ASSERT_TRUE(Operator::Click(FlashMap().SpeedButton_FlashMap)); });
  EXPECT_EQ(gone, std::vector<std::string>{"No device selected !!"});
  EXPECT_FALSE(FlashMap().PL_FlashMap.Visible());
  EXPECT_TRUE(Window->Find<toolkit::Control>("PC_Main").Enabled());
}

TEST_F(FlashMapTest, AFailedReadShowsThePanelWithTheLinesOfBefore) {
  UseBench("[Disk0]\nKind=NvmeMiniport\n[Disk1]\nKind=NvmeMiniport\nChannelMask=0x01\n");
  MapPorts({0, 1});
  ShowFlashMapOf(0);
  ASSERT_TRUE(Operator::Click(FlashMap().BTN_FlashMapClose));
  // The first drive has an id on channel 1, while the second drive's ChannelMask of 0x01 leaves
  // that channel out. A memo filled from the second drive would therefore differ from these lines.
  const std::vector<std::string> before = MemoLines(1);
  Window->Find<toolkit::SpeedButton>("SBT_Device1").SetDown(false);
  for (uint32_t failing : {0u, 1u}) {  // the flash-ID block, then the drive information
    // With 0 the first vendor read fails; with 1 that one is answered and the second fails.
    Bench().Faults().Add(NvmeFault(kVendorRead, failing));
    ShowFlashMapOf(1);
    EXPECT_TRUE(FlashMap().PL_FlashMap.Visible());
    EXPECT_EQ(MemoLines(1), before) << "no message, the memos as they were";
    EXPECT_FALSE(Window->Find<toolkit::Control>("PC_Main").Enabled());
    ASSERT_TRUE(Operator::Click(FlashMap().BTN_FlashMapClose));
    // A rule left in place would still fail the first vendor read in the next round, which would
    // then never get as far as the second.
    Bench().Faults().Clear();
  }
}

}  // namespace
