/*
 * Answers ATA commands from a task file against a sector store. Execute assembles address and
 * count from the registers, then identifies the drive or moves sectors between the store and the
 * host's data. Status and error are written back into the same task file, and a refused command
 * moves no data.
 */
#include "sim/AtaDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"

namespace sim {

namespace {

constexpr uint8_t kStatusReady = 0x50;  // DRDY and DSC
constexpr uint8_t kStatusErr = 0x01;
constexpr uint8_t kErrorAbort = 0x04;

// An IDENTIFY text: padded with spaces, the two bytes of every word swapped.
void PutAtaText(uint8_t* field, size_t length, const std::string& text) {
  std::memset(field, ' ', length);
  std::memcpy(field, text.data(), std::min(length, text.size()));
  // Firmware "1.0" in its 8-byte field is padded to "1.0" and five spaces, then stored as ".1", "
  // 0" and four spaces.
  for (size_t i = 0; i + 1 < length; i += 2) std::swap(field[i], field[i + 1]);
}

// A word of the 256 of IDENTIFY DEVICE.
void PutWord(uint8_t (&identify)[512], int word, uint16_t value) {
  platform::StoreLe16(identify, 2 * static_cast<size_t>(word), value);
}

}  // namespace

// media_ reads settings_, not the moved-from parameter; this relies on settings_ being declared
// first.
AtaDevice::AtaDevice(AtaDeviceSettings settings)
    : settings_(std::move(settings)), media_(settings_.capacitySectors, 512) {}

void AtaDevice::Identify(std::span<uint8_t> data) const {
  uint8_t identify[512] = {};
  PutWord(identify, 0, 0x0040);
  PutWord(identify, 2, settings_.specificConfiguration);
  PutAtaText(identify + 20, 20, settings_.serial);
  PutAtaText(identify + 46, 8, settings_.firmware);
  PutAtaText(identify + 54, 40, settings_.model);
  PutWord(identify, 49, 0x0300);  // DMA and LBA
  // 28-bit addressing cannot express more, so larger drives report the cap here and their full
  // size in words 100 to 103. For 2000000 sectors (0x1E8480), word 60 is 0x8480 and word 61 is
  // 0x001E.
  uint64_t sectors28 = std::min<uint64_t>(settings_.capacitySectors, 0x0FFFFFFF);
  PutWord(identify, 60, static_cast<uint16_t>(sectors28));
  PutWord(identify, 61, static_cast<uint16_t>(sectors28 >> 16));
  PutWord(identify, 83, 0x0400);  // 48-bit addresses
  for (int i = 0; i < 4; ++i) PutWord(identify, 100 + i, static_cast<uint16_t>(settings_.capacitySectors >> (16 * i)));
  std::memcpy(data.data(), identify, std::min(data.size(), sizeof identify));
}

void AtaDevice::Execute(AtaTaskFile& taskFile, std::span<uint8_t> data) {
  auto fail = [&] {
    taskFile.status = kStatusReady | kStatusErr;
    taskFile.error = kErrorAbort;
  };
  taskFile.status = kStatusReady;
  taskFile.error = 0;
  uint64_t lba = taskFile.lbaLow | taskFile.lbaMid << 8 | uint64_t{taskFile.lbaHigh} << 16;
  uint64_t count = taskFile.count;
  // The lba48 flag, not the command code, decides how the registers are read. The previous
  // registers supply address bits 24 to 47 and the high byte of the count.
  if (taskFile.lba48) {
    lba |= uint64_t{taskFile.previousLbaLow} << 24 | uint64_t{taskFile.previousLbaMid} << 32 |
           uint64_t{taskFile.previousLbaHigh} << 40;
    count |= uint64_t{taskFile.previousCount} << 8;
    // A zero count asks for the maximum: 65536 sectors here, 256 in the 28-bit form.
    if (count == 0) count = 65536;
  } else {
    // The low four bits of the device register are address bits 24 to 27.
    lba |= uint64_t{taskFile.device & 0x0Fu} << 24;
    if (count == 0) count = 256;
  }
  switch (taskFile.command) {
    case 0xEC:  // IDENTIFY DEVICE
      if (data.size() < 512) return fail();
      return Identify(data);
    case 0x20:  // READ SECTORS
    case 0xC8:  // READ DMA
    case 0x25:  // READ DMA EXT
    case 0x30:  // WRITE SECTORS
    case 0xCA:  // WRITE DMA
    case 0x35: {  // WRITE DMA EXT
      // Both checks come before any transfer, so a bad range or a short buffer aborts the whole
      // command. At most 65536 sectors make 32 MiB, so the product cannot overflow.
      if (!media_.InRange(lba, count) || data.size() < count * 512) return fail();
      bool write = taskFile.command == 0x30 || taskFile.command == 0xCA || taskFile.command == 0x35;
      if (write) {
        media_.Write(lba, data.first(count * 512));
      } else {
        media_.Read(lba, data.first(count * 512));
      }
      return;
    }
    default: return fail();
  }
}

}  // namespace sim
