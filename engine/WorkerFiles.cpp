/*
 * Helpers for the worker's flows that write a dump into the result folder, find the ISP revision
 * mark in a firmware image and mask a PSID for the trace. They keep no state between calls.
 */
#include "engine/WorkerFiles.h"

#include <algorithm>
#include <cstring>

#include "device/CommonServices.h"
#include "device/FileHelpers.h"
#include "platform/Format.h"

namespace {
constexpr std::string_view kIspRevisionMark = "ISP Rev:";
constexpr uint32_t kIspRevisionStep = 1024;
constexpr uint32_t kIspCodeBeyondMark = 0x10000;
constexpr size_t kPsidCharactersShown = 4;
}  // namespace

std::string DumpBufferToFile(const std::string& folder, std::string_view name, std::span<const uint8_t> bytes, int port,
                             std::string_view serialText, bool passed) {
  std::string path;
  if (passed) {
    // The name is a string_view and need not end in a NUL, so its length is passed along with the
    // pointer.
    path = folder + platform::Format("/Port%d_%.*s", port, static_cast<int>(name.size()), name.data());
  } else {
    // The serial comes from a barcode, the page or the drive: it never names another folder.
    const std::string serial = SerialFileName(serialText);
    path = folder + "/Fail" +
           platform::Format("/Port%d_Fail_%s_%.*s", port, serial.c_str(), static_cast<int>(name.size()), name.data());
  }
  WriteBinaryFile(path, bytes);
  return path;
}

uint32_t FindIspRevisionOffset(std::span<const uint8_t> image) {
  // The size test keeps the eight compared bytes inside the image, so a short or empty image ends
  // the search. A mark at 0x400 gives 0x10400.
  for (uint32_t offset = 0; offset < kIspRevisionSearchLimit && offset + kIspRevisionMark.size() <= image.size();
       offset += kIspRevisionStep) {
    if (std::memcmp(image.data() + offset, kIspRevisionMark.data(), kIspRevisionMark.size()) == 0) {
      return offset + kIspCodeBeyondMark;
    }
  }
  return kIspRevisionSearchLimit;
}

std::string MaskedPsidText(std::string_view psid) {
  const size_t end = psid.find_last_not_of(' ');
  std::string text(psid.substr(0, end == std::string_view::npos ? 0 : end + 1));
  // A text of four characters or fewer is masked completely, so a short PSID is never shown:
  // "ABCDEFGH  " becomes "****EFGH" and "ABCD" becomes "****".
  const size_t masked = text.size() > kPsidCharactersShown ? text.size() - kPsidCharactersShown : text.size();
  std::fill_n(text.begin(), masked, '*');
  return text;
}
