#pragma once
// The RDT result of one drive as the pretest library reads it back from the flash (163,840
// bytes, little-endian), its bad-block records, the checks the workers apply to it, and the
// per-port status of an RDT-result read.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One bad block found by the RDT run: 32 bytes, of which the station uses bytes 0-15.
struct RdtBadBlockRecord {
  uint8_t LoopNumber;       // byte 0
  uint8_t FailType;         // byte 1: 0 erase, 1 program, 2 read
  uint8_t Mode;             // byte 2: 0 SLC, 2 TLC
  uint8_t ChannelCe;        // byte 3: channel in the high nibble, chip enable in the low one
  uint8_t LunPlane;         // byte 4: LUN in the high nibble, plane in the low one
  uint8_t MaxEccBits;       // byte 5: kRdtEccUncorrectable when the data could not be corrected
  uint16_t Block;           // bytes 6-7
  uint16_t Page;            // bytes 8-9: meaningless for erase fails
  uint8_t Temperature;      // byte 10, degrees C
  uint8_t Unshown11[4];     // bytes 11-14: moved with the record by the sort, never shown
  uint8_t TimeOut;          // byte 15: nonzero when the operation timed out
  uint8_t Unused16[16];     // bytes 16-31: the sort leaves them in place
};

inline constexpr uint8_t kRdtEccUncorrectable = 0xFE;
inline constexpr uint32_t kRdtBadBlockRecordBytesSorted = 16;
inline constexpr uint32_t kMaxRdtBadBlockRecords = 4096;

// Fail-flag bits of RdtResultBlock::FailFlags; no bit set is a pass.
inline constexpr uint16_t kRdtFailFlashTimeOut = 1u << 1;
inline constexpr uint16_t kRdtFailTotalOverThreshold = 1u << 4;
inline constexpr uint16_t kRdtFailEraseOverThreshold = 1u << 5;
inline constexpr uint16_t kRdtFailProgramOverThreshold = 1u << 6;
inline constexpr uint16_t kRdtFailReadOverThreshold = 1u << 7;
inline constexpr uint16_t kRdtFailTemperatureOverThreshold = 1u << 14;
inline constexpr uint16_t kRdtFailVdtError = 1u << 15;

// Bits of RdtResultBlock::TestItems.
inline constexpr uint8_t kRdtTestErase = 1u << 0;
inline constexpr uint8_t kRdtTestProgram = 1u << 1;
inline constexpr uint8_t kRdtTestRead = 1u << 2;
inline constexpr uint8_t kRdtWriteAllThenRead = 1u << 7;  // clear: one block written and read at a time

// Per-die tables: 4 chip enables x 4 channels x 4 dies, chip enable first.
inline constexpr int kRdtChipEnables = 4;
inline constexpr int kRdtChannels = 4;
inline constexpr int kRdtDies = 4;
inline constexpr int kRdtDieCount = kRdtChipEnables * kRdtChannels * kRdtDies;

struct RdtResultBlock {
  char Signature[4];                  // bytes 0-3: kRdtSignature
  uint8_t Unused4[4];
  uint8_t Finished;                   // byte 8: 1 once the RDT run has ended
  uint8_t MaxTemperature;             // byte 9, degrees C
  uint16_t FailFlags;                 // bytes 10-11: kRdtFail... bits, 0 = pass
  uint16_t RunHours;                  // bytes 12-13
  uint16_t RunSecondsInHour;          // bytes 14-15
  uint8_t Unused16[16];
  uint16_t TotalFailCount;            // bytes 32-33: the bad-block records in use
  uint16_t EraseFailCount;            // bytes 34-35
  uint16_t ProgramFailCount;          // bytes 36-37
  uint16_t ReadFailCount;             // bytes 38-39
  uint8_t Unused40[8];
  uint8_t MaxEccBits[kRdtChipEnables][kRdtChannels][kRdtDies];  // bytes 48-111
  uint8_t Unused112[544];
  // Bytes 656-688: the RDT section of the light-switch option block (its bytes 0xE00-0xE20)
  // as the drive used it.
  uint8_t SlcLoopCount;               // byte 656
  uint8_t TestItems;                  // byte 657: kRdtTest... bits and kRdtWriteAllThenRead
  uint8_t Unused658[2];
  uint8_t ReferenceMode;              // byte 660: 0 reference total bad, 1 no reference
  uint8_t SlcEccThreshold;            // byte 661, bits
  uint8_t TlcEccThreshold;            // byte 662, bits
  uint8_t TemperatureThreshold;       // byte 663, degrees C; 0 = none
  uint16_t TotalFailThreshold;        // bytes 664-665; 0 = none (so for the three below)
  uint16_t EraseFailThreshold;        // bytes 666-667
  uint16_t ProgramFailThreshold;      // bytes 668-669
  uint16_t ReadFailThreshold;         // bytes 670-671
  uint8_t Unused672[16];
  uint8_t TlcLoopCount;               // byte 688
  uint8_t Unused689[1391];
  uint16_t SlcProgramTimeMax[kRdtChipEnables][kRdtChannels][kRdtDies];  // bytes 2080-2207
  uint16_t TlcProgramTimeMax[kRdtChipEnables][kRdtChannels][kRdtDies];  // bytes 2208-2335
  uint8_t Unused2336[30432];
  RdtBadBlockRecord BadBlocks[kMaxRdtBadBlockRecords];  // bytes 32768-163839
};

