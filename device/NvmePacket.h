#pragma once
// The NVMe pass-through packet: the one in-memory form of an NVMe command in the station, a
// 152-byte header (the miniport packet layout) followed by the data and one spare byte.

#include <cstdint>
#include <memory>

#include "platform/NvmeMiniport.h"

using NvmePassThroughPacket = platform::NvmePassThroughIoctl;

// Opcode bits 0 and 1 give the direction of an NVMe command's data.
inline bool NvmeOpcodeWritesData(uint8_t opcode) { return (opcode & 0x01) != 0; }
inline bool NvmeOpcodeReadsData(uint8_t opcode) { return (opcode & 0x02) != 0; }

// A zeroed packet with room for dataLength bytes of data; when the memory runs out it holds
// none (IsAllocated false) and the caller fails its request.
class NvmePacketBuffer {
 public:
  explicit NvmePacketBuffer(uint32_t dataLength);

  bool IsAllocated() const { return bytes_ != nullptr; }
  NvmePassThroughPacket* Packet() { return reinterpret_cast<NvmePassThroughPacket*>(bytes_.get()); }
  uint8_t* Data() { return Packet()->DataBuffer(); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
};
