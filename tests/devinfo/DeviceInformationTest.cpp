// The device-information dialog and the all-flash-id dialog: the card mode in words, what a show
// reads and fills for drives in and out of ISP mode, the CE choice, "Display All" and the failed
// reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "devinfo/TFM_DeviceInfomation.h"
#include "devinfo/TFM_DisplayAllFlashID.h"
#include "tests/devinfo/IDTablePageFixture.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using devinfo_test::IDTablePageTest;
using devinfo_test::kVendorRead;
using devinfo_test::NvmeFault;
using toolkit::Operator;

// Splits at CR LF pairs. A pair at the end adds no empty last line, an empty line in the middle is
// kept, and an empty text gives no lines: "a\r\n\r\nb" gives a, an empty line and b. For a last
// line without a pair, the huge length from npos is cut by substr to what is left.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// Builds a drive-info block with a fixed geometry, so that the texts of two calls differ only
// through the three mode bytes. Two-byte values have the low byte first: 0x34, 0x05 is 0x0534 =
// 1332 and 0x00, 0x03 is 0x0300 = 768.
std::array<uint8_t, 1024> DriveInfo(uint8_t cardMode, uint8_t parameter, uint8_t option) {
  std::array<uint8_t, 1024> info{};
  info[11] = cardMode;
  info[12] = parameter;
  info[13] = option;
  info[19] = 2;     // planes
  info[20] = 4;     // channels
  info[21] = 2;     // CEs
  info[22] = 4;     // interleave channels
  info[23] = 1;     // dies per CE
  info[50] = 0x34;  // 1332 blocks
  info[51] = 0x05;
  info[66] = 16;    // KB pages
  info[70] = 0x00;  // 768 pages
  info[71] = 0x03;
  return info;
}

// The first block sets the bits that have a line: 0x96 has four bits set and gives four lines,
// 0xFE seven and seven, 0xBB six and six. With all bits clear, interleave and five of the option
// lines turn into their negative form, while the other lines, such as Multi-Die or ONFI Mode, just
// drop out. The spelling of the expected texts must match the function's output to the letter.
TEST(CardModeTextTest, NamesTheGeometryAndEveryBitThatHasALine) {
  const std::string head =
      "Total 4 Channel\r\nTotal 2 CE\r\nTotal 1 Die Per CE\r\n2 Plane\r\nTotal 4 Intlv Ch Num\r\n16K Page Flash\r\n"
      "Page Number: 768\r\nTotal FBlock Number: 1332\r\n=============================\r\n";
  const std::string rule = "_____________________________\r\n";
  EXPECT_EQ(CardModeText(DriveInfo(0x96, 0xFE, 0xBB)),
            head +
                "Card Mode = 0x96\r\nEnable Interleave\r\nEnable Multi-Die\r\nEnable SLC Mode\r\n"
                "Enable Sandisk Dynamic Read\r\n" +
                rule +
                "Flash Param = 0xFE\r\nTLC Flash\r\nSync Mode\r\nToggle Mode\r\nReliable Mode\r\nMulti-Plane Mode\r\n"
                "With Primary Command\r\nLSB Plane Bit\r\n" +
                rule +
                "Flash Option = 0xBB\r\nEnable Multi-Plane Read\r\nEnable Multi-Plane Program\r\nEnable Cache Read\r\n"
                "Enable Cache Program\r\nONFI Mode\r\nEnable Snap Read\r\n");
  EXPECT_EQ(CardModeText(DriveInfo(0, 0, 0)),
            head + "Card Mode = 0x00\r\nDisble Interleave\r\n" + rule + "Flash Param = 0x00\r\n" + rule +
                "Flash Option = 0x00\r\nDisable Multi-Plane Read\r\nDisable Multi-Plane Program\r\n"
                "Disable Cache Read\r\nDisable Cache Program\r\nDisable Snap Read\r\n");
  // Bits without a line of their own (card mode 01h, 08h, 20h, 40h; parameter 01h; option 04h,
  // 40h) change only the value lines.
  std::vector<std::string> lines = TextLines(CardModeText(DriveInfo(0x69, 0x01, 0x44)));
  std::vector<std::string> plain = TextLines(CardModeText(DriveInfo(0, 0, 0)));
  ASSERT_EQ(lines.size(), plain.size());
  // Puts the three changed value lines into the all-zero text at the positions where they were
  // found. The two texts can then be equal only if no other line differs. The size check above
  // keeps these positions inside the second list.
  for (const char* value : {"Card Mode = 0x69", "Flash Param = 0x01", "Flash Option = 0x44"}) {
    auto at = std::find(lines.begin(), lines.end(), value);
    ASSERT_NE(at, lines.end()) << value;
    plain[at - lines.begin()] = value;
  }
  EXPECT_EQ(lines, plain);
}

