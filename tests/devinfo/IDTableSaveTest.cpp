// Saving the ID-table page: the page boxes, the file kinds, the preset names, what a binary and a
// text save write, and what a cancelled dialog, a failed read and a failed write leave.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "devinfo/IDTableSave.h"
#include "devinfo/IdentifyNamespacePrint.h"
#include "tests/devinfo/IDTablePageFixture.h"
#include "toolkit/Indicators.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using devinfo_test::IDTablePageTest;
using devinfo_test::kVendorRead;
using devinfo_test::NvmeFault;
using devinfo_test::Window;
using toolkit::Operator;

// Runs the save controls of the ID-table page from the click to the bytes on disk. Choose sets the
// page box and file kind, and SaveAccepting clicks the save button while scripted answers take the
// file dialog and then the message box. The two kinds take different paths: a binary save reads
// the drive and leaves the page untouched, while a text save reads through the page and writes the
// rows of its list. SetUp prepares two drives, and a test that maps other ports has to fill the
// port list again before it saves.
constexpr const char* kSerial = "IDTABLE0000000000001";

// Splits at CR LF and marks an unfinished last line, so that a missing line end fails the
// comparison: "a\r\nb" gives "a" and "b(no CR LF)". An empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "(no CR LF)");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class IDTableSaveTest : public IDTablePageTest {
 protected:
  // Port 0 has the drive whose serial is kSerial and is the entry chosen after the fill. The
  // dialog starts in the test's own folder, so a name without a path ends up where InFolder and
  // ReadFile look for it.
  void SetUp() override {
    UseBench(devinfo_test::kThreeDriveBench);
    MapPorts({0, 1});
    Page().ShowIDTableInit();
    Save().SaveDialog_IDTable.SetInitialDir(Folder());
  }

  // Ticks the page box (none: leaves all five unticked) and the file kind.
  void Choose(const char* pageBox, bool text) {
    for (toolkit::CheckBox* box :
         {&Save().CheckBox_IdentifyController, &Save().CheckBox_IdentifyNamespace, &Save().CheckBox_GetSamrt,
          &Save().CheckBox_GetEraseCnt, &Save().CheckBox_GetC6Page}) {
      // A click turns a box over, so only a ticked one is clicked; clicking an empty box would
      // tick it.
      if (box->Checked()) {
        ASSERT_TRUE(Operator::Click(*box));
      }
    }
    if (pageBox != nullptr) {
      ASSERT_TRUE(Operator::Click(Window->Find<toolkit::CheckBox>(pageBox)));
    }
    ASSERT_TRUE(Operator::Click(text ? Save().RadioButton_TextFile : Save().RadioButton_BinFile));
  }

  // Presses "Save File" and accepts the preset name (or the typed one); the dialog's name and
  // the one message shown.
  struct Outcome {
    std::string presetName;
    std::vector<std::string> messages;
    bool messagePicture = false;  // the first message box showed a picture
  };
  // The answers are queued before the click and used in the order the windows appear, the file
  // dialog first and the message box second. It therefore suits only saves that end in a message;
  // a cancelled dialog needs its own script.
  Outcome SaveAccepting(const std::string& typed = "") {
    Outcome outcome;
    toolkit::ModalAnswers answers;
    // The name is noted before anything is typed, so it is the preset one even when a typed name
    // replaces it.
    auto& dialog = answers.Next().Inspect([&](toolkit::ModalTarget& d) { outcome.presetName = d.Text(); });
    if (!typed.empty()) dialog.Type("SaveDialog_IDTable", typed);
    dialog.Press("SaveDialog_IDTable");
    answers.Next()
        .Inspect([&](toolkit::ModalTarget& box) {
          outcome.messagePicture = box.AsForm()->Find<toolkit::Picture>("IMG_Icon").Visible();
        })
        .Press("BTN_OK");
    EXPECT_TRUE(Operator::Click(Save().Button_SaveFile));
    // Starts at 1 because entry 0 is the file dialog itself.
    for (size_t i = 1; i < answers.Shown().size(); ++i) {
      outcome.messages.push_back(answers.Shown()[i].caption + ": " + answers.Shown()[i].text);
    }
    return outcome;
  }
};

