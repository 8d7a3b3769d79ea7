#pragma once
// The data structures that the simulated controller returns: those of the NVMe base
// specification and the controller's vendor blocks, with the offsets of the fields it fills.
// They are the simulated drive's own model, kept apart from the station's layouts in device/ on
// purpose: a field that one side places wrongly then fails a test instead of agreeing with
// itself. Every field that the drive fills and the station reads is pinned by its offset both
// here and in the station's layout.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sim {

#pragma pack(push, 1)

// The controller's flash-ID block (vendor read C2h, sub-command 40h).
struct FlashIdBlock {
  uint8_t reserved0[4];      // bytes 0-3
  uint8_t runMode;           // byte 4: 0 ROM, 1 MPISP, 2 ISP
  uint8_t reserved5[43];     // bytes 5-47
  uint8_t entries[16][8];    // bytes 48-175: flash ids by CE x 4 + channel; byte 1 00h or FFh: none
  uint8_t reserved176[320];  // bytes 176-495
  char signature[8];         // bytes 496-503: the controller model ("QV5813")
  uint8_t reserved504[1544]; // bytes 504-2047
};
static_assert(sizeof(FlashIdBlock) == 2048);
static_assert(offsetof(FlashIdBlock, runMode) == 4);
static_assert(offsetof(FlashIdBlock, entries) == 48);
static_assert(offsetof(FlashIdBlock, signature) == 496);

// One of the 32 power state descriptors of Identify Controller.
struct PowerStateDescriptor {
  uint16_t mp;              // bytes 0-1: maximum power, in 0.01 W
  uint8_t reserved2;        // byte 2
  uint8_t flags;            // byte 3: bit 1 non-operational
  uint32_t enlat;           // bytes 4-7: entry latency, microseconds
  uint32_t exlat;           // bytes 8-11: exit latency, microseconds
  uint8_t rrt;              // byte 12: relative read throughput
  uint8_t rrl;              // byte 13: relative read latency
  uint8_t rwt;              // byte 14: relative write throughput
  uint8_t rwl;              // byte 15: relative write latency
  uint8_t reserved16[4];    // bytes 16-19
  uint16_t actp;            // bytes 20-21: active power
  uint8_t apwAps;           // byte 22: bits 2-0 the workload, bits 7-6 the scale
  uint8_t reserved23[9];    // bytes 23-31
};
static_assert(sizeof(PowerStateDescriptor) == 32);
static_assert(offsetof(PowerStateDescriptor, flags) == 3);
static_assert(offsetof(PowerStateDescriptor, enlat) == 4);
static_assert(offsetof(PowerStateDescriptor, exlat) == 8);
static_assert(offsetof(PowerStateDescriptor, rrt) == 12);
static_assert(offsetof(PowerStateDescriptor, rrl) == 13);
static_assert(offsetof(PowerStateDescriptor, rwt) == 14);
static_assert(offsetof(PowerStateDescriptor, rwl) == 15);
static_assert(offsetof(PowerStateDescriptor, actp) == 20);
static_assert(offsetof(PowerStateDescriptor, apwAps) == 22);

