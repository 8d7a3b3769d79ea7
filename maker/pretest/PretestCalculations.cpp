// The pretest library's calculations: bad-block bitmaps and counts, and the info block's size
// and contents. They work on the caller's buffers only, without a drive.
//
// The two info-block entries come in the two layouts of the library's builds (PretestLibrary.h);
// the one exported function reads its arguments as machine words and takes them in the layout of
// this build. The words after those both layouts share are variable arguments, taken one by one
// (a caller's fixed words reach them as they would named ones): a function that named more
// parameters than its caller passed may store into those stack slots, which lie in the caller's
// frame.

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "maker/common/MakerExport.h"
#include "maker/common/VendorSubCommands.h"
#include "maker/pretest/PretestDrives.h"
#include "maker/pretest/PretestLibrary.h"

QVX_PRETEST_STEP_ENTRIES(MAKER_DECLARE_EXPORT)

using namespace maker;
using Word = uintptr_t;

// The 14 named words are those both layouts share. The Halvard2 layout then has one more word, the
// size of the bad-block list, which moves the words after it by one.
MAKER_EXPORT uint8_t CalculateInfoBlockBufSizeEntry(Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word,
                                                    Word, Word, Word, ...) __asm__("_QvxPtestCalculateInfoBlockBufSize");
// Here 24 words are shared, and the bad-block list takes two more in the Halvard2 layout, its
// buffer and its size.
MAKER_EXPORT uint8_t GenInfoBlockBufEntry(Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word,
                                          Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, ...)
    __asm__("_QvxPtestGenInfoBlockBuf");