// The status of a port's RDT-result read, 74 bytes, as the worker's read leaves it.
struct RdtReadStatusRecord {
  uint8_t ReadResult;          // byte 0: kRdtReadSucceeded, kRdtReportCheckFailed or another failure code
  uint8_t LibraryErrorCode;    // byte 1: with kRdtReportCheckFailed, the library's RDT error code
  char FirmwareVersion[8];     // bytes 2-9: the RDT firmware version text
  char FailureText[64];        // bytes 10-73: for the other failures
};

#pragma pack(pop)

static_assert(sizeof(RdtBadBlockRecord) == 32);
static_assert(offsetof(RdtBadBlockRecord, Block) == 6);
static_assert(offsetof(RdtBadBlockRecord, Page) == 8);
static_assert(offsetof(RdtBadBlockRecord, Temperature) == 10);
static_assert(offsetof(RdtBadBlockRecord, TimeOut) == 15);

static_assert(sizeof(RdtResultBlock) == 163840);
static_assert(offsetof(RdtResultBlock, Finished) == 8);
static_assert(offsetof(RdtResultBlock, MaxTemperature) == 9);
static_assert(offsetof(RdtResultBlock, FailFlags) == 10);
static_assert(offsetof(RdtResultBlock, RunHours) == 12);
static_assert(offsetof(RdtResultBlock, RunSecondsInHour) == 14);
static_assert(offsetof(RdtResultBlock, TotalFailCount) == 32);
static_assert(offsetof(RdtResultBlock, EraseFailCount) == 34);
static_assert(offsetof(RdtResultBlock, ProgramFailCount) == 36);
static_assert(offsetof(RdtResultBlock, ReadFailCount) == 38);
static_assert(offsetof(RdtResultBlock, MaxEccBits) == 48);
static_assert(offsetof(RdtResultBlock, SlcLoopCount) == 656);
static_assert(offsetof(RdtResultBlock, TestItems) == 657);
static_assert(offsetof(RdtResultBlock, ReferenceMode) == 660);
static_assert(offsetof(RdtResultBlock, SlcEccThreshold) == 661);
static_assert(offsetof(RdtResultBlock, TlcEccThreshold) == 662);
static_assert(offsetof(RdtResultBlock, TemperatureThreshold) == 663);
static_assert(offsetof(RdtResultBlock, TotalFailThreshold) == 664);
static_assert(offsetof(RdtResultBlock, EraseFailThreshold) == 666);
static_assert(offsetof(RdtResultBlock, ProgramFailThreshold) == 668);
static_assert(offsetof(RdtResultBlock, ReadFailThreshold) == 670);
static_assert(offsetof(RdtResultBlock, TlcLoopCount) == 688);
static_assert(offsetof(RdtResultBlock, SlcProgramTimeMax) == 2080);
static_assert(offsetof(RdtResultBlock, TlcProgramTimeMax) == 2208);
static_assert(offsetof(RdtResultBlock, BadBlocks) == 32768);

static_assert(sizeof(RdtReadStatusRecord) == 74);
static_assert(offsetof(RdtReadStatusRecord, FirmwareVersion) == 2);
static_assert(offsetof(RdtReadStatusRecord, FailureText) == 10);

inline constexpr char kRdtSignature[4] = {'R', 'D', 'T', '@'};

inline constexpr uint8_t kRdtReadSucceeded = 0x00;
inline constexpr uint8_t kRdtReportCheckFailed = 0x20;

// The read status of every UI port after the last RDT-result read run.
extern RdtReadStatusRecord PortRdtReadStatus[12];

bool HasRDTSignature(const RdtResultBlock& block);
bool IsRDTFinished(const RdtResultBlock& block);
bool IsRDTResultPass(const RdtResultBlock& block);

// The bad-block records in use: the stored total fail count, at most the 4096 the block holds.
uint32_t RdtBadBlockRecordsInUse(const RdtResultBlock& block);

// Checks the per-die program-time maxima against the limits (compared as signed numbers).
// Every SLC value above slcLimit sets flags bit 0, every TLC value above tlcLimit flags bit 1,
// and either makes the result false. slcMax is the largest SLC value within the limit; tlcMax
// holds the largest TLC value within the limit in its low 16 bits and the maximum it replaced
// in its high 16 bits. A check that is off leaves its maximum 0.
bool CheckRDTMaxEcc(const RdtResultBlock& block, bool slcCheck, int32_t slcLimit, bool tlcCheck,
                    int32_t tlcLimit, uint32_t& slcMax, uint32_t& tlcMax, uint8_t& flags);