struct IdentifyController {
  uint16_t vid;             // bytes 0-1: PCI vendor id
  uint16_t ssvid;           // bytes 2-3: PCI subsystem vendor id
  char sn[20];              // bytes 4-23: serial number
  char mn[40];              // bytes 24-63: model number
  char fr[8];               // bytes 64-71: firmware revision
  uint8_t rab;              // byte 72
  uint8_t ieee[3];          // bytes 73-75
  uint8_t cmic;             // byte 76
  uint8_t mdts;             // byte 77: maximum data transfer size, a power of two of pages
  uint16_t cntlid;          // bytes 78-79
  uint32_t ver;             // bytes 80-83
  uint32_t rtd3r;           // bytes 84-87: resume latency, microseconds
  uint32_t rtd3e;           // bytes 88-91: entry latency, microseconds
  uint32_t oaes;            // bytes 92-95: optional asynchronous events
  uint32_t ctratt;          // bytes 96-99
  uint8_t reserved100[156]; // bytes 100-255
  uint16_t oacs;            // bytes 256-257: optional admin commands
  uint8_t acl;              // byte 258
  uint8_t aerl;             // byte 259
  uint8_t frmw;             // byte 260: firmware updates (bit 0 slot 1 read-only, bits 1-3 slots)
  uint8_t lpa;              // byte 261: log page attributes
  uint8_t elpe;             // byte 262: error log page entries, zero-based
  uint8_t npss;             // byte 263: power states, zero-based
  uint8_t avscc;            // byte 264
  uint8_t apsta;            // byte 265
  uint16_t wctemp;          // bytes 266-267: warning temperature, kelvin
  uint16_t cctemp;          // bytes 268-269: critical temperature, kelvin
  uint16_t mtfa;            // bytes 270-271
  uint32_t hmpre;           // bytes 272-275: host memory buffer, preferred, in 4 KB units
  uint32_t hmmin;           // bytes 276-279: host memory buffer, minimum
  uint64_t tnvmcap[2];      // bytes 280-295: total NVM capacity in bytes
  uint64_t unvmcap[2];      // bytes 296-311: NVM capacity not given to a namespace
  uint8_t reserved312[200]; // bytes 312-511
  uint8_t sqes;             // byte 512
  uint8_t cqes;             // byte 513
  uint16_t maxcmd;          // bytes 514-515
  uint32_t nn;              // bytes 516-519: number of namespaces
  uint16_t oncs;            // bytes 520-521: optional NVM commands
  uint16_t fuses;           // bytes 522-523
  uint8_t fna;              // byte 524: format NVM attributes
  uint8_t vwc;              // byte 525: volatile write cache
  uint16_t awun;            // bytes 526-527
  uint16_t awupf;           // bytes 528-529
  uint8_t nvscc;            // byte 530
  uint8_t reserved531[5];   // bytes 531-535
  uint32_t sgls;            // bytes 536-539
  uint8_t reserved540[228]; // bytes 540-767
  char subnqn[256];         // bytes 768-1023: NVM subsystem qualified name, NUL-padded
  uint8_t reserved1024[1024];// bytes 1024-2047
  PowerStateDescriptor psd[32];  // bytes 2048-3071
  uint8_t vs[1024];         // bytes 3072-4095: vendor specific
};
static_assert(sizeof(IdentifyController) == 4096);
static_assert(offsetof(IdentifyController, vid) == 0);
static_assert(offsetof(IdentifyController, ssvid) == 2);
static_assert(offsetof(IdentifyController, sn) == 4);
static_assert(offsetof(IdentifyController, mn) == 24);
static_assert(offsetof(IdentifyController, fr) == 64);
static_assert(offsetof(IdentifyController, rab) == 72);
static_assert(offsetof(IdentifyController, ieee) == 73);
static_assert(offsetof(IdentifyController, mdts) == 77);
static_assert(offsetof(IdentifyController, cntlid) == 78);
static_assert(offsetof(IdentifyController, ver) == 80);
static_assert(offsetof(IdentifyController, rtd3r) == 84);
static_assert(offsetof(IdentifyController, rtd3e) == 88);
static_assert(offsetof(IdentifyController, oaes) == 92);
static_assert(offsetof(IdentifyController, oacs) == 256);
static_assert(offsetof(IdentifyController, acl) == 258);
static_assert(offsetof(IdentifyController, aerl) == 259);
static_assert(offsetof(IdentifyController, frmw) == 260);
static_assert(offsetof(IdentifyController, lpa) == 261);
static_assert(offsetof(IdentifyController, elpe) == 262);
static_assert(offsetof(IdentifyController, npss) == 263);
static_assert(offsetof(IdentifyController, avscc) == 264);
static_assert(offsetof(IdentifyController, apsta) == 265);
static_assert(offsetof(IdentifyController, wctemp) == 266);
static_assert(offsetof(IdentifyController, cctemp) == 268);
static_assert(offsetof(IdentifyController, mtfa) == 270);
static_assert(offsetof(IdentifyController, hmpre) == 272);
static_assert(offsetof(IdentifyController, hmmin) == 276);
static_assert(offsetof(IdentifyController, tnvmcap) == 280);
static_assert(offsetof(IdentifyController, unvmcap) == 296);
static_assert(offsetof(IdentifyController, sqes) == 512);
static_assert(offsetof(IdentifyController, cqes) == 513);
static_assert(offsetof(IdentifyController, maxcmd) == 514);
static_assert(offsetof(IdentifyController, nn) == 516);
static_assert(offsetof(IdentifyController, vwc) == 525);
static_assert(offsetof(IdentifyController, nvscc) == 530);
static_assert(offsetof(IdentifyController, sgls) == 536);
static_assert(offsetof(IdentifyController, subnqn) == 768);
static_assert(offsetof(IdentifyController, psd) == 2048);