class DeviceInformationTest : public IDTablePageTest {
 protected:
  // Both forms must exist before a test runs, because the Display All button of one dialog opens
  // the other.
  DeviceInformationTest() {
    toolkit::Application::Instance().CreateForm(FM_DisplayAllFlashID);
    toolkit::Application::Instance().CreateForm(FM_DeviceInfomation);
  }
  // Shows the dialog for the port, answering the messages its show gives; their texts.
  std::vector<std::string> ShowFor(int port, size_t messages = 0) {
    // The port has to be set before the show, since showing the dialog is what reads the drive.
    // The messages come up while the show runs, so it is run inside the helper that answers them.
    FM_DeviceInfomation->SetPort(port);
    std::vector<std::string> told = OkEachMessage(messages, [] { FM_DeviceInfomation->Show(); });
    toolkit::Application::Instance().ProcessMessages();
    return told;
  }
  std::vector<std::string> ShownIds(int channel) {
    std::vector<std::string> bytes;
    for (toolkit::Edit* edit : FM_DeviceInfomation->FlashIdEdits[channel]) bytes.push_back(edit->Text());
    return bytes;
  }
  // A test may end with the dialog still open, also when an ASSERT leaves it early, so the dialog
  // is hidden here only if it is visible.
  void TearDown() override {
    if (FM_DeviceInfomation->Visible()) FM_DeviceInfomation->Hide();
  }
};

// The first drive's CE mask 0x05 has bits 0 and 2 set, so CE0 and CE2 have flash ids and CE1 and
// CE3 have none. Its three bad blocks and one erase bad block give the counts 3 and 4 that the
// dialog shows. The second drive is the one that is not in ISP mode.
const char* const kTwoDrives = R"([Disk0]
Kind=NvmeMiniport
Serial=DEVINFO0000000000001
Model=QV5813 NVMe SSD 512GB
Firmware=QV10R01A
IspVersion=Q1234-ISP
BadBlocks=3,9,27
EraseBadBlocks=40
CeMask=0x05
[Disk1]
Kind=NvmeMiniport
Serial=DEVINFO0000000000002
RunMode=1
)";

const std::vector<std::string> kIdBytes = {"2C", "C4", "08", "32", "A6", "00"};
// What the dialog shows for a CE that has no flash ids.
const std::vector<std::string> kNoIdBytes = {"FF", "FF", "FF", "FF", "FF", "FF"};

TEST_F(DeviceInformationTest, ShowsTheDrivesIdentityCountsAndTheIdsOfACE) {
  UseBench(kTwoDrives);
  MapPorts({0, 1});
  EXPECT_TRUE(ShowFor(0).empty());
  // The model name is shown with its padding: the 21 characters are followed by 19 blanks, which
  // fills the 40-character model field of the NVMe Identify Controller data.
  EXPECT_EQ(FM_DeviceInfomation->EDT_ModelName.Text(), "QV5813 NVMe SSD 512GB" + std::string(19, ' '));
  EXPECT_EQ(FM_DeviceInfomation->EDT_SN.Text(), "DEVINFO0000000000001");
  EXPECT_EQ(FM_DeviceInfomation->EDT_FWVersion.Text(), "QV10R01A");
  EXPECT_EQ(FM_DeviceInfomation->EDT_RealISPVersion.Text(), "Q1234-ISP");
  EXPECT_EQ(FM_DeviceInfomation->Edit_OriginalBadCount.Text(), "3");
  EXPECT_EQ(FM_DeviceInfomation->Edit_PretestBadCount.Text(), "4");
  EXPECT_EQ(FM_DeviceInfomation->ComboBox_CE.ItemIndex(), 0);
  for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(ShownIds(channel), kIdBytes) << channel;

  // The drive's CEs are 0 and 2: choosing CE1 shows the erased entries, CE2 the ids again.
  ASSERT_TRUE(Operator::Choose(FM_DeviceInfomation->ComboBox_CE, 1));
  for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(ShownIds(channel), kNoIdBytes) << channel;
  ASSERT_TRUE(Operator::Choose(FM_DeviceInfomation->ComboBox_CE, 2));
  for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(ShownIds(channel), kIdBytes) << channel;

  ASSERT_TRUE(Operator::Click(FM_DeviceInfomation->Button_GetCardMode));
  // Nine lines of geometry, the last of them the rule of equal signs, come before the card mode,
  // so its value is at index 9.
  const std::vector<std::string> lines = TextLines(FM_DeviceInfomation->Memo_CardMode.Text());
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0], "Total 4 Channel");
  EXPECT_EQ(lines[9], "Card Mode = 0x02");
  EXPECT_FALSE(FM_DeviceInfomation->Memo_CID.Visible());
}

