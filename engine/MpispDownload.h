#pragma once
// Bringing a drive into the MPISP firmware: the controller back to its ROM from whatever it runs,
// then an MPISP image into its RAM in packets through the device layer. And the probe that tells
// whether a drive keeps an RDT result that the pretest should use.

#include <cstdint>
#include <span>

#include "engine/DllEntryPoints.h"
#include "engine/HandleSlotRef.h"
#include "engine/StepCodes.h"

class QV5810;

inline constexpr int32_t kDefaultMpispPacketBytes = 16384;  // a packet size of 0 or less

// Downloads `length` bytes of the image (at most its 256 KB) in packets of `packetBytes`; 0 on
// success, else the error code of the failing command. The device layer moves whole dwords, so
// the length goes to it rounded up to whole sectors of the zero-filled copy.
uint8_t DownloadMPISPBySmallPacket(QV5810& controller, std::span<const uint8_t> image, int32_t length,
                                   int32_t packetBytes);

// True when the drive does not run the RDT firmware and its stored MP info block keeps the RDT
// result; false as well on any failing read. The drive information read stays in `driveInfo`.
bool ProbeRdtResult(const DllEntryTable& entries, HandleSlotRef slot, std::span<uint8_t, 1024> driveInfo,
                    uint8_t* statusTable);
