/*
 * Checks the functions that interpret an RDT result block, using blocks built in memory and no
 * drive. Some tests write raw bytes and so pin the stored layout, while others set fields and
 * exercise the logic on top of it. The functions share no state: each gets the block and reports
 * through its return value or output arguments.
 */
#include "engine/RdtResultBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

namespace {

// make_unique value-initialises the block, so what a test leaves unset reads as zero. The program
// time rows depend on that for the dies they do not list.
std::unique_ptr<RdtResultBlock> ZeroBlock() { return std::make_unique<RdtResultBlock>(); }

TEST(RdtResultBlockTest, SignatureFinishedAndPassAreReadFromTheirBytes) {
  // The three answers are independent: a block with a wrong signature can still read as finished
  // and passed, so a caller has to ask for the signature as well.
  struct Case {
    const char* signature;
    uint8_t finished;
    uint16_t failFlags;
    bool hasSignature, isFinished, isPass;
  };
  const Case cases[] = {
      {"RDT@", 1, 0x0000, true, true, true},
      {"RDT@", 0, 0x0000, true, false, true},   // signature, run not ended
      {"RDT@", 2, 0x0000, true, false, true},   // only 1 counts as finished
      {"rdt@", 1, 0x0000, false, true, true},
      {"RDT\0", 1, 0x0000, false, true, true},
      {"RDT@", 1, 0x0012, true, true, false},
      {"RDT@", 1, 0x8000, true, true, false},
  };
  for (const Case& c : cases) {
    auto block = ZeroBlock();
    uint8_t* bytes = reinterpret_cast<uint8_t*>(block.get());
    // Copies exactly four bytes without looking for a terminator, which lets a row place a zero in
    // the last one.
    std::memcpy(bytes, c.signature, 4);
    bytes[8] = c.finished;
    // The flags are stored low byte first: 0x8000 becomes 00 at byte 10 and 80 at byte 11.
    bytes[10] = c.failFlags & 0xFF;
    bytes[11] = c.failFlags >> 8;
    EXPECT_EQ(HasRDTSignature(*block), c.hasSignature) << c.signature;
    EXPECT_EQ(IsRDTFinished(*block), c.isFinished) << int(c.finished);
    EXPECT_EQ(IsRDTResultPass(*block), c.isPass) << c.failFlags;
    EXPECT_EQ(block->FailFlags, c.failFlags);
  }
}

TEST(RdtResultBlockTest, FailFlagBitsNameTheirReasons) {
  EXPECT_EQ(0x0012, kRdtFailFlashTimeOut | kRdtFailTotalOverThreshold);
  EXPECT_EQ(0x8000, kRdtFailVdtError);
  // Beyond the two flags of 0x0012 the other four together must cover 0x40E0, that is bits 5, 6, 7
  // and 14.
  EXPECT_EQ(0x40F2, kRdtFailFlashTimeOut | kRdtFailTotalOverThreshold | kRdtFailEraseOverThreshold |
                        kRdtFailProgramOverThreshold | kRdtFailReadOverThreshold |
                        kRdtFailTemperatureOverThreshold);
}

TEST(RdtResultBlockTest, RecordsInUseStopAtTheBlocksCapacity) {
  // The stored count is 16 bits wide and can exceed the 4096 records of the block; 5000 gives
  // 4096, so a loop over the result stays inside the array.
  const std::pair<uint16_t, uint32_t> cases[] = {{0, 0}, {1, 1}, {4095, 4095}, {4096, 4096}, {5000, 4096}, {0xFFFF, 4096}};
  for (auto [stored, inUse] : cases) {
    auto block = ZeroBlock();
    block->TotalFailCount = stored;
    EXPECT_EQ(RdtBadBlockRecordsInUse(*block), inUse) << stored;
  }
}

// Die index (chip enable x 16 + channel x 4 + die) -> program time.
using DieValues = std::map<int, uint16_t>;

TEST(RdtResultBlockTest, ProgramTimeMaximaAgainstTheirLimits) {
  struct Case {
    const char* what;
    DieValues slc, tlc;
    bool slcCheck;
    int32_t slcLimit;
    bool tlcCheck;
    int32_t tlcLimit;
    bool pass;
    // Values over the limit set a flag and are left out of the maximum: SLC 100, 300, 200 against
    // 250 gives 200. The TLC result also carries the maximum it last replaced in its upper half,
    // so 5, 9, 7 against 8 gives 5 << 16 | 7.
    uint32_t slcMax, tlcMax;
    // Bit 0 reports SLC over its limit and bit 1 TLC.
    uint8_t flags;
  };
  const Case cases[] = {
      {"TLC 5, 9, 7 against 8", {}, {{0, 5}, {1, 9}, {2, 7}}, false, 0, true, 8, false, 0, 5u << 16 | 7, 0x02},
      {"both checks off", {{0, 900}}, {{0, 900}}, false, 1, false, 1, true, 0, 0, 0},
      {"SLC over the limit", {{0, 100}, {5, 300}, {63, 200}}, {}, true, 250, false, 0, false, 200, 0, 0x01},
      {"SLC equal to the limit passes", {{0, 100}, {63, 300}}, {}, true, 300, false, 0, true, 300, 0, 0},
      {"negative SLC limit: every value is over", {{3, 1}}, {}, true, -1, false, 0, false, 0, 0, 0x01},
      {"values above 32767 stay positive", {{0, 0xFFFF}}, {{0, 0x8000}, {1, 0xFFFF}}, true, 0x7FFFFFFF, true,
       0xFFFF, true, 0xFFFF, 0x8000FFFFu, 0},
      {"TLC maximum keeps the one it replaced, not the runner-up", {}, {{0, 9}, {1, 5}, {2, 7}}, false, 0, true,
       10, true, 0, 9, 0},
      {"both over", {{10, 50}}, {{20, 60}}, true, 40, true, 40, false, 0, 0, 0x03},
      {"negative TLC limit", {}, {}, false, 0, true, -5, false, 0, 0, 0x02},
  };
  for (const Case& c : cases) {
    auto block = ZeroBlock();
    // Splits the flat index into chip enable, channel and die: 63 goes to [3][3][3] and 5 to
    // [0][1][1].
    for (auto [die, value] : c.slc) block->SlcProgramTimeMax[die / 16][die / 4 % 4][die % 4] = value;
    for (auto [die, value] : c.tlc) block->TlcProgramTimeMax[die / 16][die / 4 % 4][die % 4] = value;
    // Filled with junk so that the function must set its outputs itself, even when both checks are
    // off.
    uint32_t slcMax = 0xDEAD, tlcMax = 0xDEAD;
    uint8_t flags = 0xEE;
    EXPECT_EQ(CheckRDTMaxEcc(*block, c.slcCheck, c.slcLimit, c.tlcCheck, c.tlcLimit, slcMax, tlcMax, flags), c.pass)
        << c.what;
    EXPECT_EQ(slcMax, c.slcMax) << c.what;
    EXPECT_EQ(tlcMax, c.tlcMax) << c.what;
    EXPECT_EQ(flags, c.flags) << c.what;
  }
}

TEST(RdtResultBlockTest, ProgramTimesAreReadInStoredLittleEndianOrder) {
  auto block = ZeroBlock();
  uint8_t* bytes = reinterpret_cast<uint8_t*>(block.get());
  // The SLC table begins at byte 2080 with 64 two-byte entries, so its last is at 2206 and the TLC
  // table follows at 2208. Writing at both sides of that border catches a shift of either table.
  bytes[2080 + 2 * 63] = 0x34;  // last SLC die
  bytes[2080 + 2 * 63 + 1] = 0x12;
  bytes[2208] = 0x78;  // first TLC die
  bytes[2209] = 0x56;
  uint32_t slcMax, tlcMax;
  uint8_t flags;
  EXPECT_TRUE(CheckRDTMaxEcc(*block, true, 0x7FFF, true, 0x7FFF, slcMax, tlcMax, flags));
  EXPECT_EQ(slcMax, 0x1234u);
  EXPECT_EQ(tlcMax, 0x5678u);
}

}  // namespace
