// The ID-table page through the toolkit's seam: the port list, the five read buttons in both
// display forms, the raw toggle, the erase count's checks, failed reads and the chosen port.

#include "devinfo/IDTablePage.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devinfo/HexDump.h"
#include "devinfo/IdentifyNamespacePrint.h"
#include "platform/PlxDriverIoControl.h"
#include "sim/FaultInjector.h"
#include "tests/devinfo/IDTablePageFixture.h"
#include "tests/devinfo/IdTableRowsTesting.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using devinfo_test::IDTablePageTest;
using devinfo_test::kVendorRead;
using devinfo_test::NvmeFault;
using devinfo_test::Window;
using toolkit::Operator;

// Operates the ID-table page over simulated drives and checks the rows, dump lines, messages and
// shown-page value that result. Most tests follow one path: UseBench scans the drives, MapPorts
// assigns them to UI ports, ShowIDTableInit fills the port list from that map, and a click then
// reads from the chosen port. The bench's NVMe log tells whether a click reached the drive at all,
// so it is cleared just before the step in question. IDTableShownPage links the read buttons with
// the raw toggle, which repeats the read that it names.
std::vector<std::string> Entries(toolkit::ComboBox& combo) {
  std::vector<std::string> entries;
  for (int i = 0; i < combo.ItemCount(); ++i) entries.push_back(combo.Item(i));
  return entries;
}

struct PortListCase {
  bool twelvePortFixture;
  std::vector<int> objects;  // controller object of UI port 0, 1, ...; -1 none
  std::vector<std::string> entries;
};

class PortListTest : public IDTablePageTest, public testing::WithParamInterface<PortListCase> {};

TEST_P(PortListTest, ListsThePortsWithADriveAndReadsTheFirst) {
  UseBench(devinfo_test::kThreeDriveBench);
  // Has to be set before ShowIDTableInit builds the port names. With this switch the ports are
  // labelled from 1, so UI port 0 reads "Port 1" instead of "Port 0". The fixture's destructor
  // resets the entry.
  if (GetParam().twelvePortFixture) BridgeSwitchInfos[0].pciId = platform::kPex8618PciId;
  for (PortMapEntry& entry : PortMap) entry = {};
  for (size_t port = 0; port < GetParam().objects.size(); ++port) {
    if (GetParam().objects[port] >= 0) PortMap[port].Controller = &ControllerObjects[GetParam().objects[port]];
  }
  // Unchecked beforehand so that the check further down shows ShowIDTableInit setting it, not a
  // value it already had.
  Page().RadioButton_BinFile.SetChecked(false);
  Page().ShowIDTableInit();
  EXPECT_EQ(Entries(Page().ComboBox_DiskIndex), GetParam().entries);
  EXPECT_EQ(Page().ComboBox_DiskIndex.ItemIndex(), GetParam().entries.empty() ? -1 : 0);
  EXPECT_TRUE(Page().CheckBox_IdentifyController.Checked());
  EXPECT_TRUE(Page().RadioButton_BinFile.Checked());
  if (GetParam().entries.empty()) return;
  // The first entry resolves to its UI port, whichever number it carries.
  ASSERT_TRUE(Operator::Click(Page().SpeedButton_IdentifyController));
  // Enough for these cases, whose first drive is on port 0 or port 1. With objects {-1, 1} the
  // only entry is "Port 2" and it has to read UI port 1.
  const int firstPort = GetParam().objects[0] >= 0 ? 0 : 1;
  char serial[32] = {};
  // The 20 bytes are compared at full length, padding included, with the third row of the decoded
  // Identify Controller data.
  PortMap[firstPort].Controller->GetSerialNumber(serial, 20);
  EXPECT_EQ(Page().ListView_IDTable.SubItem(2, 0), std::string(serial, 20));
}

INSTANTIATE_TEST_SUITE_P(Ports, PortListTest,
                         testing::Values(PortListCase{false, {0, -1, 2}, {"Port 0", "Port 2"}},
                                         PortListCase{true, {0, -1, 2}, {"Port 1", "Port 3"}},
                                         PortListCase{true, {-1, 1}, {"Port 2"}}, PortListCase{false, {}, {}}));

TEST_F(IDTablePageTest, WithoutADriveTheButtonsReadNothingAndSayNothing) {
  UseBench(devinfo_test::kThreeDriveBench);
  MapPorts({});
  Page().ShowIDTableInit();
  // Drops what the scan logged, so that an empty log after the loop speaks for the five clicks
  // alone.
  Bench().Log().Clear();
  for (toolkit::SpeedButton* button :
       {&Page().SpeedButton_IdentifyController, &Page().SpeedButton_IdentifyNamespace, &Page().SpeedButton_GetSmart,
        &Page().SpeedButton_GetEraseCnt, &Page().SpeedButton_GetC6Page}) {
    ASSERT_TRUE(Operator::Click(*button)) << button->Name();
  }
  EXPECT_TRUE(Bench().Log().Entries(sim::Layer::Nvme).empty());
  EXPECT_EQ(Page().IDTableShownPage, kShownNothing);
}

