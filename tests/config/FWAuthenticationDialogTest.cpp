/*
 * Drives the dialog that edits the 32 offsets of the FWAuth section and compares three places: the
 * edit boxes, the configuration file and the loaded MPParameter record. Each test first writes a
 * configuration file, then shows the dialog modally with scripted answers and reads the file back.
 * Boxes and keys count from 1 to 32, the record's array from 0. Saving changes the file alone; the
 * record follows when LoadConfigIni runs.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/ConfigFile.h"
#include "config/SystemIni.h"
#include "config/TFM_FWAuthentication.h"
#include "config/TestProcedure.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Random.h"
#include "tests/config/SettingsDialogTest.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

class FWAuthenticationDialogTest : public test_support::SettingsDialogTest {
 protected:
  TFM_FWAuthentication& Dialog() const { return *FM_FWAuthentication; }
  static toolkit::Edit& Offset(TFM_FWAuthentication& d, int n) { return d.Find<toolkit::Edit>("Edit_Offset%d", n); }
  // Opens the file afresh at each call, so it sees what the last save wrote. The default "-"
  // equals no offset text used here, so a key that was not written fails the comparison.
  std::string Stored(int n) const {
    return platform::IniFile(ConfigPath()).ReadString("FWAuth", platform::Format("FWAuthenticationOffset%d", n), "-");
  }
  static std::vector<std::string> Texts(TFM_FWAuthentication& d) {
    std::vector<std::string> texts;
    for (int n = 1; n <= 32; ++n) texts.push_back(Offset(d, n).Text());
    return texts;
  }
};

TEST_F(FWAuthenticationDialogTest, AnEmptySectionShowsThirtyTwoDifferentOffsetsThatSaveAsShown) {
  // Only offset 5 is stored. A box without a stored value shows its number less one as two
  // hexadecimal digits, so box 16 shows 0F and box 32 shows 1F.
  WriteConfig("[FWAuth]\nEnableFWAuth=1\nFWAuthenticationOffset5=c3\n");
  ShowAndAnswer<TFM_FWAuthentication>(
      Dialog(),
      [](TFM_FWAuthentication& d) {
        EXPECT_EQ(Offset(d, 1).Text(), "00");
        EXPECT_EQ(Offset(d, 5).Text(), "c3");
        EXPECT_EQ(Offset(d, 16).Text(), "0F");
        EXPECT_EQ(Offset(d, 32).Text(), "1F");
      },
      "Button_SaveAuthentication");
  EXPECT_EQ(Stored(1), "00");
  EXPECT_EQ(Stored(5), "c3");  // as typed
  EXPECT_EQ(Stored(32), "1F");
  // The keys already in the file keep their places and the new ones follow in number order, which
  // is why 5 is left out of the loop.
  std::vector<std::string> keys = {"EnableFWAuth", "FWAuthenticationOffset5"};
  for (int n = 1; n <= 32; ++n) {
    if (n != 5) keys.push_back(platform::Format("FWAuthenticationOffset%d", n));
  }
  EXPECT_EQ(KeysOf("FWAuth"), keys);
}

// The save refuses the first offset, in the order 1 to 32, that is no hexadecimal byte or that
// equals an earlier one as the configuration loader reads them; then nothing is written.
TEST_F(FWAuthenticationDialogTest, OffsetsThatTheLoaderCannotUseAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, const char*>> typed;  // offset number and text, over "00" to "1F"
    const char* message;                             // null: saved
  };
  // The table below keeps a pointer into this string, so it has to be declared first and live as
  // long as the table.
  const std::string sixtyFourDigits(64, 'F');
  // A typed text can collide with an untouched box: 07 in box 20 equals box 8, and that pair is
  // met before box 25 is reached. A single 5 reads as 05, the text of box 6, so it passes only
  // once box 6 holds 50.
  const std::vector<Case> cases = {
      {"equal texts", {{3, "A5"}, {17, "A5"}}, "Offset 17 and 3 is the same, please modify it!"},
      {"the first equal pair", {{20, "07"}, {25, "01"}}, "Offset 20 and 8 is the same, please modify it!"},
      {"case", {{3, "a5"}, {17, "A5"}}, "Offset 17 and 3 is the same, please modify it!"},
      {"leading zeros", {{2, "0A5"}, {9, "a5"}}, "Offset 9 and 2 is the same, please modify it!"},
      {"one digit", {{2, "5"}}, "Offset 6 and 2 is the same, please modify it!"},
      {"one digit and its tens", {{2, "5"}, {6, "50"}}, nullptr},
      {"lower case", {{2, "a5"}, {3, "ff"}}, nullptr},
      {"not hexadecimal", {{4, "G1"}}, "Offset 4 is not a hexadecimal byte (00 to FF), please modify it!"},
      {"a prefix", {{4, "0x44"}}, "Offset 4 is not a hexadecimal byte (00 to FF), please modify it!"},
      {"empty", {{31, ""}}, "Offset 31 is not a hexadecimal byte (00 to FF), please modify it!"},
      {"blank inside", {{7, "A 5"}}, "Offset 7 is not a hexadecimal byte (00 to FF), please modify it!"},
      {"beyond a byte", {{1, "1FF"}}, "Offset 1 is not a hexadecimal byte (00 to FF), please modify it!"},
      {"sixty-four digits", {{12, sixtyFourDigits.c_str()}},
       "Offset 12 is not a hexadecimal byte (00 to FF), please modify it!"},
      {"refused before a later pair", {{5, "zz"}, {9, "00"}}, "Offset 5 is not a hexadecimal byte (00 to FF), please modify it!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteConfig("[FWAuth]\nFWAuthenticationOffset1=00\n");
    const std::string before = Config();
    toolkit::ModalAnswers answers;
    toolkit::ModalAnswer& answer = answers.Next()
                                       .Inspect([&](toolkit::ModalTarget&) {
                                         for (const auto& [n, text] : c.typed) Offset(Dialog(), n).SetText(text);
                                       })
                                       .Press("Button_SaveAuthentication");
    // A refused save leaves the dialog open behind a message box, so the script needs a second
    // answer for OK and then a Close for the dialog itself.
    if (c.message != nullptr) {
      answer.Close();
      answers.Next().Press("BTN_OK");
    }
    Dialog().ShowModal();
    if (c.message != nullptr) {
      ASSERT_EQ(answers.Shown().size(), 2u);
      EXPECT_EQ(answers.Shown()[1].caption, "Error");
      EXPECT_EQ(answers.Shown()[1].text, c.message);
      EXPECT_EQ(Config(), before);
    } else {
      ASSERT_EQ(answers.Shown().size(), 1u);
      // Accepted texts are stored as typed, not normalised: "5" stays one digit and "a5" stays
      // lower case.
      for (const auto& [n, text] : c.typed) EXPECT_EQ(Stored(n), text);
    }
  }
}

TEST_F(FWAuthenticationDialogTest, TheRandomFillGivesThirtyTwoDifferentBytesAnewAtEveryClick) {
  WriteConfig("[FWAuth]\nFWAuthenticationOffset1=00\n");
  const std::string before = Config();
  // The fixed seed makes both fills repeatable, so the comparison of the two cannot fail by chance
  // in some runs.
  platform::SeedRandom(7);
  std::vector<std::string> first;
  std::vector<std::string> second;
  ShowAndAnswer<TFM_FWAuthentication>(Dialog(), [&](TFM_FWAuthentication& d) {
    Operator::Click(d.Button_GenRandom);
    first = Texts(d);
    Operator::Click(d.Button_GenRandom);
    second = Texts(d);
  });
  for (const std::vector<std::string>* texts : {&first, &second}) {
    EXPECT_EQ(std::set<std::string>(texts->begin(), texts->end()).size(), 32u);
    for (const std::string& text : *texts) {
      EXPECT_EQ(text.size(), 2u);
      EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;
    }
  }
  // Two clicks at once give two fills, not the same one.
  EXPECT_NE(first, second);
  EXPECT_EQ(Config(), before);
}

TEST_F(FWAuthenticationDialogTest, SavedOffsetsReachTheRecordAtTheNextLoadOnly) {
  SystemIniSetting.FWAuthentication = 1;
  WriteConfig("[FWAuth]\nEnableFWAuth=1\n");
  ShowAndAnswer<TFM_FWAuthentication>(
      Dialog(), [](TFM_FWAuthentication& d) { Offset(d, 3).SetText("c7"); }, "Button_SaveAuthentication");
  // Index 2 is offset 3. The unary plus promotes the element to int, so a failure prints a number
  // instead of a character.
  EXPECT_EQ(+MPParameter.FWAuthenticationOffset[2], 0);
  ASSERT_TRUE(LoadConfigIni(ConfigPath()));
  EXPECT_EQ(+MPParameter.FWAuthenticationOffset[2], 0xC7);
  // Offset 32 was never typed; the save stored its shown default 1F as well.
  EXPECT_EQ(+MPParameter.FWAuthenticationOffset[31], 0x1F);
}

}  // namespace
