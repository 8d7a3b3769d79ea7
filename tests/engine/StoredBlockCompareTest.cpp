/*
 * Checks that blocks read back from a drive are compared with what was written, using an in-memory
 * drive instead of hardware. A test builds a FakeReader holding the stored pages, passes it with
 * the written block and a Dumps sink to CompareMPInfoData or CompareInfoBlockCopies, then examines
 * three things: the result code, the log of page reads and the dumps produced. The log shows how
 * far a compare got before it stopped, and the dump list shows which copy was reported. Pages are
 * found by mode and page alone, so a wrong block number shows up just in the log.
 */
#include "engine/StoredBlockCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "device/DriveInfoBlock.h"

namespace {

// A drive whose stored pages are given per (mode, page); every read is logged.
struct FakeReader : StoredBlockReader {
  DriveInfoBlock driveInfo{};
  bool driveInfoFails = false;
  std::map<std::pair<uint8_t, uint32_t>, std::vector<uint8_t>> pages;
  // Mode 0xFF is used by no test, so with this default no page read fails.
  std::tuple<uint8_t, uint32_t> failingPage{0xFF, 0};
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint8_t>> reads;  // length, block, page, mode

  int ReadDriveInfo(void* buffer, uint32_t length) override {
    // The buffer is left untouched on failure, so the compare sees whatever it had put there
    // itself.
    if (driveInfoFails) return -1;
    std::memcpy(buffer, &driveInfo, std::min<size_t>(length, sizeof driveInfo));
    return 0;
  }
  int ReadStoredPage(void* buffer, uint32_t length, uint32_t block, uint32_t page, uint8_t mode) override {
    // Logging comes before the failure check, so a failing read is counted too; the expected read
    // counts depend on this.
    reads.emplace_back(length, block, page, mode);
    if (failingPage == std::tuple(mode, page)) return -3;
    auto stored = pages.find({mode, page});
    // A page with no entry still reads successfully and leaves the buffer as it was. The copy is
    // bounded by both sizes: an 8192-byte stored page read with length 1024 delivers its first
    // 1024 bytes.
    if (stored != pages.end()) std::memcpy(buffer, stored->second.data(), std::min<size_t>(length, stored->second.size()));
    return 0;
  }
};

struct Dumps {
  std::vector<std::pair<std::string, size_t>> files;
  // The returned callback holds a pointer to this object, so the Dumps must outlive the compare
  // call. Just the name and size are kept, not the contents.
  ReadBackDump Sink() {
    return [this](std::string_view name, std::span<const uint8_t> bytes) { files.emplace_back(name, bytes.size()); };
  }
};

// All bytes after the eight signature bytes are zero, so a test that needs a mismatch has to
// change one of those eight.
std::vector<uint8_t> MPInfoBlock() {
  std::vector<uint8_t> block(8192);
  const uint8_t signature[8] = {'L', 'S', 'W', '1', 0x12, 0x34, 0x56, 0x78};
  std::copy(std::begin(signature), std::end(signature), block.begin());
  return block;
}

FakeReader DriveWithMPInfoAtBlock(uint8_t block, const std::vector<uint8_t>& stored) {
  FakeReader drive;
  drive.driveInfo.mpInfoFlashBlock = block;
  drive.pages[{2, 0}] = stored;
  return drive;
}

TEST(StoredBlockCompareTest, MPInfoPageEqualPassesAndOneChangedByteFails) {
  const auto written = MPInfoBlock();
  // 99 stands for "change nothing"; 0 and 7 are the first and last signature bytes, so both ends
  // of the compared range are covered.
  for (size_t changed : {size_t{99}, size_t{0}, size_t{7}}) {
    auto stored = written;
    if (changed != 99) stored[changed] ^= 1;
    FakeReader drive = DriveWithMPInfoAtBlock(0x2A, stored);
    Dumps dumps;
    const ReadBackResult result = CompareMPInfoData(drive, written, dumps.Sink());
    ASSERT_EQ(drive.reads.size(), 1u);
    EXPECT_EQ(drive.reads[0], std::make_tuple(1024u, 0x2Au, 0u, uint8_t{2}));
    if (changed == 99) {
      EXPECT_TRUE(result.Passed);
      EXPECT_EQ(result.SubErrorCode, 0);
      EXPECT_TRUE(dumps.files.empty());
    } else {
      EXPECT_FALSE(result.Passed) << changed;
      EXPECT_EQ(result.SubErrorCode, kErrorMPInfoMismatch);
      ASSERT_EQ(dumps.files.size(), 1u);
      EXPECT_EQ(dumps.files[0], std::make_pair(std::string("ReadBackMPInfoBlock.bin"), size_t{1024}));
    }
  }
}

TEST(StoredBlockCompareTest, MPInfoCompareGoesOnAfterAReadFailure) {
  const auto written = MPInfoBlock();
  {  // no drive information: page 0 of block 0 is still read and compared; the code stays 25h
    FakeReader drive;
    drive.driveInfoFails = true;
    // The stored page equals the written block, so no mismatch code can replace the drive
    // information error.
    drive.pages[{2, 0}] = written;
    Dumps dumps;
    const ReadBackResult result = CompareMPInfoData(drive, written, dumps.Sink());
    EXPECT_FALSE(result.Passed);
    EXPECT_EQ(result.SubErrorCode, kErrorReadDriveInfo);
    ASSERT_EQ(drive.reads.size(), 1u);
    EXPECT_EQ(std::get<1>(drive.reads[0]), 0u);
  }
  {  // an unreadable page compares as zeros: 46h replaces 45h
    // The drive holds the right data, so the mismatch expected below can come only from the failed
    // read.
    FakeReader drive = DriveWithMPInfoAtBlock(5, written);
    drive.failingPage = {2, 0};
    Dumps dumps;
    const ReadBackResult result = CompareMPInfoData(drive, written, dumps.Sink());
    EXPECT_EQ(result.SubErrorCode, kErrorMPInfoMismatch);
    EXPECT_EQ(dumps.files.size(), 1u);
  }
  {  // ... unless the written block begins with eight zero bytes
    std::vector<uint8_t> zeros(8192);
    FakeReader drive = DriveWithMPInfoAtBlock(5, zeros);
    drive.failingPage = {2, 0};
    Dumps dumps;
    const ReadBackResult result = CompareMPInfoData(drive, zeros, dumps.Sink());
    EXPECT_EQ(result.SubErrorCode, kErrorReadFlashPage);
    EXPECT_TRUE(dumps.files.empty());
  }
}

// An info block of `sectors` whose two copies start at `firstPage` of block 0x20, with the
// signature at the MP info offset; pages of `pageSectors`.
FakeReader DriveWithInfoCopies(uint32_t sectors, int32_t core0Length, uint8_t pageSectors, uint8_t firstPage,
                               const std::vector<uint8_t>& signature) {
  FakeReader drive;
  drive.driveInfo.infoBlockFlashBlock = 0x20;
  drive.driveInfo.pageSectors = pageSectors;
  drive.driveInfo.firstInfoBlockPage = firstPage;
  const uint32_t pageBytes = std::min<uint32_t>(pageSectors * 512u, 16384);
  // One spare page of zeros lets the last slice below be a full page even when the block ends
  // partway through it.
  std::vector<uint8_t> copy(size_t{sectors} * 512 + pageBytes);
  const size_t offset = InfoBlockMPInfoOffset(core0Length);
  // A block too short to hold the signature keeps all zeros. With 16 sectors the buffer is 8192 +
  // 16384 = 24576 bytes, far below offset 0xE0000.
  if (offset + 8 <= copy.size()) std::copy_n(signature.begin(), 8, copy.begin() + offset);
  const uint32_t pages = (sectors * 512 + pageBytes - 1) / pageBytes;
  for (uint8_t mode = 0; mode < 2; ++mode) {
    for (uint32_t p = firstPage; p < pages; ++p) {
      // Byte 0 of a copy lies in firstPage, not in page 0. With firstPage 3, offset 0x90000 is 36
      // pages into the copy and so lands in page 39.
      const size_t at = size_t{p - firstPage} * pageBytes;
      drive.pages[{mode, p}] = std::vector<uint8_t>(copy.begin() + at, copy.begin() + at + pageBytes);
    }
  }
  return drive;
}

TEST(StoredBlockCompareTest, InfoBlockCopiesEqualPassAtTheOffsetOfTheCore0Length) {
  const auto written = MPInfoBlock();
  // Of these lengths only 0xA0000 selects offset 0x90000; the other two, zero included, give
  // 0xE0000.
  const std::pair<int32_t, uint32_t> cases[] = {{0xA0000, 0x90000}, {0xB0000, 0xE0000}, {0, 0xE0000}};
  for (auto [core0, offset] : cases) {
    EXPECT_EQ(InfoBlockMPInfoOffset(core0), offset);
    const uint32_t sectors = 0x800;  // 1 MB
    FakeReader drive = DriveWithInfoCopies(sectors, core0, 32, 0, written);
    Dumps dumps;
    const ReadBackResult result = CompareInfoBlockCopies(drive, written, sectors, core0, dumps.Sink());
    EXPECT_TRUE(result.Passed) << core0;
    EXPECT_TRUE(dumps.files.empty());
    ASSERT_EQ(drive.reads.size(), 2u * 64);  // 1 MB in 16 KB pages, two copies
    EXPECT_EQ(drive.reads.front(), std::make_tuple(16384u, 0x20u, 0u, uint8_t{0}));
    // Mode picks the copy: the log starts with mode 0 and ends with mode 1 at page 63, the last of
    // 64.
    EXPECT_EQ(drive.reads.back(), std::make_tuple(16384u, 0x20u, 63u, uint8_t{1}));
  }
}

TEST(StoredBlockCompareTest, PagesAreLimitedTo16KBAndBeginAtTheFirstPage) {
  const auto written = MPInfoBlock();
  const uint32_t sectors = 0x780;  // not a whole number of pages
  FakeReader drive = DriveWithInfoCopies(sectors, 0xA0000, 64, 3, written);  // 32 KB pages
  Dumps dumps;
  EXPECT_TRUE(CompareInfoBlockCopies(drive, written, sectors, 0xA0000, dumps.Sink()).Passed);
  ASSERT_FALSE(drive.reads.empty());
  EXPECT_EQ(std::get<0>(drive.reads.front()), 16384u);
  EXPECT_EQ(std::get<2>(drive.reads.front()), 3u);
  // 0x780 sectors are 983040 bytes, or 60 pages of 16384. The first page moves the start but not
  // the end, so each copy takes pages 3 to 59, which is 57 reads.
  EXPECT_EQ(drive.reads.size(), 2u * (60 - 3));
}

TEST(StoredBlockCompareTest, InfoBlockCopyFailuresEndTheCompare) {
  const auto written = MPInfoBlock();
  const uint32_t sectors = 0x800;
  // 0xE0000 / 16384 = 56 with no remainder, so the signature starts at byte 0 of page 56 and the
  // small indexes changed below fall inside it.
  const uint32_t offsetPage = 0xE0000 / 16384;
  {  // first copy changed: its dump, and the second copy is not read
    FakeReader drive = DriveWithInfoCopies(sectors, 0, 32, 0, written);
    drive.pages[{0, offsetPage}][3] ^= 0x80;
    Dumps dumps;
    const ReadBackResult result = CompareInfoBlockCopies(drive, written, sectors, 0, dumps.Sink());
    EXPECT_EQ(result.SubErrorCode, kErrorInfoBlockMismatch);
    ASSERT_EQ(dumps.files.size(), 1u);
    EXPECT_EQ(dumps.files[0], std::make_pair(std::string("ReadBackInfoBlockCore0_1st.bin"), size_t{sectors} * 512));
    // 64 reads are one whole copy: it is read to its end before being compared, and its mismatch
    // keeps the second from being read.
    EXPECT_EQ(drive.reads.size(), 64u);
  }
  {  // second copy changed
    FakeReader drive = DriveWithInfoCopies(sectors, 0, 32, 0, written);
    drive.pages[{1, offsetPage}][0] ^= 1;
    Dumps dumps;
    EXPECT_EQ(CompareInfoBlockCopies(drive, written, sectors, 0, dumps.Sink()).SubErrorCode, kErrorInfoBlockMismatch);
    ASSERT_EQ(dumps.files.size(), 1u);
    EXPECT_EQ(dumps.files[0].first, "ReadBackInfoBlockCore0_2nd.bin");
  }
  {  // an unreadable page stops the reading
    FakeReader drive = DriveWithInfoCopies(sectors, 0, 32, 0, written);
    drive.failingPage = {0, 10};
    Dumps dumps;
    EXPECT_EQ(CompareInfoBlockCopies(drive, written, sectors, 0, dumps.Sink()).SubErrorCode, kErrorReadFlashPage);
    // Pages 0 to 10 make 11 reads, the failing one included.
    EXPECT_EQ(drive.reads.size(), 11u);
    EXPECT_TRUE(dumps.files.empty());
  }
  for (bool noPageSize : {false, true}) {  // no drive information, or one without a page size: no page read
    FakeReader drive = DriveWithInfoCopies(sectors, 0, 32, 0, written);
    if (noPageSize) drive.driveInfo.pageSectors = 0;
    else drive.driveInfoFails = true;
    Dumps dumps;
    EXPECT_EQ(CompareInfoBlockCopies(drive, written, sectors, 0, dumps.Sink()).SubErrorCode, kErrorReadDriveInfo);
    EXPECT_TRUE(drive.reads.empty());
  }
}

TEST(StoredBlockCompareTest, AnInfoBlockShorterThanItsMPInfoOffsetComparesZeros) {
  const auto written = MPInfoBlock();
  FakeReader drive = DriveWithInfoCopies(16, 0, 32, 0, written);  // 8 KB; the offset lies far past it
  Dumps dumps;
  const ReadBackResult result = CompareInfoBlockCopies(drive, written, 16, 0, dumps.Sink());
  EXPECT_EQ(result.SubErrorCode, kErrorInfoBlockMismatch);
  ASSERT_EQ(dumps.files.size(), 1u);
  // The dump has the length of the block, 8192 bytes, although a page of this drive is 16384.
  EXPECT_EQ(dumps.files[0].second, 16u * 512);
}

}  // namespace
