#pragma once
// The controller's vendor commands that the maker's libraries send (sub-command in CDW12 of
// C0h no data, C1h write, C2h read), as the controller's firmware knows them (sim/README.md,
// "The controller's state").

#include <cstddef>
#include <cstdint>

namespace maker {

// C0h
inline constexpr uint8_t kSubForceRom = 0x01, kSubResetCpu = 0x02, kSubSramTest = 0x03, kSubEraseBlock = 0x04;
// C1h
inline constexpr uint8_t kSubWriteMpInfo = 0x58, kSubCodeDownload = 0x88, kSubDownloadIsp = 0x89,
                         kSubSaveInfoBlock = 0x8A, kSubWriteRam = 0x8B, kSubProgramSpi = 0x8C, kSubWritePage = 0x8D;
// C2h
inline constexpr uint8_t kSubReadFlashId = 0x40, kSubReadFlashPage = 0x4E, kSubReadEraseCounts = 0x53,
                         kSubReadMpInfo = 0x58, kSubScanBadBlocks = 0x60, kSubConnectivity = 0x61,
                         kSubReadRam = 0x62, kSubReadInfoBlock = 0x63, kSubRdtReport = 0x64, kSubProgramTimes = 0x65,
                         kSubGrade = 0x66, kSubDriveInfo = 0x87;
// CDW13 of the return to the ROM: the controller runs it at once.
inline constexpr uint32_t kForceRomNow = 1;
// The bad-block scan's CDW13, and the selector of a stored flash page (CDW12 bits 8-15).
inline constexpr uint32_t kScanOriginal = 0, kScanErase = 1, kScanTotal = 2;
inline constexpr uint32_t kStoredPageSelector = 0x81;

inline constexpr uint32_t kFlashIdBlockBytes = 2048, kDriveInfoBytes = 4096, kMpInfoBytes = 8192, kSectorBytes = 512;
inline constexpr uint32_t kFlashIdRunModeByte = 4;
// The bytes of a transfer of `sectors` sectors.
inline constexpr size_t SectorBytes(uint32_t sectors) { return size_t{sectors} * kSectorBytes; }

}  // namespace maker
