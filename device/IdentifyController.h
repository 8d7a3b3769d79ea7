#pragma once
// The Identify Controller data structure of the NVMe standard (revision 1.3 layout, 4096 bytes)
// with its 32 power state descriptors, as the drive returns it. Numbers are little-endian, as
// the host's; texts are blank-padded and not terminated.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct PowerStateDescriptor {
  uint16_t mp;              // bytes 0-1: maximum power
  uint8_t reserved2;        // byte 2
  uint8_t flags;            // byte 3: bit 0 the maximum power's scale (MXPS), bit 1 non-operational (NOPS)
  uint32_t enlat;           // bytes 4-7: entry latency
  uint32_t exlat;           // bytes 8-11: exit latency
  uint8_t rrt;              // byte 12, bits 4-0: relative read throughput
  uint8_t rrl;              // byte 13, bits 4-0: relative read latency
  uint8_t rwt;              // byte 14, bits 4-0: relative write throughput
  uint8_t rwl;              // byte 15, bits 4-0: relative write latency
  uint16_t idlp;            // bytes 16-17: idle power
  uint8_t ips;              // byte 18, bits 7-6: idle power scale
  uint8_t reserved19;       // byte 19
  uint16_t actp;            // bytes 20-21: active power
  uint8_t apwAps;           // byte 22: bits 2-0 active power workload, bits 7-6 active power scale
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
static_assert(offsetof(PowerStateDescriptor, idlp) == 16);
static_assert(offsetof(PowerStateDescriptor, actp) == 20);
static_assert(offsetof(PowerStateDescriptor, apwAps) == 22);

inline constexpr int kPowerStateDescriptorCount = 32;

struct IdentifyController {
  uint16_t vid;                  // bytes 0-1: PCI vendor id
  uint16_t ssvid;                // bytes 2-3: PCI subsystem vendor id
  char sn[20];                   // bytes 4-23: serial number
  char mn[40];                   // bytes 24-63: model number
  char fr[8];                    // bytes 64-71: firmware revision
  uint8_t rab;                   // byte 72
  uint8_t ieee[3];               // bytes 73-75: IEEE OUI, lowest byte first
  uint8_t cmic;                  // byte 76
  uint8_t mdts;                  // byte 77
  uint16_t cntlid;               // bytes 78-79
  uint32_t ver;                  // bytes 80-83
  uint32_t rtd3r;                // bytes 84-87
  uint32_t rtd3e;                // bytes 88-91
  uint32_t oaes;                 // bytes 92-95: optional asynchronous events
  uint32_t ctratt;               // bytes 96-99
  uint8_t reserved100[12];       // bytes 100-111
  uint8_t fguid[16];             // bytes 112-127
  uint8_t reserved128[128];      // bytes 128-255
  uint16_t oacs;                 // bytes 256-257: optional admin commands
  uint8_t acl;                   // byte 258
  uint8_t aerl;                  // byte 259
  uint8_t frmw;                  // byte 260: firmware updates
  uint8_t lpa;                   // byte 261: log page attributes
  uint8_t elpe;                  // byte 262
  uint8_t npss;                  // byte 263
  uint8_t avscc;                 // byte 264
  uint8_t apsta;                 // byte 265
  uint16_t wctemp;               // bytes 266-267
  uint16_t cctemp;               // bytes 268-269
  uint16_t mtfa;                 // bytes 270-271
  uint32_t hmpre;                // bytes 272-275
  uint32_t hmmin;                // bytes 276-279
  uint8_t tnvmcap[16];           // bytes 280-295
  uint8_t unvmcap[16];           // bytes 296-311
  uint32_t rpmbs;                // bytes 312-315
  uint16_t edstt;                // bytes 316-317
  uint8_t reserved318[2];        // bytes 318-319
  uint16_t kas;                  // bytes 320-321
  uint16_t hctma;                // bytes 322-323
  uint16_t mntmt;                // bytes 324-325
  uint16_t mxtmt;                // bytes 326-327
  uint32_t sanicap;              // bytes 328-331
  uint8_t reserved332[180];      // bytes 332-511
  uint8_t sqes;                  // byte 512
  uint8_t cqes;                  // byte 513
  uint16_t maxcmd;               // bytes 514-515
  uint32_t nn;                   // bytes 516-519
  uint16_t oncs;                 // bytes 520-521: optional NVM commands
  uint16_t fuses;                // bytes 522-523
  uint8_t fna;                   // byte 524
  uint8_t vwc;                   // byte 525
  uint16_t awun;                 // bytes 526-527
  uint16_t awupf;                // bytes 528-529
  uint8_t nvscc;                 // byte 530
  uint8_t reserved531;           // byte 531
  uint16_t acwu;                 // bytes 532-533
  uint8_t reserved534[2];        // bytes 534-535
  uint32_t sgls;                 // bytes 536-539
  uint8_t reserved540[228];      // bytes 540-767
  char subnqn[256];              // bytes 768-1023
  uint8_t reserved1024[1024];    // bytes 1024-2047
  PowerStateDescriptor psd[kPowerStateDescriptorCount];  // bytes 2048-3071
  uint8_t vs[1024];              // bytes 3072-4095: vendor specific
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
static_assert(offsetof(IdentifyController, fguid) == 112);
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
static_assert(offsetof(IdentifyController, rpmbs) == 312);
static_assert(offsetof(IdentifyController, kas) == 320);
static_assert(offsetof(IdentifyController, sanicap) == 328);
static_assert(offsetof(IdentifyController, sqes) == 512);
static_assert(offsetof(IdentifyController, cqes) == 513);
static_assert(offsetof(IdentifyController, maxcmd) == 514);
static_assert(offsetof(IdentifyController, nn) == 516);
static_assert(offsetof(IdentifyController, vwc) == 525);
static_assert(offsetof(IdentifyController, nvscc) == 530);
static_assert(offsetof(IdentifyController, acwu) == 532);
static_assert(offsetof(IdentifyController, sgls) == 536);
static_assert(offsetof(IdentifyController, subnqn) == 768);
static_assert(offsetof(IdentifyController, psd) == 2048);

#pragma pack(pop)