struct LbaFormat {
  uint16_t ms;     // meta-data size
  uint8_t lbads;   // data size, a power of two
  uint8_t rp;      // relative performance
};
static_assert(sizeof(LbaFormat) == 4);
static_assert(offsetof(LbaFormat, lbads) == 2);
static_assert(offsetof(LbaFormat, rp) == 3);

struct IdentifyNamespace {
  uint64_t nsze;            // bytes 0-7: size in blocks
  uint64_t ncap;            // bytes 8-15: capacity
  uint64_t nuse;            // bytes 16-23: utilization
  uint8_t nsfeat;           // byte 24
  uint8_t nlbaf;            // byte 25: number of LBA formats, zero-based
  uint8_t flbas;            // byte 26: formatted LBA size
  uint8_t mc;               // byte 27: metadata capabilities
  uint8_t dpc;              // byte 28: end-to-end protection capabilities
  uint8_t dps;              // byte 29: end-to-end protection type settings
  uint8_t nmic;             // byte 30
  uint8_t rescap;           // byte 31: reservation capabilities
  uint8_t fpi;              // byte 32: format progress indicator
  uint8_t dlfeat;           // byte 33: what a deallocated block reads
  uint16_t nawun;           // bytes 34-35
  uint16_t nawupf;          // bytes 36-37
  uint16_t nacwu;           // bytes 38-39
  uint16_t nabsn;           // bytes 40-41
  uint16_t nabo;            // bytes 42-43
  uint16_t nabspf;          // bytes 44-45
  uint16_t noiob;           // bytes 46-47
  uint64_t nvmcap[2];       // bytes 48-63: NVM capacity in bytes
  uint8_t reserved64[40];   // bytes 64-103
  uint8_t nguid[16];        // bytes 104-119
  uint8_t eui64[8];         // bytes 120-127
  LbaFormat lbaf[16];       // bytes 128-191
  uint8_t reserved192[832]; // bytes 192-1023
  uint8_t slcNamespace;     // byte 1024 (vendor specific): 1 for an SLC namespace, also in a create
  uint8_t reserved1025[3071];// bytes 1025-4095
};
static_assert(sizeof(IdentifyNamespace) == 4096);
static_assert(offsetof(IdentifyNamespace, nsze) == 0);
static_assert(offsetof(IdentifyNamespace, ncap) == 8);
static_assert(offsetof(IdentifyNamespace, nuse) == 16);
static_assert(offsetof(IdentifyNamespace, nlbaf) == 25);
static_assert(offsetof(IdentifyNamespace, flbas) == 26);
static_assert(offsetof(IdentifyNamespace, dlfeat) == 33);
static_assert(offsetof(IdentifyNamespace, noiob) == 46);
static_assert(offsetof(IdentifyNamespace, nvmcap) == 48);
static_assert(offsetof(IdentifyNamespace, nguid) == 104);
static_assert(offsetof(IdentifyNamespace, eui64) == 120);
static_assert(offsetof(IdentifyNamespace, lbaf) == 128);
static_assert(offsetof(IdentifyNamespace, slcNamespace) == 1024);