// The expected result of one read button in both forms. A dump line holds 16 bytes, so dumpLines
// is the page's size divided by 16: 4096 bytes give 256 lines and a 512-byte page gives 32.
struct ReadCase {
  const char* button;
  int32_t shownPage;
  int rows;
  int dumpLines;
  std::string firstCaption;
};

class ReadButtonTest : public IDTablePageTest, public testing::WithParamInterface<ReadCase> {
 protected:
  // Puts the third drive on port 0, the one with 5000 blocks, so that the erase-count case runs
  // into the limit of its table.
  ReadButtonTest() {
    UseBench(devinfo_test::kThreeDriveBench);
    MapPorts({2});
    Page().ShowIDTableInit();
  }
  toolkit::SpeedButton& Button() { return Window->Find<toolkit::SpeedButton>(GetParam().button); }
};

TEST_P(ReadButtonTest, ShowsTheDecodedRowsOrTheWholeDump) {
  ASSERT_TRUE(Operator::Click(Button()));
  EXPECT_EQ(Page().IDTableShownPage, GetParam().shownPage);
  ASSERT_EQ(Page().ListView_IDTable.ItemCount(), GetParam().rows);
  EXPECT_EQ(Page().ListView_IDTable.ItemCaption(0), GetParam().firstCaption);
  EXPECT_TRUE(Page().ListView_IDTable.Visible());
  EXPECT_FALSE(Page().MM_Rawdata.Visible());

  // The toggle reads the same page again and shows it as a dump.
  ASSERT_TRUE(Operator::Click(Page().CB_Rawdata));
  // The two views exclude each other: showing the dump empties the list as well as hiding it, so
  // going back needs a new read.
  EXPECT_EQ(Page().ListView_IDTable.ItemCount(), 0);
  EXPECT_EQ(Page().MM_Rawdata.LineCount(), GetParam().dumpLines);
  EXPECT_TRUE(Page().MM_Rawdata.Visible());
  EXPECT_FALSE(Page().ListView_IDTable.Visible());
  EXPECT_EQ(Page().MM_Rawdata.ScrollBarStyle(), toolkit::ScrollBars::Both);
  EXPECT_EQ(Page().IDTableShownPage, GetParam().shownPage);

  // Back again: decoded rows, read from the drive once more.
  Bench().Log().Clear();
  ASSERT_TRUE(Operator::Click(Page().CB_Rawdata));
  EXPECT_EQ(Page().ListView_IDTable.ItemCount(), GetParam().rows);
  EXPECT_FALSE(Bench().Log().Entries(sim::Layer::Nvme).empty());
  EXPECT_TRUE(Page().ListView_IDTable.Visible());
  EXPECT_FALSE(Page().MM_Rawdata.Visible());
}

// Row counts written as sums keep the parts of a page apart: 53 + 17 + 32 * 15 is 550 rows for
// Identify Controller, 39 + 48 + 3 is 90 for Identify Namespace. The case name drops the 12
// characters of "SpeedButton_", leaving for example "GetSmart".
INSTANTIATE_TEST_SUITE_P(
    Buttons, ReadButtonTest,
    testing::Values(ReadCase{"SpeedButton_IdentifyController", kShownIdentifyController, 53 + 17 + 32 * 15, 256,
                             "Byte 1-0 PCI Vendor ID(VID)"},
                    ReadCase{"SpeedButton_IdentifyNamespace", kShownIdentifyNamespace, 39 + 48 + 3, 256,
                             "Byte 7-0 Namespace Size(NSZE)"},
                    ReadCase{"SpeedButton_GetSmart", kShownSmart, 25, 32, "Byte 0 Critical Warning"},
                    ReadCase{"SpeedButton_GetC6Page", kShownVendorLogC6, 10, 64, "Reallocated Sector Count"},
                    // 5000 blocks, bounded by the 4096 entries of the 8192-byte table.
                    ReadCase{"SpeedButton_GetEraseCnt", kShownEraseCount, 4096, 512, "Block 0"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.button).substr(12); });