namespace {
// Rounds up to whole sectors: 0 bytes take 0 sectors, 512 take 1 and 513 take 2.
uint32_t SectorsOf(uint32_t bytes) { return (bytes + kSectorBytes - 1) / kSectorBytes; }
// A 32-bit argument may leave the upper half of its machine word undefined, so only the low 32
// bits are used.
uint32_t Number(Word word) { return static_cast<uint32_t>(word); }
uint8_t* Buffer(Word word) { return reinterpret_cast<uint8_t*>(word); }

// The data-type buffer: the sector count of each piece of the info block, as u16.
constexpr uint16_t kDataTypeBytes = 64;
// Seven characters and the terminating zero fill bytes 0 to 7 of the header sector, so the sector
// count can follow at byte 8.
constexpr char kInfoBlockMark[] = "QVXINFO";

// One piece of the info block: its bytes and the sectors it takes.
struct Piece {
  const uint8_t* data;
  size_t bytes;
};

// Sets a bit in the bitmap when at least one source has it, so 0x01 and 0x04 at the same position
// give 0x05. A source shorter than the bitmap leaves the bytes past its end to the others, and a
// longer one is cut off at the bitmap's size.
bool BitmapPieces(std::initializer_list<std::pair<uint8_t*, uint32_t>> sources, uint8_t* bitmap, uint32_t sectors,
                  uint8_t* status) {
  if (!bitmap) {
    SetStatus(status, kStatusBadArgument, 0);
    return false;
  }
  // The bitmap is cleared before the sources are read, so it must not share memory with one of
  // them.
  std::memset(bitmap, 0, SectorBytes(sectors));
  for (auto [source, sourceSectors] : sources) {
    // A null source fails the call even when its sector count is 0; the bitmap then holds what the
    // sources before it gave.
    if (!source) {
      SetStatus(status, kStatusBadArgument, 0);
      return false;
    }
    size_t bytes = std::min(SectorBytes(sectors), SectorBytes(sourceSectors));
    for (size_t i = 0; i < bytes; ++i) bitmap[i] |= source[i];
  }
  return true;
}

// Counts the set bits, one for each bad block: the bytes 0x03 and 0x80 give 3. Zero sectors give a
// count of 0 and still succeed.
bool CountBadBlocks(const uint8_t* badBlockStatus, uint32_t sectors, uint8_t* countInfo, uint32_t countBytes,
                    uint8_t* status) {
  if (!badBlockStatus || !countInfo || countBytes < 4) {
    SetStatus(status, kStatusBadArgument, 0);
    return false;
  }
  uint32_t count = 0;
  for (size_t i = 0; i < SectorBytes(sectors); ++i) count += static_cast<uint32_t>(std::popcount(badBlockStatus[i]));
  std::memset(countInfo, 0, countBytes);
  // Stored low byte first whatever the machine's byte order: 300, which is 0x12C, becomes 2C 01 00
  // 00. Bytes of countInfo past the fourth stay zero.
  for (int i = 0; i < 4; ++i) countInfo[i] = static_cast<uint8_t>(count >> (8 * i));
  return true;
}

// The info block: a header sector (mark and sector count), then each piece from a sector
// boundary; the data-type buffer lists the pieces' sectors.
bool BuildInfoBlock(const std::vector<Piece>& pieces, uint8_t* dataType, uint8_t* infoBlock, uint32_t infoSectors,
                    uint8_t* status) {
  if (!dataType || !infoBlock) {
    SetStatus(status, kStatusBadArgument, 0);
    return false;
  }
  std::memset(infoBlock, 0, SectorBytes(infoSectors));
  std::memset(dataType, 0, kDataTypeBytes);
  // The first piece starts at byte 512, behind the header sector. A piece of 256 bytes takes one
  // whole sector there, so the next one starts at byte 1024.
  size_t at = kSectorBytes;
  for (size_t i = 0; i < pieces.size(); ++i) {
    uint32_t sectors = SectorsOf(static_cast<uint32_t>(pieces[i].bytes));
    // Tested before the copy, so nothing is written past the info block. Byte 1 of the status
    // names the piece that did not fit, counted from 1. GenInfoBlockBufEntry's first piece takes
    // one sector, so fewer than 2 info sectors end here with byte 1 at 1.
    if (at + SectorBytes(sectors) > SectorBytes(infoSectors)) {
      SetStatus(status, kStatusBadArgument, static_cast<uint8_t>(i + 1));
      return false;
    }
    // A piece without data still takes its sectors, left as zeros, and its entry in the data-type
    // buffer, so the place of the later pieces does not depend on it.
    if (pieces[i].data) std::memcpy(infoBlock + at, pieces[i].data, pieces[i].bytes);
    // The 64 bytes have room for 32 entries of two bytes, low byte first; the 13 pieces of
    // GenInfoBlockBufEntry use the first 26.
    if (2 * i + 1 < kDataTypeBytes) {
      dataType[2 * i] = static_cast<uint8_t>(sectors);
      dataType[2 * i + 1] = static_cast<uint8_t>(sectors >> 8);
    }
    at += SectorBytes(sectors);
  }
  // Written only after the pieces have fitted, so a block that ran out of room keeps a header
  // sector of zeros and carries no mark.
  std::memcpy(infoBlock, kInfoBlockMark, sizeof kInfoBlockMark);
  std::memcpy(infoBlock + 8, &infoSectors, sizeof infoSectors);
  return true;
}
}  // namespace

uint8_t QvxPtestGenBadBlockBitMap(uint8_t* parameterTable, uint8_t* orgStatus, uint32_t orgSectors,
                                  uint8_t* eraseStatus, uint32_t eraseSectors, uint8_t* programStatus,
                                  uint32_t programSectors, uint8_t* totalStatus, uint32_t totalSectors, uint8_t* bitmap,
                                  uint32_t bitmapSectors, uint8_t* status) {
  // The parameter table takes no part in the calculation; it is passed on only with the call's
  // arguments.
  return Calculation(
      "QvxPtestGenBadBlockBitMap", status,
      [&] {
        return BitmapPieces({{orgStatus, orgSectors},
                             {eraseStatus, eraseSectors},
                             {programStatus, programSectors},
                             {totalStatus, totalSectors}},
                            bitmap, bitmapSectors, status);
      },
      parameterTable, orgStatus, orgSectors, eraseStatus, eraseSectors, programStatus, programSectors, totalStatus,
      totalSectors, bitmap, bitmapSectors, status);
}

// The count of bad blocks marked in the status as a u32.
uint8_t QvxPtestCalBadBlockCnt(uint8_t* badBlockStatus, uint32_t sectors, uint8_t* countInfo, uint32_t countBytes,
                               uint8_t* status) {
  return Calculation(
      "QvxPtestCalBadBlockCnt", status,
      [&] { return CountBadBlocks(badBlockStatus, sectors, countInfo, countBytes, status); }, badBlockStatus, sectors,
      countInfo, countBytes, status);
}

