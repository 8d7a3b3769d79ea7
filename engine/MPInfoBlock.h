#pragma once
// The 8 KB MP info block that a run writes to every drive (its layout: engine/MPInfoLayout.h):
// the light-switch half, also embedded in the ISP image, and the MP info area, both first as
// loaded from the firmware files. The configuration record is mapped onto the light-switch half
// by ApplyConfigToLightSwitchBlock; its two writers (the Linux tool's file set and the per-port
// preparation) fill the identity fields and the MP info area themselves with the helpers below.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "config/LightSwitchBlock.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "engine/MPFileStore.h"
#include "engine/MPInfoLayout.h"

using MPInfoBlockBytes = std::span<uint8_t, kMPInfoBlockSize>;

// Where the light-switch half lies inside an ISP image (core 1, then core 0): 64 KB before the
// end of core 0, with the image layout measured when System.ini was read.
inline constexpr size_t kLightSwitchFromCore0End = 0x10000;
// The 16 bytes inside the core-0 image that name the firmware; its first 8 are the revision.
inline constexpr size_t kFirmwareNameInCore0 = 0xFFF0;
inline constexpr size_t kFirmwareNameSize = 16;

// The main window's texts that the block takes, as the run start or the Linux file set read
// them from the parameter page.
struct MPInfoPageSettings {
  std::string FwRevision;  // Edit_FWRevision; blank: the revision the ISP image carries
  // Edit_PciVID, Edit_PciDID, Edit_PciSSVID, Edit_PciSSID, Edit_NVMeVID, Edit_NVMeSSVID.
  std::string PciIds[6];
  std::string ModelName;    // EDT_ModelName
  std::string PsidText;     // EDT_PsidSet
  std::string SerialStart;  // EDT_SNStart; the "20 Bytes" rule advances it for the next port
  std::string SerialMask;   // EDT_SNMask
  std::string GuidText;     // EDT_Guid, 32 hex digits
};

// Maps the configuration onto the light-switch half in nine groups (general, PCIe, NVMe
// identity, security, power and thermal, protection, VDT, platform, RDT); the first eight run
// with ModifyISPCID (VDT also needs ModifyVDT), the RDT group with ProgramRDT. Reads the station
// options of SystemIniSetting; touches no byte of the MP info area. An index outside its table
// (NPSS, the PS0 clocks) leaves its field as it was. The numbers SmartTemperatureValue and
// TestBlockCnt must be numbers where they apply (CheckConfigurationForMPInfo); otherwise
// platform::ConvertError is raised with the block partly written.
void ApplyConfigToLightSwitchBlock(_TestProcedureStruct config, MPInfoBlockBytes block);

// What the run start and the Linux file set refuse before they write any block, with a message
// naming the configuration key in `refusal`: a SmartTemperatureValue or TestBlockCnt that is no
// number where the block takes it, and, with [OPTION] FWAuthentication and [FWAuth]
// EnableFWAuth, authentication offsets that are not all different.
bool CheckConfigurationForMPInfo(const _TestProcedureStruct& config, const __SYSTEM_INI& options,
                                 std::string& refusal);

// The 8-byte firmware revision: the first 8 of the image's firmware name bytes when the page's
// revision is blank, else the first 8 characters of `configured` with NULs (and the bytes past
// its end) as spaces.
void FirmwareRevision(std::span<const uint8_t, kFirmwareNameSize> firmwareName, std::string_view pageRevision,
                      std::string_view configured, std::span<uint8_t, 8> revision);

// The bytes of a hex-id text ("1A2B" gives 2Bh, 1Ah): `count` pairs, the last pair first; a
// pair past the text's end gives 0.
void StoreHexIdReversed(std::span<uint8_t> to, std::string_view text, size_t count);

// The bytes of a hex text pair by pair in order (a GUID's 32 digits give 16 bytes); a pair
// past the text's end gives 0.
void StoreHexPairs(std::span<uint8_t> to, std::string_view text);

// The MP info area fields both writers fill alike: the drive-setting table's first 400h bytes,
// the flash part name, the authentication offsets (with FWAuthentication and EnableFWAuth), the
// version texts, the two core lengths in KB as decimal text, the firmware revision and the six
// ids of the page. Called after the writer's own area fields: the Linux file set's EUI-64 text
// ends on 1270h, where the revision goes.
void FillCommonMPInfoFields(MPInfoBlockBytes block, std::span<const uint8_t> driveSettingTable,
                            const _TestProcedureStruct& config, const __SYSTEM_INI& options, int32_t core0Length,
                            int32_t core1Length, std::span<const uint8_t, 8> fwRevision,
                            const MPInfoPageSettings& page);

// Copies the light-switch half into an ISP image buffer (core 1, then core 0) 64 KB before the
// end of core 0, by the lengths of the images the buffer holds. False, with the reason in
// `refusal` and the image unchanged, when core 0 is shorter than 64 KB or that lies outside the
// buffer.
bool EmbedLightSwitchHalf(std::span<const uint8_t> lightSwitchHalf, std::span<uint8_t> ispImage, size_t core1Length,
                          size_t core0Length, std::string& refusal);
