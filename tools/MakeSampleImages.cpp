// Writes the sample firmware images of every flash family, and the other run files (boot,
// MPISP, MP info and SPI images, key file, tables, drive-setting template), into a program folder:
//   make_sample_images <program folder>
// The content is the project's own: a fixed pseudo-random filler per file, with the names,
// revision texts and blocks that the station reads at their places (SampleImageLayout.h).
// The same input gives the same bytes on every run.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "device/FirmwareFiles.h"
#include "device/FlashType.h"
#include "tools/SampleImageLayout.h"

namespace {

namespace fs = std::filesystem;
using namespace sample_images;
using Bytes = std::vector<uint8_t>;

// A three-character tag of the family folder, for the revision texts.
std::string FamilyTag(int code) {
  static constexpr std::string_view kTags[] = {"B16", "B17", "RB2", "RB3", "TB2", "TB3", "TB4",
                                               "HV3", "HV4", "SV4", "N18", "B16", "SLC", "B27"};
  return std::string(kTags[code]);
}

// The filler: xorshift32 seeded with the FNV-1a hash of the file's relative name.
Bytes Filler(size_t size, std::string_view seedText) {
  uint32_t state = 2166136261u;
  for (char c : seedText) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
  if (state == 0) state = 1;
  Bytes bytes(size);
  for (uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

void Put(Bytes& bytes, size_t offset, std::string_view text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

void Zero(Bytes& bytes, size_t offset, size_t size) {
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), size, 0);
}

// "Q0100-ISP-B16" padded to 16 bytes: 'Q', the firmware number, the kind at 6-8 ("ISP" or "RDT").
std::string VersionText(std::string_view kind, int code) {
  std::string text = "Q0100-" + std::string(kind) + "-" + FamilyTag(code);
  text.resize(kVersionTextSize, '\0');
  return text;
}

Bytes LightSwitchImage(int code) {
  Bytes block(kLightSwitchSize, 0);
  Put(block, kLightSwitchRevisionOffset, "Q0100" + FamilyTag(code));
  block[kSlcRdtLoopOffset] = 1;
  block[kTlcRdtLoopOffset] = 1;
  return block;
}

Bytes Core0Image(int code, std::string_view name, size_t size, bool rdt) {
  Bytes image = Filler(size, std::string(FlashTypeFolder(code)) + std::string(name));
  std::string title(name.substr(0, name.find('.')));
  title.resize(16, ' ');
  Put(image, 0, title.substr(0, 16));
  Put(image, kRevisionMarkOffset, kRevisionMark);
  Put(image, kRevisionMarkOffset + kRevisionMark.size(), VersionText(rdt ? "RDT" : "ISP", code));
  Zero(image, kFirmwareRevisionOffset, kFirmwareRevisionFieldSize);
  Put(image, kFirmwareRevisionOffset, (rdt ? "Q0100RDT" : "Q0100" + FamilyTag(code)));
  const Bytes lightSwitch = LightSwitchImage(code);
  std::copy(lightSwitch.begin(), lightSwitch.end(), image.end() - static_cast<std::ptrdiff_t>(kLightSwitchFromEnd));
  Zero(image, kBistOffset + kVendorCommandRecordOffset, kVendorCommandRecordSize);
  Zero(image, size - 0x20000 + kVendorCommandRecordOffset, kVendorCommandRecordSize);
  if (rdt) Zero(image, kBistOffset, kBistSlotSize);
  return image;
}

Bytes TaggedImage(int code, std::string_view name, size_t size) {
  Bytes image = Filler(size, std::string(FlashTypeFolder(code)) + std::string(name));
  Put(image, 0, name.substr(0, std::min<size_t>(name.size(), 16)));
  return image;
}

bool Write(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

Bytes NamedFile(std::string_view path, size_t size) {
  Bytes bytes = Filler(size, path);
  const std::string_view name = path.substr(path.rfind('/') + 1);
  Put(bytes, 0, name.substr(0, std::min<size_t>(name.size(), 16)));
  return bytes;
}

// The boot, MPISP, MP info and SPI images, the key file, the tables and the drive-setting
// template that a run reads beside the family folders.
bool WriteRunFiles(const fs::path& root) {
  auto versionText = [](std::string_view version) {
    std::string text(version);
    text.resize(kVersionTextSize, '\0');
    return text;
  };
  bool ok = true;
  for (const RunFile& file : kBootIspFiles) {
    Bytes image = NamedFile(file.path, file.size);
    Put(image, kBootVersionTextOffset, versionText(file.version));
    ok &= Write(root / file.path, image);
  }
  Bytes mpisp = NamedFile(kMpIspFile.path, kMpIspFile.size);
  Put(mpisp, kMpIspFile.size - kVersionTextSize, versionText(kMpIspFile.version));
  ok &= Write(root / kMpIspFile.path, mpisp);
  for (const RunFile& file : kPlainRunFiles) ok &= Write(root / file.path, NamedFile(file.path, file.size));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  std::set<std::string_view> written;
  bool ok = true;
  for (int code = 0; code < static_cast<int>(kFlashTypeFolders.size()); ++code) {
    const std::string_view folder = FlashTypeFolder(code);
    if (!written.insert(folder).second) continue;  // code 11 shares the B16 folder
    const fs::path dir = root / folder;
    const bool large = code == 1;
    const size_t core0Size = large ? kLargeCore0Size : kCore0Size;
    const size_t core1Size = large ? kLargeCore1Size : kCore1Size;
    ok &= Write(dir / kIspImageNames[0], Core0Image(code, kIspImageNames[0], core0Size, false));
    Bytes core1 = TaggedImage(code, kIspImageNames[1], core1Size);
    if (code == kRetryTableFlashType) Put(core1, kRetryTableTagOffset, kRetryTableTag);
    ok &= Write(dir / kIspImageNames[1], core1);
    ok &= Write(dir / kIspImageNames[2], Core0Image(code, kIspImageNames[2], core0Size, false));
    ok &= Write(dir / kIspImageNames[3], Core0Image(code, kIspImageNames[3], core0Size, false));
    if (code == kSlcModeFlashType) continue;  // the SLC-mode folder holds the normal ISP set only
    ok &= Write(dir / kRdtIspImageNames[0], Core0Image(code, kRdtIspImageNames[0], core0Size, true));
    ok &= Write(dir / kRdtIspImageNames[1], TaggedImage(code, kRdtIspImageNames[1], core1Size));
    ok &= Write(dir / kLightSwitchImageName, LightSwitchImage(code));
    if (!HasRxImages(code)) continue;
    ok &= Write(dir / kRxBistImageName, TaggedImage(code, kRxBistImageName, kRxBistSize));
    Bytes mpisp = TaggedImage(code, kRxMpIspImageName, kRxMpIspSize);
    Put(mpisp, kRxMpIspSize - kVersionTextSize, VersionText("MRX", code));
    ok &= Write(dir / kRxMpIspImageName, mpisp);
  }
  ok &= WriteRunFiles(root);
  if (!ok) {
    std::fprintf(stderr, "make_sample_images: cannot write below %s\n", root.c_str());
    return 1;
  }
  return 0;
}