TEST_F(IDTablePageTest, TheEraseCountShowsEachBlockOfTheDriveAndItsBadOnes) {
  UseBench(devinfo_test::kThreeDriveBench);
  MapPorts({0, 2});
  Page().ShowIDTableInit();
  ASSERT_TRUE(Operator::Click(Page().SpeedButton_GetEraseCnt));
  EXPECT_EQ(Page().ListView_IDTable.ItemCount(), 2048) << "the drive's own block count";
  // Moves the choice to the second entry, which is port 1 with the third drive. Nothing is filled
  // again in between, so the button has to look up the port when it is clicked.
  Page().ComboBox_DiskIndex.SetItemIndex(1);
  ASSERT_TRUE(Operator::Click(Page().SpeedButton_GetEraseCnt));
  const IdTableRows rows = ListRows();
  EXPECT_EQ(rows[0], (IdTableRow{"Block 0", "0"}));
  EXPECT_EQ(rows[1], (IdTableRow{"Block 1", "Marked Bad or no exist"}));
  // The last row the table can hold. The drive's other bad block, 4999, lies past it and has no
  // row.
  EXPECT_EQ(rows[4095], (IdTableRow{"Block 4095", "0"}));
}

TEST_F(IDTablePageTest, CheckingTheRawToggleBeforeAnyReadReadsNothing) {
  UseBench(devinfo_test::kThreeDriveBench);
  MapPorts({0});
  Page().ShowIDTableInit();
  Bench().Log().Clear();
  ASSERT_TRUE(Operator::Click(Page().CB_Rawdata));
  EXPECT_TRUE(Bench().Log().Entries(sim::Layer::Nvme).empty());
  EXPECT_EQ(Page().IDTableShownPage, kShownNothing);
}

// A failure after rows of another read: its message, and the page holds nothing of that read.
struct FailureCase {
  // The button is looked up by name only after the SMART read that each case starts with, so that
  // read has to work for the case's drive too.
  const char* button;
  std::vector<int> objects;
  std::optional<sim::FaultRule> fault;  // none: the drive itself refuses
  std::string title;
  std::string text;
};

class FailedReadTest : public IDTablePageTest, public testing::WithParamInterface<FailureCase> {};


TEST_P(FailedReadTest, SaysSoAndClearsThePage) {
  UseBench(devinfo_test::kThreeDriveBench);
  MapPorts(GetParam().objects);
  Page().ShowIDTableInit();
  // Puts 25 rows on the page for the failure to clear. It has to come before the fault is added,
  // because some cases fail opcode 0x02, which this read uses itself.
  ASSERT_TRUE(Operator::Click(Page().SpeedButton_GetSmart));
  ASSERT_EQ(Page().ListView_IDTable.ItemCount(), 25);
  if (GetParam().fault) Bench().Faults().Add(*GetParam().fault);

  toolkit::ModalAnswers answers;
  answers.Next().Press("BTN_OK");
  ASSERT_TRUE(Operator::Click(Window->Find<toolkit::SpeedButton>(GetParam().button)));
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].caption, GetParam().title);
  EXPECT_EQ(answers.Shown()[0].text, GetParam().text);
  EXPECT_EQ(Page().ListView_IDTable.ItemCount(), 0);
  EXPECT_EQ(Page().MM_Rawdata.LineCount(), 0);
  EXPECT_EQ(Page().IDTableShownPage, kShownNothing);

  Bench().Log().Clear();
  // The failed read also took away the SMART page shown before it, so the toggle must not fall
  // back to that one.
  ASSERT_TRUE(Operator::Click(Page().CB_Rawdata));
  EXPECT_TRUE(Bench().Log().Entries(sim::Layer::Nvme).empty()) << "the toggle has no page to read again";
}