// The controller's drive-information block (vendor read C2h, sub-command 87h), with the bytes
// the simulated controller fills; the others are zero.
struct DriveInformation {
  uint8_t reserved0[11];     // bytes 0-10
  uint8_t cardMode;          // byte 11: 02h interleave, 04h multi-die, 10h SLC mode, ...
  uint8_t flashParameter;    // byte 12: 02h TLC, 08h toggle mode, 20h multi-plane, ...
  uint8_t flashOption;       // byte 13: 01h multi-plane read, 02h multi-plane program, 08h/10h cache
  uint8_t reserved14[2];     // bytes 14-15
  uint8_t channelMask;       // byte 16: bit n = channel n
  uint8_t ceMask;            // byte 17: bit n = CE n
  uint8_t reserved18;        // byte 18
  uint8_t planes;            // byte 19
  uint8_t channels;          // byte 20
  uint8_t chipEnables;       // byte 21
  uint8_t interleaveChannels;// byte 22
  uint8_t diesPerChipEnable; // byte 23
  uint8_t reserved24[8];     // bytes 24-31
  uint8_t infoBlockFlashBlock;  // byte 32
  uint8_t reserved33[9];     // bytes 33-41
  uint8_t mpInfoFlashBlock;  // byte 42
  uint8_t reserved43[7];     // bytes 43-49
  uint16_t flashBlocks;      // bytes 50-51: total FBlock number, entries of the erase-count table
  uint8_t reserved52[8];     // bytes 52-59
  uint16_t originalBadBlocks;// bytes 60-61
  uint16_t pretestBadBlocks; // bytes 62-63
  uint8_t reserved64[2];     // bytes 64-65
  uint8_t pageKilobytes;     // byte 66
  uint8_t pageSectors;       // byte 67: page size in 512-byte units
  uint8_t reserved68[2];     // bytes 68-69
  uint16_t pagesPerBlock;    // bytes 70-71
  uint16_t pageBytes;        // bytes 72-73
  uint8_t reserved74[2];     // bytes 74-75
  uint32_t namespaceGranularity;  // bytes 76-79: in logical blocks
  uint8_t reserved80[38];    // bytes 80-117
  uint8_t firstInfoBlockPage;// byte 118
  uint8_t reserved119[72];   // bytes 119-190
  uint8_t rdtInfoBlockPage;  // byte 191: the info block's page (of pageSectors) of the RDT result
  uint8_t reserved192[16];   // bytes 192-207
  uint8_t gpioFlags;         // byte 208: the GPIO check flags, bits 0 and 3
  uint8_t reserved209[31];   // bytes 209-239
  uint8_t flashId[6];        // bytes 240-245: the flash id, its maker code first
  uint8_t reserved246[266];  // bytes 246-511
  char version[16];          // bytes 512-527: the running firmware's version text
  uint8_t reserved528[3568]; // bytes 528-4095
};
static_assert(sizeof(DriveInformation) == 4096);
static_assert(offsetof(DriveInformation, cardMode) == 11);
static_assert(offsetof(DriveInformation, flashParameter) == 12);
static_assert(offsetof(DriveInformation, flashOption) == 13);
static_assert(offsetof(DriveInformation, channelMask) == 16);
static_assert(offsetof(DriveInformation, ceMask) == 17);
static_assert(offsetof(DriveInformation, planes) == 19);
static_assert(offsetof(DriveInformation, channels) == 20);
static_assert(offsetof(DriveInformation, chipEnables) == 21);
static_assert(offsetof(DriveInformation, interleaveChannels) == 22);
static_assert(offsetof(DriveInformation, diesPerChipEnable) == 23);
static_assert(offsetof(DriveInformation, infoBlockFlashBlock) == 32);
static_assert(offsetof(DriveInformation, mpInfoFlashBlock) == 42);
static_assert(offsetof(DriveInformation, flashBlocks) == 50);
static_assert(offsetof(DriveInformation, originalBadBlocks) == 60);
static_assert(offsetof(DriveInformation, pretestBadBlocks) == 62);
static_assert(offsetof(DriveInformation, pageKilobytes) == 66);
static_assert(offsetof(DriveInformation, pageSectors) == 67);
static_assert(offsetof(DriveInformation, pagesPerBlock) == 70);
static_assert(offsetof(DriveInformation, pageBytes) == 72);
static_assert(offsetof(DriveInformation, namespaceGranularity) == 76);
static_assert(offsetof(DriveInformation, firstInfoBlockPage) == 118);
static_assert(offsetof(DriveInformation, rdtInfoBlockPage) == 191);
static_assert(offsetof(DriveInformation, gpioFlags) == 208);
static_assert(offsetof(DriveInformation, flashId) == 240);
static_assert(offsetof(DriveInformation, version) == 512);