TEST_F(DeviceInformationTest, DisplayAllListsEveryCEOfEachChannel) {
  UseBench(kTwoDrives);
  MapPorts({0});
  ShowFor(0);
  std::vector<std::vector<std::string>> memos;
  toolkit::ModalAnswers answers;
  // The answer is scripted before the click, because the click does not return until the modal
  // dialog is closed. The memos are copied during Inspect, while that dialog is open, and then its
  // close button is pressed.
  answers.Next()
      .Inspect([&](toolkit::ModalTarget&) {
        for (toolkit::Memo* memo : FM_DisplayAllFlashID->Memo_Channel) memos.push_back(TextLines(memo->Text()));
      })
      .Press("Button_Close");
  ASSERT_TRUE(Operator::Click(FM_DeviceInfomation->Button_DisplayAllFlashID));
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].caption, "Display All Flash ID");
  const std::string id = "2C, C4, 08, 32, A6, 00", none = "FF, FF, FF, FF, FF, FF";
  ASSERT_EQ(memos.size(), 4u);
  // The lines follow the CE number: mask 0x05 gives ids for CE0 and CE2 and FF bytes for CE1 and
  // CE3, the same on the four channels.
  for (const auto& lines : memos) EXPECT_EQ(lines, (std::vector<std::string>{id, none, id, none}));
}

// Shows three times in a row on the same form: ISP drive, other drive, ISP drive again. The card
// mode is filled first so that the second show has a text to clear, and the last show proves that
// the disabled buttons come back.
TEST_F(DeviceInformationTest, ADriveNotInIspModeIsShownWithoutCardModeUntilAnIspDriveIsShown) {
  UseBench(kTwoDrives);
  MapPorts({0, 1});
  ASSERT_TRUE(ShowFor(0).empty());
  ASSERT_TRUE(Operator::Click(FM_DeviceInfomation->Button_GetCardMode));
  ASSERT_FALSE(FM_DeviceInfomation->Memo_CardMode.Text().empty());
  FM_DeviceInfomation->Hide();

  EXPECT_EQ(ShowFor(1, 1), std::vector<std::string>{"It's not ISP mode!"});
  EXPECT_EQ(FM_DeviceInfomation->EDT_SN.Text(), "DEVINFO0000000000002") << "the values still appear";
  EXPECT_EQ(FM_DeviceInfomation->EDT_RealISPVersion.Text(), "MPISP");
  EXPECT_EQ(FM_DeviceInfomation->Memo_CardMode.Text(), "") << "every show clears it";
  EXPECT_FALSE(FM_DeviceInfomation->Button_GetCardMode.Enabled());
  // A click on a disabled button is refused and returns false.
  EXPECT_FALSE(Operator::Click(FM_DeviceInfomation->Button_GetCardMode));
  FM_DeviceInfomation->Hide();

  ASSERT_TRUE(ShowFor(0).empty());
  EXPECT_TRUE(FM_DeviceInfomation->Button_GetCardMode.Enabled());
  EXPECT_TRUE(FM_DeviceInfomation->Button_GetCID.Enabled());
}

// The other drive is shown first so that its serial number is on the form. If a failed show of the
// first drive still wrote its own serial number, the check in the loop would see it change.
TEST_F(DeviceInformationTest, AFailedReadIsToldAndLeavesTheLaterFieldsAsTheyWere) {
  UseBench(kTwoDrives);
  MapPorts({0, 1});
  ShowFor(1, 1);  // the MPISP drive's values
  FM_DeviceInfomation->Hide();
  struct Case {
    uint32_t opcode;
    uint32_t after;
    std::string message;
  } cases[] = {
      {kVendorRead, 0, "Read Flash ID vendor command fail!"},
      {0x06, 0, "Identify Controller command fail!"},
      {kVendorRead, 1, "Read Drive Info vendor command fail!"},
  };
  for (const Case& c : cases) {
    // The second argument is the number of matching commands let through before the fault. The
    // flash-id read is the first vendor read of a show and the drive-info read the second, so 0
    // hits the one and 1 the other.
    Bench().Faults().Add(NvmeFault(c.opcode, c.after));
    EXPECT_EQ(ShowFor(0, 1), std::vector<std::string>{c.message});
    EXPECT_EQ(FM_DeviceInfomation->EDT_SN.Text(), "DEVINFO0000000000002") << c.message;
    EXPECT_EQ(ShownIds(2), kIdBytes) << "the ids are those of the drive shown before";
    FM_DeviceInfomation->Hide();
    // A fault left in place would also hit the next case and the clean show after the loop.
    Bench().Faults().Clear();
  }
  // This show runs without a fault, so the failure below comes from the read that the card-mode
  // button itself makes.
  ShowFor(0);
  Bench().Faults().Add(NvmeFault(kVendorRead));
  const auto told = OkEachMessage(1, [] { ASSERT_TRUE(Operator::Click(FM_DeviceInfomation->Button_GetCardMode)); });
  EXPECT_EQ(told, std::vector<std::string>{"Read Drive Info vendor command fail!"});
  EXPECT_EQ(FM_DeviceInfomation->Memo_CardMode.Text(), "");
}

}  // namespace
