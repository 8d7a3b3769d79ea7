/*
 * Allocates the zero-filled packet block; a failed allocation leaves bytes_ null.
 */
#include "device/NvmePacket.h"

#include <new>

NvmePacketBuffer::NvmePacketBuffer(uint32_t dataLength)
    : bytes_(new (std::nothrow) uint8_t[platform::kNvmePassThroughSize + size_t{dataLength}]()) {}
