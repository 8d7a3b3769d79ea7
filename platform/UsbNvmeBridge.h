#pragma once
// The request blocks of the controller maker's USB-to-NVMe bridge, as the station and the
// maker's libraries send them: a 1,024-byte command block to the bridge's buffer 0 with SCSI
// WRITE BUFFER (mode 0xFF), data or GPIO blocks through buffer 1 and the status reply of a
// tunnelled command from buffer 2.

#include <cstddef>
#include <cstdint>

#include "platform/ByteOrder.h"
#include "platform/NvmeMiniport.h"

namespace platform {

inline constexpr uint8_t kBridgeBufferMode = 0xFF;
inline constexpr uint8_t kBridgeCommandBuffer = 0;
inline constexpr uint8_t kBridgeDataBuffer = 1;
inline constexpr uint8_t kBridgeStatusBuffer = 2;
inline constexpr uint32_t kBridgeBlockSize = 1024;

// GPIO sub-commands.
inline constexpr uint8_t kGpioDrivePower = 2;   // write: 0 off, 1 on
inline constexpr uint8_t kGpioPresence = 4;     // read: dword at reply byte 4
inline constexpr uint8_t kGpioBeforePowerOff = 5;  // write: value 0
inline constexpr uint8_t kGpioBridgeInfo = 6;   // read, 512-byte reply: dword at byte 4
inline constexpr uint8_t kGpioSerial = 7;       // read: text at reply bytes 13-42

#pragma pack(push, 1)
struct BridgeCommandBlock {
  NvmeCommand command;  // zero for a GPIO request
  uint32_t timeoutSeconds;
  uint8_t queueOrGpio;  // 0 admin, 1 I/O; the sub-command of a GPIO request
  uint8_t reserved[955];
};
static_assert(sizeof(BridgeCommandBlock) == kBridgeBlockSize);
static_assert(offsetof(BridgeCommandBlock, timeoutSeconds) == 64);
static_assert(offsetof(BridgeCommandBlock, queueOrGpio) == 68);

struct BridgeStatusReply {
  char signature[4];  // "NVMe"
  uint8_t flags;      // bit 0: the completion is valid
  uint8_t reserved1[3];
  NvmeCompletion completion;
  uint8_t reserved2[1000];
};
static_assert(sizeof(BridgeStatusReply) == kBridgeBlockSize);
static_assert(offsetof(BridgeStatusReply, completion) == 8);

struct BridgeGpioBlock {
  char signature[4];  // "GPIO"
  uint8_t data[1020];  // a write's 16-bit value at bytes 4-5; a read's reply data from byte 4

  uint32_t Dword() const { return LoadLe32(data); }
};
static_assert(sizeof(BridgeGpioBlock) == kBridgeBlockSize);
#pragma pack(pop)

inline constexpr size_t kGpioSerialOffset = 13;
inline constexpr size_t kGpioSerialLength = 30;

}  // namespace platform