uint8_t QvxPtestCalBadBlockCnt2(uint8_t* driveSettingTable, uint8_t* parameterTable, uint8_t* badBlockStatus,
                                uint32_t sectors, uint8_t* countInfo, uint32_t countBytes, uint8_t* status) {
  // Gives the same count as QvxPtestCalBadBlockCnt, since neither table is used in counting.
  return Calculation(
      "QvxPtestCalBadBlockCnt2", status,
      [&] { return CountBadBlocks(badBlockStatus, sectors, countInfo, countBytes, status); }, driveSettingTable,
      parameterTable, badBlockStatus, sectors, countInfo, countBytes, status);
}

// Sectors of the info block: the header sector and every piece rounded up to whole sectors.
uint8_t CalculateInfoBlockBufSizeEntry(Word infoSectors, Word dataTypeBytes, Word parameterTable, Word infoBuffer,
                                       Word bootIspBytes, Word a, Word seedBytes, Word orgSectors, Word eraseSectors,
                                       Word programSectors, Word totalSectors, Word bitmapSectors, Word diffAddrBytes,
                                       Word infoDataBytes, ...) {
  // The layout must be known before the variable words are read, because it decides what the first
  // of them means.
  bool halvard2 = Halvard2Layout();
  std::va_list rest;
  va_start(rest, infoDataBytes);
  // Each va_arg has a statement of its own, as the words must be taken in argument order. Without
  // the Halvard2 layout no word is taken here, and the size of 0 adds no sectors below.
  const Word badBlockListBytes = halvard2 ? va_arg(rest, Word) : 0;
  const Word rdtSectors = va_arg(rest, Word);
  const Word core0 = va_arg(rest, Word);
  const Word core1 = va_arg(rest, Word);
  // The status pointer is the last word, so a wrong layout or a skipped word above would make
  // another argument pass for it.
  const Word statusWord = va_arg(rest, Word);
  va_end(rest);
  uint8_t* status = Buffer(statusWord);
  auto work = [&] {
    if (!infoSectors || !dataTypeBytes) {
      SetStatus(status, kStatusBadArgument, 0);
      return false;
    }
    // The first 1 is the header sector and the second the info buffer, whose 256 bytes take one
    // sector. With 1000 bytes of boot ISP (2 sectors), 512 of seed (1), one sector for each of the
    // five status and bitmap counts and the rest 0, the sum is 2 + 2 + 1 + 5 = 10. The result fits
    // what BuildInfoBlock needs when the same sizes are passed there and its ISP piece has core0 +
    // core1 sectors.
    uint32_t sectors = 1 + 1 + SectorsOf(Number(bootIspBytes)) + SectorsOf(Number(seedBytes)) + Number(orgSectors) +
                       Number(eraseSectors) + Number(programSectors) + Number(totalSectors) + Number(bitmapSectors) +
                       SectorsOf(Number(diffAddrBytes)) + SectorsOf(Number(infoDataBytes)) +
                       SectorsOf(Number(badBlockListBytes)) + Number(rdtSectors) + Number(core0) + Number(core1);
    *reinterpret_cast<uint32_t*>(infoSectors) = sectors;
    *reinterpret_cast<uint16_t*>(dataTypeBytes) = kDataTypeBytes;
    return true;
  };
  // The record follows the argument order of the layout in use: 19 words here, 18 below without
  // the bad-block list's size. The 32-bit values go through Number so that stray upper halves do
  // not get into it.
  if (halvard2) {
    const std::vector<uint64_t> recorded = {infoSectors, dataTypeBytes, parameterTable, infoBuffer, Number(bootIspBytes), Number(a),
                           Number(seedBytes), Number(orgSectors), Number(eraseSectors), Number(programSectors),
                           Number(totalSectors), Number(bitmapSectors), Number(diffAddrBytes), Number(infoDataBytes),
                           Number(badBlockListBytes), Number(rdtSectors), Number(core0), Number(core1), statusWord};
    return RunCalculation("QvxPtestCalculateInfoBlockBufSize", status, recorded, work);
  }
  const std::vector<uint64_t> recorded = {infoSectors, dataTypeBytes, parameterTable, infoBuffer, Number(bootIspBytes), Number(a),
                         Number(seedBytes), Number(orgSectors), Number(eraseSectors), Number(programSectors),
                         Number(totalSectors), Number(bitmapSectors), Number(diffAddrBytes), Number(infoDataBytes),
                         Number(rdtSectors), Number(core0), Number(core1), statusWord};
  return RunCalculation("QvxPtestCalculateInfoBlockBufSize", status, recorded, work);
}

