// The main window's title for each combination of options, and the title its creation sets.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/VendorLibraries.h"
#include "station/MPTitle.h"
#include "station/TMainForm.h"
#include "tests/support/MainFormTest.h"

namespace {

// Feeds BuildMPTitle a table of option sets, pretest library versions and firmware folders, and
// checks the title, tool version, menu flag and pretest version it returns. Each row changes a
// freshly zeroed option set through its own function, so no row depends on another. A second test
// creates the real window and checks that these parts reach its caption, version menu item and
// global version texts.
constexpr const char* kCaption = "QV5813RN RUReze A00001";
constexpr const char* kAppDir = "/opt/Firmware/RX/station/";

TEST(MPTitleTest, TitleFollowsTheOptions) {
  struct Case {
    const char* name;
    void (*set)(__SYSTEM_INI&);
    // Empty stands for a failed version call: the title then has no DLL part.
    std::optional<std::string> version;
    const char* firmwareFolder;
    // Compared exactly, blanks included. The tag and its blanks before "DLL(" take 11 characters
    // for _Marlo and _FW2, and 13 for _Brevik, _Halvard and _Halvard2, so a new tag needs its
    // padding counted.
    const char* title;
  } cases[] = {
      {"plain", [](__SYSTEM_INI&) {}, "2020.06.30 HXP1", "Firmware/B27A/", "QV5813RN RUReze A00001  DLL(2020.06.30 HXP1)"},
      {"version call failed", [](__SYSTEM_INI&) {}, std::nullopt, "Firmware/B27A/", "QV5813RN RUReze A00001"},
      {"version cut to 15", [](__SYSTEM_INI&) {}, "2020.06.30 HXP1234", "Firmware/B27A/",
       "QV5813RN RUReze A00001  DLL(2020.06.30 HXP1)"},
      {"TSB firmware", [](__SYSTEM_INI&) {}, "V1", "Firmware/TSB/BiCS4/", "QV5813RN RUReze A00001 FW1  DLL(V1)"},
      {"RX firmware", [](__SYSTEM_INI&) {}, "V1", "Firmware/RX/BiCS3/", "QV5813RN RUReze A00001 FW1  DLL(V1)"},
      {"Marlo", [](__SYSTEM_INI& o) { o.Fw2Firmware = 1; }, "MARLO_V2", "Firmware/RX/BiCS3/",
       "QV5813RN RUReze A00001_Marlo     DLL(MARLO_V2)"},
      {"FW2", [](__SYSTEM_INI& o) { o.Fw2Firmware = o.ChannelFW2 = 1; }, "MARLO_V2", "Firmware/B27A/",
       "QV5813RN RUReze A00001_FW2       DLL(FW2_V2)"},
      {"FW2 other version", [](__SYSTEM_INI& o) { o.Fw2Firmware = o.ChannelFW2 = 1; }, "V3", "Firmware/B27A/",
       "QV5813RN RUReze A00001_FW2       DLL(V3)"},
      {"Brevik", [](__SYSTEM_INI& o) { o.Halvard = o.Brevik = 1; }, "V1", "Firmware/TSB/",
       "QV5813RN RUReze A00001_Brevik      DLL(V1)"},
      {"Halvard", [](__SYSTEM_INI& o) { o.Halvard = 1; }, "V1", "Firmware/B27A/",
       "QV5813RN RUReze A00001_Halvard     DLL(V1)"},
      {"Halvard2", [](__SYSTEM_INI& o) { o.Halvard = o.Halvard2 = 1; }, "V1", "Firmware/B27A/",
       "QV5813RN RUReze A00001_Halvard2    DLL(V1)"},
      {"fixed title", [](__SYSTEM_INI& o) { o.FixedMPTitle = o.Halvard = 1; }, "V1", "Firmware/B27A/",
       "QV5813RN RUReze"},
      {"clear-SMART tool", [](__SYSTEM_INI& o) { o.ENABLECLEARSMARTTOOL = o.FixedMPTitle = 1; }, "V1",
       "Firmware/TSB/", "QV5813RN Clear Smart Tool V1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    __SYSTEM_INI options{};
    c.set(options);
    // The program folder's own path holds "Firmware/RX": only the part after it counts.
    MPTitle title = BuildMPTitle(kCaption, options, c.version, std::string(kAppDir) + c.firmwareFolder, kAppDir);
    EXPECT_EQ(title.title, c.title);
    // Holds even for the rows whose title leaves the tool version out.
    EXPECT_EQ(title.toolVersion, "A00001");
    EXPECT_EQ(title.versionMenuShown, !options.ENABLECLEARSMARTTOOL);
    if (c.version && !options.ENABLECLEARSMARTTOOL) {
      // The full version cut to 15 characters, not the text in the title: the FW2 row shows FW2_V2
      // but still returns MARLO_V2 here.
      EXPECT_EQ(title.pretestVersion, c.version->substr(0, 15));
    } else {
      // The clear-SMART row lands here although it passes V1.
      EXPECT_FALSE(title.pretestVersion);
    }
  }
}

class MainTitleTest : public test_support::MainFormTest {};

// The window's creation loads the maker's libraries and titles the window with the pretest
// library's version.
TEST_F(MainTitleTest, CreationTitlesTheWindowWithTheLibraryVersion) {
  CreateForms();
  EXPECT_EQ(MainForm->Caption(), "QV5813RN RUReze A00001  DLL(2020.06.30 HXP1)");
  EXPECT_EQ(MainForm->MI_Version.Caption(), "A00001");
  EXPECT_STREQ(ToolVersionText, "A00001");
  EXPECT_STREQ(PretestDllVersionText, "2020.06.30 HXP1");
}

}  // namespace
