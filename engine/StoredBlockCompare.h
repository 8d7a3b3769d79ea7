#pragma once
// The read-back compares after the MP info block and the info block were written: the stored MP
// info page and both stored info-block copies must begin with the first 8 bytes of the MP info
// block the station wrote. All reads go through the device layer, so the failures record only
// an error code.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "engine/StepCodes.h"

class QV5813RN;

// The drive's reads the compares use; 0 = success.
class StoredBlockReader {
 public:
  virtual ~StoredBlockReader() = default;
  virtual int ReadDriveInfo(void* buffer, uint32_t length) = 0;
  // One page of the stored system data, `mode` choosing the copy (0 and 1 the info-block copies,
  // 2 the MP info block).
  virtual int ReadStoredPage(void* buffer, uint32_t length, uint32_t block, uint32_t page, uint8_t mode) = 0;
};

// The reads of a port's controller object.
class ControllerBlockReader : public StoredBlockReader {
 public:
  explicit ControllerBlockReader(QV5813RN& controller) : controller_(controller) {}
  int ReadDriveInfo(void* buffer, uint32_t length) override;
  int ReadStoredPage(void* buffer, uint32_t length, uint32_t block, uint32_t page, uint8_t mode) override;

 private:
  QV5813RN& controller_;
};

struct ReadBackResult {
  bool Passed = true;
  uint8_t SubErrorCode = 0;  // the last failure's code, 0 when passed
  void Fail(uint8_t code) {
    Passed = false;
    SubErrorCode = code;
  }
};

// Receives each read-back that differs, with its file name.
using ReadBackDump = std::function<void(std::string_view name, std::span<const uint8_t> bytes)>;

// The stored MP info page against the written block. Every failure is recorded and the compare
// goes on (a later code replaces an earlier one): an unreadable drive information or page is
// compared as zeros.
ReadBackResult CompareMPInfoData(StoredBlockReader& reader, std::span<const uint8_t> mpInfoBlock,
                                 const ReadBackDump& dump);

// Both stored info-block copies (infoBlockSectors long) against the written MP info block, at the
// MP info offset that the core-0 length chooses; ends at the first failure.
ReadBackResult CompareInfoBlockCopies(StoredBlockReader& reader, std::span<const uint8_t> mpInfoBlock,
                                      uint32_t infoBlockSectors, int32_t ispCore0Length, const ReadBackDump& dump);

// Where the MP info lies inside a stored info-block copy.
uint32_t InfoBlockMPInfoOffset(int32_t ispCore0Length);