uint8_t GenInfoBlockBufEntry(Word dataType, Word infoBuffer, Word infoBlock, Word infoSectors, Word bootIsp,
                             Word bootIspBytes, Word parameterTable, Word a, Word seed, Word seedBytes, Word orgStatus,
                             Word orgSectors, Word eraseStatus, Word eraseSectors, Word programStatus,
                             Word programSectors, Word totalStatus, Word totalSectors, Word bitmap, Word bitmapSectors,
                             Word totalDiffAddrTable, Word diffAddrBytes, Word infoData, Word infoDataBytes, ...) {
  bool halvard2 = Halvard2Layout();
  std::va_list rest;
  va_start(rest, infoDataBytes);
  // Both words of the list are read, or neither; taking only one would shift the words that
  // follow.
  const Word badBlockList = halvard2 ? va_arg(rest, Word) : 0;
  const Word badBlockListBytes = halvard2 ? va_arg(rest, Word) : 0;
  const Word rdtResult = va_arg(rest, Word);
  const Word rdtSectors = va_arg(rest, Word);
  const Word isp = va_arg(rest, Word);
  const Word ispSectors = va_arg(rest, Word);
  uint8_t* status = Buffer(va_arg(rest, Word));
  va_end(rest);
  // The order here is the order in the info block and in the data-type buffer. Without the
  // Halvard2 layout the bad-block list is a null piece of 0 bytes: it takes no sectors but keeps
  // its entry, so the RDT result has entry 11, counted from 0, in both layouts.
  std::vector<Piece> pieces = {
      {Buffer(infoBuffer), 256},
      {Buffer(bootIsp), Number(bootIspBytes)},
      {Buffer(seed), Number(seedBytes)},
      {Buffer(orgStatus), SectorBytes(Number(orgSectors))},
      {Buffer(eraseStatus), SectorBytes(Number(eraseSectors))},
      {Buffer(programStatus), SectorBytes(Number(programSectors))},
      {Buffer(totalStatus), SectorBytes(Number(totalSectors))},
      {Buffer(bitmap), SectorBytes(Number(bitmapSectors))},
      {Buffer(totalDiffAddrTable), Number(diffAddrBytes)},
      {Buffer(infoData), Number(infoDataBytes)},
      {Buffer(badBlockList), Number(badBlockListBytes)},
      {Buffer(rdtResult), SectorBytes(Number(rdtSectors))},
      {Buffer(isp), SectorBytes(Number(ispSectors))},
  };
  // Only describes the work; the caller's buffers are not touched until RunCalculation runs it,
  // which it does not do when a fault fails the call.
  auto work = [&] { return BuildInfoBlock(pieces, Buffer(dataType), Buffer(infoBlock), Number(infoSectors), status); };
  std::vector<uint64_t> recorded = {dataType,      infoBuffer,         infoBlock,    Number(infoSectors),
                                    bootIsp,       Number(bootIspBytes), parameterTable, Number(a),
                                    seed,          Number(seedBytes),  orgStatus,    Number(orgSectors),
                                    eraseStatus,   Number(eraseSectors), programStatus, Number(programSectors),
                                    totalStatus,   Number(totalSectors), bitmap,     Number(bitmapSectors),
                                    totalDiffAddrTable, Number(diffAddrBytes), infoData, Number(infoDataBytes)};
  // Inserted between the shared words and the rest, where the arguments stand in the call, which
  // makes 31 recorded words instead of 29.
  if (halvard2) recorded.insert(recorded.end(), {badBlockList, Number(badBlockListBytes)});
  recorded.insert(recorded.end(), {rdtResult, Number(rdtSectors), isp, Number(ispSectors), RecordedArgument(status)});
  return RunCalculation("QvxPtestGenInfoBlockBuf", status, recorded, work);
}
