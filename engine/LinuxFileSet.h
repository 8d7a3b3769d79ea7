#pragma once
// The file set for the production tool that runs on Linux: the tables, images and the filled MP
// info block that a run would use, written as plain files into "File For Linux Tool/" of the
// program folder, and the ISP and RDT packages (core 1, then core 0, each package buffer
// 200400h bytes). Built from the run-file store and the configuration; nothing goes to a drive.
// Main thread, while no worker runs: it changes the store's MP info block and ISP image, which
// the run start loads again afterwards.
//
// With [OPTION] LargeCore1Isp a plain ISP package carries a digest descriptor inside core 1:
// u32 at 294h the start of the hashed region (4000h, past the descriptor, where the
// authentication block's digest also starts), u32 at 298h its length (to the package's end), and
// the region's SHA-256 at 2A0h.

#include "device/OperatorMessage.h"
#include "engine/LoadMPFiles.h"
#include "engine/MPFileStore.h"
#include "engine/MPInfoBlock.h"

inline constexpr const char* kLinuxToolFolder = "File For Linux Tool/";
inline constexpr size_t kLinuxPackageSize = 0x200400;

// Loads the run files, builds the drive-setting table and the MP info block of the store, and
// writes the whole set: DriveSettingTable.bin, the boot and MPISP images, the ISP packages, the
// RDT package, MPInfo5813RN.bin, I2CTable.bin and SeedTab_Final.bin. A routine that fails goes
// on with the next files after telling its message. 1 when every file was written; 0 after a
// message when a file was not, when the configuration is refused (CheckConfigurationForMPInfo),
// when the run files cannot be loaded (what LoadMPFiles tells, then "Load Bin File Fail";
// nothing written), or when the table or the block cannot be built.
int WriteLinuxFileSet(RunFileStore& store, const RunFileInputs& inputs, const MPInfoPageSettings& page,
                      const OperatorMessageSink& tell);

// The ISP packages: 5813RN_ISP_Package.bin and 5813RN_ISP_Package_A2.bin with the core-0 files
// in LsCoreBin/, from the core images of Firmware/, the A1 and A2 core-0 variants when present,
// the retry table and the store's light-switch half; with [OPTION] FWAuthentication and
// EnableFWAuth only the authenticated packages. False after telling its message when a file is
// missing or could not be written.
bool SaveISPBinForLinux(const RunFileStore& store, const RunFileInputs& inputs, const MPInfoPageSettings& page,
                        const OperatorMessageSink& tell);

// 5813RN_RDT_Package.bin from the RDT core images, the retry table and, with [OPTION] ShowRXBIST
// and EnableRXBIST, the BIST image (also written as RX_BIST.bin). False after telling its message
// when a file is missing or could not be written.
bool SaveRDTBinForLinux(const RunFileInputs& inputs, const OperatorMessageSink& tell);