// The controller's PCIe configuration block (vendor read C2h, sub-command 90h, 512 bytes).
struct PcieConfigBlock {
  uint16_t vendorId;         // bytes 0-1
  uint16_t deviceId;         // bytes 2-3
  uint8_t reserved4[126];    // bytes 4-129
  uint8_t linkStatus;        // byte 130: bits 0-3 the link speed, bits 4-6 the link width
  uint8_t reserved131[381];  // bytes 131-511
};
static_assert(sizeof(PcieConfigBlock) == 512);
static_assert(offsetof(PcieConfigBlock, vendorId) == 0);
static_assert(offsetof(PcieConfigBlock, deviceId) == 2);
static_assert(offsetof(PcieConfigBlock, linkStatus) == 130);

// Log page 02h.
struct SmartHealthLog {
  uint8_t criticalWarning;        // byte 0
  uint16_t compositeTemperature;  // bytes 1-2, kelvin
  uint8_t availableSpare;         // byte 3, percent
  uint8_t availableSpareThreshold;// byte 4
  uint8_t percentageUsed;         // byte 5
  uint8_t reserved6[26];          // bytes 6-31
  uint64_t dataUnitsRead[2];      // bytes 32-47, thousands of 512-byte units
  uint64_t dataUnitsWritten[2];   // bytes 48-63
  uint64_t hostReadCommands[2];   // bytes 64-79
  uint64_t hostWriteCommands[2];  // bytes 80-95
  uint64_t controllerBusyTime[2]; // bytes 96-111
  uint64_t powerCycles[2];        // bytes 112-127
  uint64_t powerOnHours[2];       // bytes 128-143
  uint64_t unsafeShutdowns[2];    // bytes 144-159
  uint64_t mediaErrors[2];        // bytes 160-175
  uint64_t errorLogEntries[2];    // bytes 176-191
  uint32_t warningTemperatureTime;// bytes 192-195
  uint32_t criticalTemperatureTime; // bytes 196-199
  uint16_t temperatureSensor[8];  // bytes 200-215
  uint8_t reserved216[296];       // bytes 216-511
};
static_assert(sizeof(SmartHealthLog) == 512);
static_assert(offsetof(SmartHealthLog, compositeTemperature) == 1);
static_assert(offsetof(SmartHealthLog, availableSpare) == 3);
static_assert(offsetof(SmartHealthLog, availableSpareThreshold) == 4);
static_assert(offsetof(SmartHealthLog, percentageUsed) == 5);
static_assert(offsetof(SmartHealthLog, dataUnitsRead) == 32);
static_assert(offsetof(SmartHealthLog, dataUnitsWritten) == 48);
static_assert(offsetof(SmartHealthLog, hostReadCommands) == 64);
static_assert(offsetof(SmartHealthLog, hostWriteCommands) == 80);
static_assert(offsetof(SmartHealthLog, controllerBusyTime) == 96);
static_assert(offsetof(SmartHealthLog, powerCycles) == 112);
static_assert(offsetof(SmartHealthLog, powerOnHours) == 128);
static_assert(offsetof(SmartHealthLog, temperatureSensor) == 200);