TEST_F(IDTableSaveTest, ATickedPageBoxUnticksTheOthersAndUntickingLeavesNoneTicked) {
  EXPECT_TRUE(Save().CheckBox_IdentifyController.Checked()) << "the port list's fill ticks it";
  // Two boxes are ticked one after the other, so the first of them has to be cleared by the second
  // click and not only the one that was ticked at the start.
  ASSERT_TRUE(Operator::Click(Save().CheckBox_GetEraseCnt));
  ASSERT_TRUE(Operator::Click(Save().CheckBox_GetSamrt));
  for (toolkit::CheckBox* box : {&Save().CheckBox_IdentifyController, &Save().CheckBox_IdentifyNamespace,
                                 &Save().CheckBox_GetEraseCnt, &Save().CheckBox_GetC6Page}) {
    EXPECT_FALSE(box->Checked()) << box->Name();
  }
  EXPECT_TRUE(Save().CheckBox_GetSamrt.Checked());
  ASSERT_TRUE(Operator::Click(Save().CheckBox_GetSamrt));
  EXPECT_FALSE(Save().CheckBox_GetSamrt.Checked());

  ASSERT_TRUE(Operator::Click(Save().RadioButton_TextFile));
  EXPECT_FALSE(Save().RadioButton_BinFile.Checked());
  // Filling the port list again also puts the save controls back: the binary kind and the Identify
  // Controller box.
  Page().ShowIDTableInit();
  EXPECT_TRUE(Save().RadioButton_BinFile.Checked());
  EXPECT_FALSE(Save().RadioButton_TextFile.Checked());
  EXPECT_TRUE(Save().CheckBox_IdentifyController.Checked());
  EXPECT_FALSE(Save().CheckBox_GetSamrt.Checked());
}

// Only the size field of the case's own kind is used; the other is 0. For a text save 0 means that
// the line count is compared with the list alone.
struct SaveCase {
  const char* pageBox;  // null: no box ticked
  bool text;
  std::string presetName;
  size_t binaryBytes;  // of a binary save
  size_t textLines;    // of a text save; 0: not counted
};

class SavedFileTest : public IDTableSaveTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SavedFileTest, WritesThePageUnderItsPresetName) {
  const SaveCase& c = GetParam();
  Choose(c.pageBox, c.text);
  const Outcome outcome = SaveAccepting();
  const std::string name = std::string(kSerial) + c.presetName + (c.text ? ".txt" : ".bin");
  // The preset name carries no extension, yet the file found on disk has one that follows the
  // chosen kind.
  EXPECT_EQ(outcome.presetName, std::string(kSerial) + c.presetName);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{"Success: Save File Success"});
  EXPECT_FALSE(outcome.messagePicture);
  ASSERT_TRUE(std::filesystem::exists(InFolder(name))) << name;
  const std::string file = ReadFile(name);
  if (!c.text) {
    EXPECT_EQ(file.size(), c.binaryBytes);
    EXPECT_EQ(Page().IDTableShownPage, kShownNothing) << "a binary save leaves the page alone";
    EXPECT_EQ(Page().ListView_IDTable.ItemCount(), 0);
    return;
  }
  // A line a row: the caption in 79 columns, the description from column 80, CR LF.
  const std::vector<std::string> lines = Lines(file);
  // The text save has filled the page's list, so the file can be checked against it row by row.
  ASSERT_EQ(static_cast<int>(lines.size()), Page().ListView_IDTable.ItemCount());
  if (c.textLines != 0) {
    EXPECT_EQ(lines.size(), c.textLines);
  }
  for (size_t row = 0; row < lines.size(); ++row) {
    const std::string caption = Page().ListView_IDTable.ItemCaption(static_cast<int>(row));
    // Stops the test at a short line, since the substr from the description's column would throw
    // past the end.
    ASSERT_GE(lines[row].size(), kSavedCaptionColumns) << lines[row];
    // Holds for captions of up to 79 characters; with a longer one the unsigned subtraction would
    // wrap around. Cut captions have a test of their own below.
    EXPECT_EQ(lines[row].substr(0, kSavedCaptionColumns), caption + std::string(79 - caption.size(), ' '));
    EXPECT_EQ(lines[row].substr(kSavedCaptionColumns), Page().ListView_IDTable.SubItem(static_cast<int>(row), 0));
  }
}

// Without a ticked box the save takes the C6 page, as the two null cases show. The erase count
// differs by kind: the binary file holds the whole 8192-byte table, the text file one line for
// each of the drive's 2048 blocks.
INSTANTIATE_TEST_SUITE_P(Pages, SavedFileTest,
                         testing::Values(SaveCase{"CheckBox_IdentifyController", false, "_IdentifyControl", 4096, 0},
                                         SaveCase{"CheckBox_IdentifyNamespace", false, "_IdentifyNameSpace", 4096, 0},
                                         SaveCase{"CheckBox_GetSamrt", false, "_Smart", 512, 0},
                                         SaveCase{"CheckBox_GetEraseCnt", false, "_EraseCount", 8192, 0},
                                         SaveCase{"CheckBox_GetC6Page", false, "_C6Page", 1024, 0},
                                         SaveCase{nullptr, false, "_C6Page", 1024, 0},
                                         SaveCase{"CheckBox_IdentifyController", true, "_IdentifyControl", 0, 0},
                                         SaveCase{"CheckBox_IdentifyNamespace", true, "_IdentifyNameSpace", 0, 0},
                                         SaveCase{"CheckBox_GetSamrt", true, "_Smart", 0, 25},
                                         SaveCase{"CheckBox_GetEraseCnt", true, "_EraseCount", 0, 2048},
                                         SaveCase{nullptr, true, "_C6Page", 0, 0}),
                         [](const testing::TestParamInfo<SaveCase>& info) {
                           // Numbered, because a page box can be null and the same one appears for
                           // both kinds.
                           return "case" + std::to_string(info.index);
                         });

