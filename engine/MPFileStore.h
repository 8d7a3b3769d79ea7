#pragma once
// The run-file store: the production files of one run and the flash record of the chosen flash
// part. One instance, zeroed when the main window is created, filled on the main thread before
// a run (LoadMPFiles, engine/LoadMPFiles.h) and read-only while the workers run.

#include <cstddef>
#include <cstdint>
#include <string>

#include "device/FlashDatabase.h"
#include "engine/VersionText.h"

inline constexpr size_t kBootIspImageSize = 65536;
inline constexpr size_t kMpIspImageSize = 262144;
// Each ISP heap buffer: core-1 image followed by the core-0 image.
inline constexpr size_t kIspImageBufferSize = 2098176;
inline constexpr size_t kSeedTableSize = 8192;
inline constexpr size_t kDriveSettingTableSize = 6144;
inline constexpr size_t kDriveSettingTemplateSize = 2048;  // the part read from and written to files
inline constexpr size_t kMPInfoBlockSize = 8192;
inline constexpr size_t kMPInfoImageSize = 4096;  // the second half: Firmware/MPINFO.bin
inline constexpr size_t kSpiImageSize = 65536;
inline constexpr size_t kI2CTableSize = 512;
inline constexpr size_t kManufacturingKeyFileSize = 1024;
// The RX built-in self-test image (Firmware/RX_BIST.bin) and where it goes inside a core-0 image.
inline constexpr size_t kRxBistImageSize = 0x30000;
inline constexpr size_t kRxBistInCore0 = 0x60000;

struct RunFileStore {
  uint8_t BootIspImage[kBootIspImageSize];  // Firmware/BootISP5813.bin
  // Set by each of the three boot ISP reads in turn, so it ends as the A2 image's length.
  int32_t BootIspLength;
  uint8_t MpIspImage[kMpIspImageSize];  // Firmware/MPISP5813.bin
  int32_t MpIspLength;
  uint8_t RxMpIspImage[kMpIspImageSize];  // Firmware/MPISP5813_RX.bin, Halvard mode without Brevik
  int32_t RxMpIspLength;
  // Heap buffers of kIspImageBufferSize bytes (AllocateIspImageBuffers): the run's ISP image,
  // and the A1 and A2 core-0 images.
  uint8_t* IspImageBuffer;
  uint8_t* IspImageBufferA1;
  uint8_t* IspImageBufferA2;
  int32_t IspTotalLength;  // IspCore1Length + IspCore0Length
  int32_t IspCore0Length;
  int32_t IspCore1Length;
  // 0 until an image was read, -1 after one that could not be; a missing file keeps the value.
  int32_t IspA1Length;
  int32_t IspA2Length;
  uint8_t SeedTable[kSeedTableSize];  // Tables/SeedTable2304.bin or Tables/SeedTable1536.bin
  int32_t SeedTableLength;
  // The template DriveSetting/DriveSettingTable.bin in the first 2048 bytes, the rest zero.
  uint8_t DriveSettingTable[kDriveSettingTableSize];
  // Bytes 0-4095 the light-switch option block, 4096-8191 the MP info image Firmware/MPINFO.bin.
  uint8_t MPInfoBlock[kMPInfoBlockSize];
  uint8_t SpiImage[kSpiImageSize];        // Firmware/SPI5813RN.bin
  uint8_t BootIspA1Image[kBootIspImageSize];  // Firmware/BootISP5813A1.bin
  uint8_t BootIspA2Image[kBootIspImageSize];  // Firmware/BootISP5813A2.bin
  uint8_t I2CTable[kI2CTableSize];        // Tables/I2CTable.bin
  uint8_t ManufacturingKeyFile[kManufacturingKeyFileSize];  // Firmware/ManufacturingFwKey.bin
  // The chosen flash part, loaded by the flash list (TMainForm::CMB_FlashListChange); its 512
  // bytes from kFlashRecordParameterOffset go unchanged into the drive-setting table.
  ::FlashRecord FlashRecord;
};

extern RunFileStore MPFileStore;

// Written by LoadMPFiles beside the store: the GetFlashType code of the chosen part, the last
// 16 bytes of the MPISP image, bytes 16-31 of the A1 and A2 boot ISP images, and the run's
// test-result folder "<AppDir>TestResult/PtestLogFile_Drive<yyyy_mm_dd>".
extern uint32_t RunFlashType;
extern char MpIspVersionText[kVersionTextSize];
extern char BootIspA1VersionText[kVersionTextSize];
extern char BootIspA2VersionText[kVersionTextSize];
extern std::string TestResultFolder;

// Frees the store's ISP buffers and zeroes the whole store.
void ClearMPFileStore();
// Clears the three version texts.
void ClearRunVersionTexts();

// Allocates each missing ISP buffer of the store, zeroed; true when all three are there.
bool AllocateIspImageBuffers(RunFileStore& store);
bool IspImageBuffersAllocated(const RunFileStore& store);
// Frees the three ISP buffers; their pointers become null.
void FreeIspImageBuffers(RunFileStore& store);
