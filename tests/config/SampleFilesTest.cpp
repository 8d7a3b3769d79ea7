// The System.ini, Config/Default.ini and Password.ini that the build lays out beside the program.

#include <gtest/gtest.h>

#include <algorithm>

#include "config/ConfigFile.h"
#include "config/SettingsPassword.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "device/FlashDatabase.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Paths.h"
#include "tests/support/toolkit/ToolkitTest.h"

namespace {

const std::string kSamples = STATION_BUILT_PROGRAM_FOLDER;

// AppDir, SystemIniSetting and MPParameter are globals that outlive a test, so the constructor
// points the program at copies in the test's own folder and the destructor resets what the readers
// filled in. Password.ini is not copied here; the test that needs it does that itself.
class SampleFilesTest : public test_support::ToolkitTest {
 protected:
  SampleFilesTest() {
    AppDir = GetExeFolder();
    platform::CopyFile(kSamples + "System.ini", InFolder("System.ini"));
    platform::CreateDirectories(InFolder("Config"));
    platform::CopyFile(kSamples + "Config/Default.ini", InFolder("Config/Default.ini"));
  }
  ~SampleFilesTest() override {
    AppDir.clear();
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
  }
};

TEST_F(SampleFilesTest, ReaderAcceptsThemAndTheWriterKeepsThem) {
  ReadSystemIni();
  EXPECT_EQ(SystemIniSetting.IniName, "Default");
  EXPECT_EQ(SystemIniSetting.EnableDebugLog, 1);
  EXPECT_EQ(SystemIniSetting.Port, 20000);

  // Emptying the record first means the values checked below can only come from the file just
  // loaded.
  MPParameter.Clear();
  ASSERT_TRUE(LoadConfigIni(InFolder("Config/Default.ini")));  // nothing to tell: no message box
  EXPECT_EQ(+MPParameter.SerialLength, 20);
  EXPECT_EQ(platform::FieldText(MPParameter.SERIALBEGIN), "AA000000000000000001");
  // Its flash part is a released part of the sample flash database.
  platform::SetProgramFolder(kSamples);
  char section[sizeof(FlashRecord::SectionName)] = {};
  ReadFlashDbSectionName(section);
  std::vector<std::string> parts = ReadFlashDbPartNames(platform::FieldText(section), false);
  // The samples serve as program folder only for the two database reads; it goes back to the
  // test's folder before anything is saved.
  platform::SetProgramFolder(Folder());
  EXPECT_NE(std::find(parts.begin(), parts.end(), platform::FieldText(MPParameter.FlashPartNum)), parts.end());

  ASSERT_TRUE(ClearReadOnlyAndSaveConfig(InFolder("Config/Saved.ini")));
  // Comparing the whole text, not single values, also catches a change in the order or layout of
  // what the writer puts out.
  EXPECT_EQ(platform::ReadTextFile(InFolder("Config/Saved.ini")), platform::ReadTextFile(kSamples + "Config/Default.ini"));
}

// The sample settings password that the README documents.
TEST_F(SampleFilesTest, PasswordFileHoldsTheDocumentedSamplePassword) {
  platform::CopyFile(kSamples + "Password.ini", InFolder("Password.ini"));
  ReadSystemIni();
  ASSERT_EQ(SystemIniSetting.ENABLENEWPSD, 0);
  EXPECT_TRUE(SettingsPasswordAccepted("sample"));
  // One capital letter is enough to be refused: the check is case-sensitive.
  EXPECT_FALSE(SettingsPasswordAccepted("Sample"));
  EXPECT_EQ(platform::ReadTextFile(InFolder("Password.ini"))->find("sample"), std::string::npos);
}

}  // namespace