TEST_F(IDTableSaveTest, ATextSaveKeepsTheEnDashBytesAndCutsALongCaption) {
  // The reservation sentences of a namespace that offers all four kinds with an en dash.
  std::array<uint8_t, sizeof(IdentifyNamespace)> data{};
  // 78h is binary 0111 1000: bits 3 to 6, one for each of the four reservation types whose
  // sentence has an en dash. That is where the count of 4 below comes from.
  data[31] = 0x78;
  IdTableRows rows;
  IdentifyNameSpacePrint(data, rows);
  for (const IdTableRow& row : rows) Page().ListView_IDTable.AddItem(row.caption, {row.description});
  // With 90 characters it is 11 longer than the caption column, and it comes last so that
  // lines.back() finds it.
  Page().ListView_IDTable.AddItem(std::string(90, 'C'), {"value"});
  ASSERT_TRUE(Save().SaveListViewString(InFolder("namespace.txt")));

  const std::vector<std::string> lines = Lines(ReadFile("namespace.txt"));
  ASSERT_EQ(lines.size(), rows.size() + 1);
  const std::string blanks(79, ' ');
  size_t dashed = 0;
  for (const std::string& line : lines) {
    if (line.find("\xA1\x56") != std::string::npos) ++dashed;
  }
  EXPECT_EQ(dashed, 4u);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      blanks + "Supports the Write Exclusive \xA1\x56"
                               "Registrants Only reservation type"),
            lines.end())
      << "a sentence row: 79 blanks, then the sentence with the en dash as A1h 56h";
  EXPECT_EQ(lines.back(), std::string(79, 'C') + "value") << "a longer caption is cut to 79 columns";
}

TEST_F(IDTableSaveTest, TheBinaryEraseCountHoldsTheWholeTableTheDisplayReads) {
  Choose("CheckBox_GetEraseCnt", false);
  SaveAccepting("counts.bin");
  const std::string file = ReadFile("counts.bin");
  ASSERT_EQ(file.size(), kEraseCountTableBytes);
  // The drive has 2048 blocks: their counts, then FFFFh for the entries past them.
  EXPECT_EQ(file.substr(0, 4), std::string("\0\0\0\0", 4));
  // Each count takes two bytes, so the first entry past the 2048 blocks is at byte 2048 * 2 =
  // 4096.
  EXPECT_EQ(file.substr(4096, 4), "\xFF\xFF\xFF\xFF");
}

TEST_F(IDTableSaveTest, ACancelledDialogWritesNothingAndKeepsItsSettings) {
  Choose("CheckBox_GetSamrt", true);
  toolkit::ModalAnswers answers;
  answers.Next().Close();
  ASSERT_TRUE(Operator::Click(Save().Button_SaveFile));
  EXPECT_EQ(answers.Shown().size(), 1u) << "no message";
  EXPECT_FALSE(std::filesystem::exists(InFolder(std::string(kSerial) + "_Smart.txt")));
  // The extension and file name are set before the dialog opens, so they are still there after a
  // cancel. The reading comes only after the dialog is accepted.
  EXPECT_EQ(Save().SaveDialog_IDTable.DefaultExt(), "txt");
  EXPECT_EQ(Save().SaveDialog_IDTable.FileName(), std::string(kSerial) + "_Smart");
  EXPECT_EQ(Page().IDTableShownPage, kShownNothing) << "nothing was read";
}

struct FailedSaveCase {
  const char* pageBox;
  bool text;
  std::vector<int> objects;
  std::optional<sim::FaultRule> fault;
  std::string message;
};

class FailedReadSaveTest : public IDTableSaveTest, public testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedReadSaveTest, SaysSoAndWritesNothing) {
  const FailedSaveCase& c = GetParam();
  // Replaces the ports of SetUp. The list has to be filled again before Choose, because the fill
  // resets the boxes and the file kind.
  MapPorts(c.objects);
  Page().ShowIDTableInit();
  Choose(c.pageBox, c.text);
  // Added last so that the scan and the port list are done before any command fails.
  if (c.fault) Bench().Faults().Add(*c.fault);
  const Outcome outcome = SaveAccepting("page.out");
  EXPECT_EQ(outcome.messages, std::vector<std::string>{c.message});
  EXPECT_FALSE(std::filesystem::exists(InFolder("page.out")));
}