// Vendor log page C6h (1024 bytes): the controller firmware's own counters, each a 64-bit
// little-endian number; the other bytes are reserved.
struct VendorLogC6 {
  uint8_t reserved0[8];           // bytes 0-7
  uint64_t reallocatedSectors;    // bytes 8-15
  uint8_t reserved16[80];         // bytes 16-95
  uint64_t hostWriteSectors;      // bytes 96-103
  uint64_t hostReadSectors;       // bytes 104-111
  uint8_t reserved112[128];       // bytes 112-239
  uint64_t tlcWriteSectors;       // bytes 240-247
  uint64_t slcWriteSectors;       // bytes 248-255
  uint8_t reserved256[112];       // bytes 256-367
  uint64_t averageEraseCount;     // bytes 368-375
  uint64_t maxEraseCount;         // bytes 376-383
  uint64_t minEraseCount;         // bytes 384-391
  uint8_t reserved392[200];       // bytes 392-591
  uint64_t waiInteger;            // bytes 592-599: write amplification, whole part
  uint64_t waiDecimal;            // bytes 600-607: and hundredths
  uint8_t reserved608[416];       // bytes 608-1023
};
static_assert(sizeof(VendorLogC6) == 1024);
static_assert(offsetof(VendorLogC6, reallocatedSectors) == 8);
static_assert(offsetof(VendorLogC6, hostWriteSectors) == 96);
static_assert(offsetof(VendorLogC6, hostReadSectors) == 104);
static_assert(offsetof(VendorLogC6, tlcWriteSectors) == 240);
static_assert(offsetof(VendorLogC6, slcWriteSectors) == 248);
static_assert(offsetof(VendorLogC6, averageEraseCount) == 368);
static_assert(offsetof(VendorLogC6, maxEraseCount) == 376);
static_assert(offsetof(VendorLogC6, minEraseCount) == 384);
static_assert(offsetof(VendorLogC6, waiInteger) == 592);
static_assert(offsetof(VendorLogC6, waiDecimal) == 600);

// Log page 01h, one entry.
struct ErrorLogEntry {
  uint64_t errorCount;        // bytes 0-7
  uint16_t submissionQueueId; // bytes 8-9
  uint16_t commandId;         // bytes 10-11
  uint16_t statusField;       // bytes 12-13
  uint16_t parameterErrorLocation; // bytes 14-15
  uint64_t lba;               // bytes 16-23
  uint32_t nsid;              // bytes 24-27
  uint8_t vendorSpecific;     // byte 28
  uint8_t reserved29[35];     // bytes 29-63
};
static_assert(sizeof(ErrorLogEntry) == 64);
static_assert(offsetof(ErrorLogEntry, nsid) == 24);

// Log page 03h.
struct FirmwareSlotLog {
  uint8_t afi;            // byte 0: active slot in bits 0-2, next slot in bits 4-6
  uint8_t reserved1[7];   // bytes 1-7
  char frs[7][8];         // bytes 8-63: revision of slots 1 to 7
  uint8_t reserved64[448];// bytes 64-511
};
static_assert(sizeof(FirmwareSlotLog) == 512);
static_assert(offsetof(FirmwareSlotLog, frs) == 8);

#pragma pack(pop)

// Status code types and the codes the simulated controller returns.
inline constexpr uint8_t kSctGeneric = 0, kSctCommandSpecific = 1;
inline constexpr uint8_t kScSuccess = 0x00, kScInvalidOpcode = 0x01, kScInvalidField = 0x02,
                         kScDataTransferError = 0x04, kScInvalidNamespace = 0x0B, kScLbaOutOfRange = 0x80;
inline constexpr uint8_t kScCommandSequenceError = 0x0C;
inline constexpr uint8_t kScInvalidFirmwareSlot = 0x06, kScInvalidFirmwareImage = 0x07, kScInvalidLogPage = 0x09,
                         kScInvalidFormat = 0x0A, kScNamespaceInsufficientCapacity = 0x15,
                         kScNamespaceIdUnavailable = 0x16, kScNamespaceAlreadyAttached = 0x18,
                         kScNamespaceNotAttached = 0x1A, kScControllerListInvalid = 0x1C;

// Copies a structure into a command's data from byte `offset` of the structure on; the data
// past its end read as zeros.
template <typename Structure>
void CopyOut(const Structure& structure, std::span<uint8_t> data, uint64_t offset = 0) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&structure);
  for (size_t i = 0; i < data.size(); ++i) data[i] = offset + i < sizeof structure ? bytes[offset + i] : 0;
}

// A 128-bit little-endian counter of a log page or an identify structure.
inline void Put128(uint64_t (&field)[2], uint64_t value) {
  field[0] = value;
  field[1] = 0;
}

}  // namespace sim
