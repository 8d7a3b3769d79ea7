// The parameter page's "Gen Linux Bin" button: the chosen flash part reloaded, the set written
// from the page and the configuration, and success told only for a whole set.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/FixedText.h"
#include "tests/support/MainFormTest.h"
#include "tools/SampleImageLayout.h"

namespace {

class GenLinuxFileTest : public test_support::MainFormTest {
 protected:
  GenLinuxFileTest() {
    namespace fs = std::filesystem;
    for (const char* folder : {"Firmware", "Tables", "DriveSetting", "FlashDB"}) {
      fs::copy(fs::path(test_support::BuiltProgramFolder()) / folder, InFolder(folder), fs::copy_options::recursive);
    }
  }
  ~GenLinuxFileTest() override { IspImageSize = IspCore1Size = 0; }

  // The window with the sample flash part chosen and the sample images' layout.
  TMainForm& Form() {
    TMainForm& form = CreateForms();
    IspImageSize = static_cast<int32_t>(sample_images::kCore0Size);
    IspCore1Size = static_cast<int32_t>(sample_images::kCore1Size);
    MPParameter.SerialLength = 8;
    form.flashSelection.CMB_FlashList.SetItems({"B16A_TLC_512Gb"});
    form.flashSelection.CMB_FlashList.SetItemIndex(0);
    form.parameterPage.EDT_ModelName.SetText("Page Model");
    return form;
  }
  std::vector<std::string> Click(TMainForm& form, size_t messages) {
    toolkit::Button& button = form.parameterPage.Button_GenLinuxFile;
    return OkEachMessage(messages, [&] { button.OnClick(button); });
  }
};

TEST_F(GenLinuxFileTest, AWholeSetIsToldAsSuccess) {
  TMainForm& form = Form();
  EXPECT_EQ(Click(form, 1), std::vector<std::string>{"Gen Linux Bin Success!"});
  EXPECT_EQ(platform::FieldText(MPFileStore.FlashRecord.PartName), "B16A_TLC_512Gb") << "the part reloaded first";
  const auto info = platform::ReadFileBytes(InFolder("File For Linux Tool/MPInfo5813RN.bin"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size(), 0x2000u);
}

TEST_F(GenLinuxFileTest, ASetWithAFileNotWrittenIsNoSuccess) {
  TMainForm& form = Form();
  platform::CreateDirectory(InFolder("File For Linux Tool/SeedTab_Final.bin"));
  EXPECT_EQ(Click(form, 1), std::vector<std::string>{"Cannot Write " + InFolder("File For Linux Tool/SeedTab_Final.bin")});
}

}  // namespace
