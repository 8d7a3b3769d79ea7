/*
 * Checks what the drive really stored by asking it where its system blocks lie, reading pages back
 * through a StoredBlockReader and comparing an 8-byte signature. Bytes that differ go to the dump
 * callback, and the outcome comes back as a ReadBackResult. The info-block compare takes its page
 * size, block and start page from the drive information, so it cannot go on without it, while the
 * MP info compare falls back to zeros. Nothing is kept between calls.
 */
#include "engine/StoredBlockCompare.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "device/DriveInfoBlock.h"
#include "device/QV5813RN.h"

namespace {

constexpr size_t kSignatureBytes = 8;
constexpr uint8_t kStoredPageSelector = 0x81;
constexpr uint8_t kMPInfoPageMode = 2;
constexpr uint32_t kMaxPageBytes = 16384;
constexpr size_t kPageBufferBytes = 32768;
constexpr size_t kMPInfoReadBackBytes = 1024;

// A written block shorter than 8 bytes is padded with zeros: 5 bytes compare as those 5 and three
// zeros. The length of `stored` is not checked, so the caller must supply at least 8 readable
// bytes.
bool SignatureDiffers(const uint8_t* stored, std::span<const uint8_t> mpInfoBlock) {
  std::array<uint8_t, kSignatureBytes> written{};
  std::copy_n(mpInfoBlock.begin(), std::min(mpInfoBlock.size(), kSignatureBytes), written.begin());
  return std::memcmp(stored, written.data(), kSignatureBytes) != 0;
}

}  // namespace

int ControllerBlockReader::ReadDriveInfo(void* buffer, uint32_t length) {
  return controller_.ReadDriveInfo(buffer, length);
}

int ControllerBlockReader::ReadStoredPage(void* buffer, uint32_t length, uint32_t block, uint32_t page,
                                          uint8_t mode) {
  return controller_.ReadFlashPage(buffer, length, block, page, mode, 0, 0, 0, kStoredPageSelector);
}

// Only an exact 0xA0000 selects 0x90000; every other length, 0 included, gives 0xE0000.
uint32_t InfoBlockMPInfoOffset(int32_t ispCore0Length) { return ispCore0Length == 0xA0000 ? 0x90000 : 0xE0000; }

ReadBackResult CompareMPInfoData(StoredBlockReader& reader, std::span<const uint8_t> mpInfoBlock,
                                 const ReadBackDump& dump) {
  ReadBackResult result;
  DriveInfoBlock driveInfo{};
  if (reader.ReadDriveInfo(&driveInfo, sizeof driveInfo) != 0) {
    // Drops whatever the failed read left behind, so the page read below goes to flash block 0.
    driveInfo = {};
    result.Fail(kErrorReadDriveInfo);
  }
  std::array<uint8_t, kMPInfoReadBackBytes> page{};
  if (reader.ReadStoredPage(page.data(), page.size(), driveInfo.mpInfoFlashBlock, 0, kMPInfoPageMode) != 0) {
    page.fill(0);
    result.Fail(kErrorReadFlashPage);
  }
  // After a failed page read the zeros differ from any signature that is not itself zero, so the
  // mismatch code 0x46 then replaces 0x45 and the zero page is dumped.
  if (SignatureDiffers(page.data(), mpInfoBlock)) {
    result.Fail(kErrorMPInfoMismatch);
    dump("ReadBackMPInfoBlock.bin", page);
  }
  return result;
}

ReadBackResult CompareInfoBlockCopies(StoredBlockReader& reader, std::span<const uint8_t> mpInfoBlock,
                                      uint32_t infoBlockSectors, int32_t ispCore0Length, const ReadBackDump& dump) {
  ReadBackResult result;
  const size_t size = size_t{infoBlockSectors} * 512;
  const size_t mpInfoOffset = InfoBlockMPInfoOffset(ispCore0Length);
  // Room for the last whole page, and for the signature when the block is shorter than its
  // offset (the bytes never read compare as zeros).
  std::vector<uint8_t> readBack;
  try {
    // With 100 sectors and offset 0xE0000, size + 16384 is 67584 but offset + 8 is 917512, so the
    // offset decides the length.
    readBack.resize(std::max(size + kMaxPageBytes, mpInfoOffset + kSignatureBytes));
  } catch (const std::bad_alloc&) {
    result.Fail(kErrorAllocInfoBlockMemory);
    return result;
  }
  DriveInfoBlock driveInfo{};
  if (reader.ReadDriveInfo(&driveInfo, sizeof driveInfo) != 0) {
    result.Fail(kErrorReadDriveInfo);
    return result;
  }
  // 32 sectors give 16384 bytes, and 64 are capped to the same; the slack in readBack allows for
  // one page of that size.
  const uint32_t pageBytes = std::min<uint32_t>(driveInfo.pageSectors * 512u, kMaxPageBytes);
  if (pageBytes == 0) {  // a drive information without a page size is as good as none
    result.Fail(kErrorReadDriveInfo);
    return result;
  }
  // Rounds up so that a partly used last page counts: 51200 bytes in 16384-byte pages make 4.
  const uint32_t pages = static_cast<uint32_t>((size + pageBytes - 1) / pageBytes);
  const uint32_t block = driveInfo.infoBlockFlashBlock;
  const uint32_t first = driveInfo.firstInfoBlockPage;
  std::vector<uint8_t> page(kPageBufferBytes);
  for (uint8_t copy = 0; copy < 2; ++copy) {
    std::fill(readBack.begin(), readBack.end(), 0);
    size_t filled = 0;
    for (uint32_t p = first; p < pages; ++p) {
      std::fill(page.begin(), page.end(), 0);
      if (reader.ReadStoredPage(page.data(), pageBytes, block, p, copy) != 0) {
        result.Fail(kErrorReadFlashPage);
        return result;
      }
      std::copy_n(page.begin(), pageBytes, readBack.begin() + static_cast<std::ptrdiff_t>(filled));
      filled += pageBytes;
    }
    if (SignatureDiffers(readBack.data() + mpInfoOffset, mpInfoBlock)) {
      result.Fail(kErrorInfoBlockMismatch);
      // The dump holds the block's own length without the slack behind it. A mismatch in the first
      // copy ends the compare before the second is read.
      dump(copy == 0 ? "ReadBackInfoBlockCore0_1st.bin" : "ReadBackInfoBlockCore0_2nd.bin",
           std::span<const uint8_t>(readBack.data(), size));
      return result;
    }
  }
  return result;
}
