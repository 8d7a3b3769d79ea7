#pragma once
// A station folder with the sample run files of the build's program folder, a run-file store
// with its ISP buffers, and the ISP image layout of the sample images, as System.ini would
// measure it. Options and configuration start all zero.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "engine/LoadMPFiles.h"
#include "engine/MPFileStore.h"
#include "platform/Files.h"
#include "tests/support/toolkit/ToolkitTest.h"
#include "tools/SampleImageLayout.h"

namespace test_support {

inline constexpr const char* kSampleFlashPart = "B16A_TLC_512Gb";

class SampleRunFolderTest : public ToolkitTest {
 protected:
  using Bytes = std::vector<uint8_t>;

  SampleRunFolderTest() : store_(std::make_unique<RunFileStore>()) {
    namespace fs = std::filesystem;
    AppDir = Folder();
    for (const char* folder : {"Firmware", "Tables", "DriveSetting"}) {
      fs::copy(fs::path(STATION_BUILT_PROGRAM_FOLDER) / folder, InFolder(folder), fs::copy_options::recursive);
    }
    platform::CreateDirectory(InFolder("File For Linux Tool"));
    EXPECT_TRUE(AllocateIspImageBuffers(*store_));
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
    IspImageSize = static_cast<int32_t>(sample_images::kCore0Size);
    IspCore1Size = static_cast<int32_t>(sample_images::kCore1Size);
    inputs_.FlashPartName = kSampleFlashPart;
  }
  ~SampleRunFolderTest() override {
    FreeIspImageBuffers(*store_);
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
    IspImageSize = IspCore1Size = 0;
    AppDir.clear();
  }

  // The options and configuration in the globals and in the inputs of the run files.
  void Use(const __SYSTEM_INI& options, const _TestProcedureStruct& config) {
    SystemIniSetting = options;
    MPParameter = config;
    inputs_.Options = options;
    inputs_.Config = config;
  }

  Bytes File(const std::string& relative) const {
    auto bytes = platform::ReadFileBytes(InFolder(relative));
    return bytes ? *bytes : Bytes();
  }
  static Bytes Part(const uint8_t* bytes, size_t from, size_t count) { return Bytes(bytes + from, bytes + from + count); }
  static Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

  std::unique_ptr<RunFileStore> store_;
  RunFileInputs inputs_;
};

}  // namespace test_support