// A binary erase-count save makes two vendor reads, flash ID and then the table, so passing one
// fails the table. The text save goes through the page, which reads the drive information in
// between, so there two have to pass. The wording differs as well: "Read Page C6" here, "Read C6
// Page" on the page's button.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedReadSaveTest,
    testing::Values(
        FailedSaveCase{"CheckBox_IdentifyController",
                       false,
                       {0},
                       NvmeFault(0x06),
                       "Command Error: Read Identify Controller command fail!"},
        FailedSaveCase{"CheckBox_IdentifyNamespace",
                       false,
                       {0},
                       NvmeFault(0x06),
                       "Command Error: Read Identify Namespace command fail!"},
        FailedSaveCase{"CheckBox_GetSamrt", false, {0}, NvmeFault(0x02), "Command Error: Read Smart command fail!"},
        FailedSaveCase{"CheckBox_GetC6Page", false, {0}, NvmeFault(0x02), "Command Error: Read Page C6 command fail!"},
        FailedSaveCase{
            "CheckBox_GetEraseCnt", false, {0}, NvmeFault(kVendorRead), "Command Error: Read Flash ID command fail!"},
        FailedSaveCase{"CheckBox_GetEraseCnt", false, {1}, std::nullopt, "FW Mode Error: It's not ISP mode!"},
        FailedSaveCase{"CheckBox_GetEraseCnt",
                       false,
                       {0},
                       NvmeFault(kVendorRead, 1),
                       "Command Error: Read Erase Count command fail!"},
        // A text save reads through the page's button: its own message, and no file.
        FailedSaveCase{"CheckBox_GetSamrt", true, {0}, NvmeFault(0x02), "Command Error: Read Smart command fail!"},
        FailedSaveCase{"CheckBox_GetEraseCnt",
                       true,
                       {0},
                       NvmeFault(kVendorRead, 2),
                       "Command Error: Read Global Erase Count command fail!"}),
    [](const testing::TestParamInfo<FailedSaveCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(IDTableSaveTest, AFileThatCannotBeOpenedOrWrittenIsToldNotReportedAsSaved) {
  // A file whose writes fail: a link to the full device.
  std::filesystem::create_symlink("/dev/full", InFolder("full.bin"));
  std::filesystem::create_symlink("/dev/full", InFolder("full.txt"));
  for (bool text : {false, true}) {
    // The first name fails when the file is opened, because its folder does not exist. The second
    // opens through the link, and only its writes fail, so the result of writing has to be checked
    // as well. Neither name has an extension, yet the message gives the full path with the one for
    // the chosen kind.
    for (const std::string& name : {std::string("no such folder/page"), std::string("full")}) {
      Choose("CheckBox_GetSamrt", text);
      const Outcome outcome = SaveAccepting(InFolder(name));
      const std::string path = InFolder(name) + (text ? ".txt" : ".bin");
      EXPECT_EQ(outcome.messages, std::vector<std::string>{"Error: Cannot Write " + path});
    }
  }
}

TEST_F(IDTableSaveTest, WithoutAPortOrADriveNothingIsSaved) {
  MapPorts({});
  Page().ShowIDTableInit();
  // An empty port list ends the save before the file dialog, so no answers are scripted here.
  ASSERT_TRUE(Operator::Click(Save().Button_SaveFile)) << "no dialog, no message";

  MapPorts({0});
  Page().ShowIDTableInit();
  // Detached only after the list was filled, so the entry is still chosen but its drive is gone.
  // That case gives a message where the empty list gives none.
  ControllerObjects[0].Detach();
  const auto told = OkEachMessage(1, [&] { ASSERT_TRUE(Operator::Click(Save().Button_SaveFile)); });
  EXPECT_EQ(told, std::vector<std::string>{"Disk is null, maybe disconnect, please rescan again"});
}

TEST_F(IDTableSaveTest, ASerialThatIsNoFileNameIsMadeOneForThePresetName) {
  // The doubled backslash is a single one in the bench file. The serial thus has slashes, a
  // backslash, a colon and a leading "..", which as a path would lead out of the folder.
  UseBench("[Disk0]\nKind=NvmeMiniport\nSerial=../A/B\\C:D\n");
  MapPorts({0});
  Page().ShowIDTableInit();
  Choose("CheckBox_GetSamrt", false);
  const Outcome outcome = SaveAccepting();
  EXPECT_EQ(outcome.presetName.find_first_of("/\\:"), std::string::npos) << outcome.presetName;
  // The page's suffix, 6 characters long, has to survive the replacement whole.
  EXPECT_EQ(outcome.presetName.substr(outcome.presetName.size() - 6), "_Smart");
  // Found directly in the test's folder, so no part of the serial was taken as a path.
  EXPECT_TRUE(std::filesystem::exists(InFolder(outcome.presetName + ".bin")));
}

}  // namespace