// Both identify buttons share opcode 0x06 and both log buttons 0x02, so the message tells which
// handler ran. The erase count makes three vendor reads in turn, flash ID, drive information and
// counts; letting 0, 1 or 2 of them pass selects the one that fails. Object 1 has RunMode=1 and
// needs no fault to be turned down.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedReadTest,
    testing::Values(
        FailureCase{"SpeedButton_IdentifyController", {0}, NvmeFault(0x06), "Command Error",
                    "Read Identify Controller command fail!"},
        FailureCase{"SpeedButton_IdentifyNamespace", {0}, NvmeFault(0x06), "Command Error",
                    "Read Identify Namespace command fail!"},
        FailureCase{"SpeedButton_GetSmart", {0}, NvmeFault(0x02), "Command Error", "Read Smart command fail!"},
        FailureCase{"SpeedButton_GetC6Page", {0}, NvmeFault(0x02), "Command Error", "Read C6 Page command fail!"},
        FailureCase{"SpeedButton_GetEraseCnt", {0}, NvmeFault(kVendorRead), "Command Error",
                    "Read Flash ID command fail!"},
        FailureCase{"SpeedButton_GetEraseCnt", {1}, std::nullopt, "FW Mode Error",
                    "It's not ISP mode!"},
        FailureCase{"SpeedButton_GetEraseCnt", {0}, NvmeFault(kVendorRead, 1), "Command Error",
                    "Read Drive Info command fail!"},
        FailureCase{"SpeedButton_GetEraseCnt", {0}, NvmeFault(kVendorRead, 2), "Command Error",
                    "Read Global Erase Count command fail!"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(IDTablePageTest, APortTextThatNamesNoEntryOrADriveThatIsGoneReadsNothing) {
  UseBench(devinfo_test::kThreeDriveBench);
  MapPorts({0, 2});
  Page().ShowIDTableInit();
  // The change is kept as a function so that it takes effect only in its own round of the loop.
  struct Choice {
    std::function<void()> choose;
    std::string message;
  };
  // The order matters: the last choice detaches a controller for the rest of the test. Its entry
  // stays in the list, so a port is found but no drive, which gives another message than a text or
  // index that matches no entry.
  const std::vector<Choice> choices = {
      {[&] { Page().ComboBox_DiskIndex.SetText("Port 7"); }, "No port of the list is chosen"},
      {[&] { Page().ComboBox_DiskIndex.SetItemIndex(-1); }, "No port of the list is chosen"},
      {[&] {
         Page().ComboBox_DiskIndex.SetItemIndex(1);
         ControllerObjects[2].Detach();
       },
       "Disk is null, maybe disconnect, please rescan again"},
  };
  for (const Choice& choice : choices) {
    choice.choose();
    Bench().Log().Clear();
    const auto told = OkEachMessage(1, [&] { ASSERT_TRUE(Operator::Click(Page().SpeedButton_GetSmart)); });
    EXPECT_EQ(told, std::vector<std::string>{choice.message});
    EXPECT_TRUE(Bench().Log().Entries(sim::Layer::Nvme).empty()) << choice.message;
  }
}

TEST_F(IDTablePageTest, TheEnDashOfASentenceReadsBackFromTheListAsItsTwoBytes) {
  std::array<uint8_t, sizeof(IdentifyNamespace)> data{};
  data[31] = 0x40;  // RESCAP: Exclusive Access, All Registrants
  IdTableRows rows;
  IdentifyNameSpacePrint(data, rows);
  const std::string sentence = devinfo_test::SentencesAfter(rows, "Byte 31 Reservation Capabilities(RESCAP)").at(0);
  // The literal is split before "All" because a hex escape takes in every hex digit that follows
  // it: unsplit, the A would become part of the escape.
  ASSERT_NE(sentence.find("Access \xA1\x56" "All"), std::string::npos);
  // The row goes straight into the list, without a drive, so only the list's own storing and
  // returning of the text is tested.
  const int row = Page().ListView_IDTable.AddItem("", {sentence});
  EXPECT_EQ(Page().ListView_IDTable.SubItem(row, 0), sentence);
}

TEST_F(IDTablePageTest, TheDumpReplacesTheMemoLineByLine) {
  std::vector<uint8_t> data(4096, 0x41);
  for (size_t length : {17u, 0u, 1u, 16u, 4096u}) {
    Buf2Memo(data.data(), length, Page().MM_Rawdata);
    EXPECT_EQ(Page().MM_Rawdata.LineCount(), static_cast<int>((length + 15) / 16)) << length;
  }
  EXPECT_EQ(Page().MM_Rawdata.Line(255), "0FF0 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41   AAAAAAAAAAAAAAAA");
}

TEST_F(IDTablePageTest, TheDeviceInformationEntriesReachOnlyPortsWithADrive) {
  UseBench(devinfo_test::kThreeDriveBench);
  MapPorts({-1, 0});
  std::vector<int> dialogs, utilities;
  Page().ShowDeviceInformationDialog = [&](int port) { dialogs.push_back(port); };
  Page().OpenLathkit = [&](int port) { utilities.push_back(port); };
  // Of these three ports only port 1 has a drive, so a single call gets through to the dialog.
  for (int port : {0, 1, 11}) Page().JumpDeviceInformationDialog(port);
  EXPECT_EQ(dialogs, std::vector<int>{1});
  ASSERT_TRUE(Operator::Click(Window->Find<toolkit::SpeedButton>("TSB_DeviceInformation2")));
  ASSERT_TRUE(Operator::Click(Window->Find<toolkit::SpeedButton>("TSB_DeviceInformation12")));
  // The buttons count from 1 and hand over the port counted from 0. Port 11 arrives although no
  // drive is mapped to it, unlike with the dialog above.
  EXPECT_EQ(utilities, (std::vector<int>{1, 11})) << "each button gives its port";
}

}  // namespace
