#pragma once
// The per-port working context of a run: one record per UI port, set up at the first show of
// the main window and reused by every run. The run start copies the run options and the page
// settings into it and prepares the port's production data (engine/PortMPData.h); from then on
// the port's worker owns its context and works only on its copies. The port's controls are the
// main window's (the worker reaches them through the engine's display interface), so the
// context holds none.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "device/PortMap.h"
#include "engine/MPFileStore.h"
#include "engine/ParameterTableLayout.h"
#include "engine/PretestReport.h"
#include "engine/RdtResultBlock.h"
#include "maker/VendorLibraryEntries.h"

inline constexpr size_t kPortIdentityTextSize = 64;
inline constexpr size_t kCopyCompareBlockSize = 20;  // the configuration's copy-compare group
inline constexpr size_t kPortWorkBufferCount = 16;

// The settings of the main window's controls that a port's run needs, taken when the run
// starts; the workers read these and never the controls.
struct PortRunSettings {
  bool DownloadEfuseKey = false;       // CB_DownloadEfuseKey ticked and visible
  bool ProgramEfuseKey = false;        // CB_ProgramEfuseKey ticked and visible
  bool ProgramProductionFlag = false;  // CB_ProgramProductionKey ticked and visible
  bool SetPsidByButton = false;        // BTN_SetPSID visible and CB_PsidSet ticked
  int32_t OemSecurityIndex = -1;       // ComboBox_OEMSecurity, -1 none
  char MsidText[17] = {};              // EDT_MsidSet, first 16 bytes
  bool SplitSlcNamespace = false;      // CB_SlcNsPercentage ticked
  int32_t SlcNsPercentageIndex = -1;   // CMB_SlcNsPercentage
  bool FormatAfterRun = false;         // CB_Format ticked and visible
  bool TestWritePerformance = false;   // CheckBox_TestWritePerformance ticked and visible
  std::string FlashPartName;           // CMB_FlashList
  bool UseMagTableFile = false;        // CB_MagTableFile ticked and visible
  std::string MagTableFileName;        // EDT_MagTableFile
  std::string FormatLabel;             // EDT_FormatLabel
  bool FileSystemFat32 = false;        // RB_FAT32
  bool FileSystemNtfs = false;         // RB_NTFS
  // The serial the port's LB_Device<port + 1> caption shows after its first "SN:", at most 20
  // characters, zero-filled.
  char LabelSerialText[21] = {};
};

struct PortMPContext {
  uint8_t Running;   // the port's worker runs
  uint8_t Finished;  // the port's worker has finished

  // Run options, 0 or 1, from the configuration, the station options and the run flags.
  uint8_t DoPretest;
  uint8_t ProgramISP;
  uint8_t DownloadSPI;
  uint8_t ProgramRDT;
  uint8_t CheckRDTResult;
  uint8_t CheckTProg;
  uint8_t RomIsA1;  // written by the pretest: the drive's ROM is the A1 one
  uint8_t SetPMIC;
  uint8_t DoNotCheckFlashConfiguration;
  uint8_t ReadRdtResultRun;
  uint8_t DoClearSmart;
  uint8_t TestWritePerformance;
  uint8_t EnShallowEraseChk;
  uint8_t QcRunMode;
  uint8_t DoQC;
  uint8_t ShowMoreIDEMA;
  uint8_t DoCopyCompare;
  uint8_t CheckPCIeLane;
  uint8_t KeepRDTResult;
  uint8_t EnableDebugLog;
  uint8_t DoEraseSysBlock;
  uint8_t OnlyCheckB1xSameGrade;
  uint8_t CheckB1xMix;
  uint8_t KMBMPMode;
  uint8_t Halvard;
  uint8_t Brevik;
  uint8_t FWAuthentication;
  uint8_t DownloadRXMPISP;
  uint8_t LoadA2;
  uint8_t ShowSmartTemperature;
  uint8_t FfuRunMode;
  uint8_t RomCodeTagBound;
  uint8_t SlcTProgSorting;
  uint8_t TlcTProgSorting;
  uint8_t SlcNsPercentageCheck;

  // The port's entry of PortMap; while the port has a worker, the entry of the worker's own hold
  // on the drive (device/HeldPortDrive.h).
  ::PortMapEntry* PortMapEntry;
  uint32_t UiPortIndex;          // 0 to 11

  uint32_t PretestOption;  // the automatic drive setting may set it to 3
  uint32_t TesterType;
  uint32_t RDTResultSize;
  uint32_t SLCTProgTime;
  uint32_t SlcTProgResult;
  uint32_t TLCTProgTime;
  uint32_t TlcTProgResult;
  uint32_t TlcTProgResult2;
  uint32_t SlcNsPercentage;

  QvxDriveHandle* HandleSlot;  // the port's slot of DriveHandleInfo

  // The failure record.
  uint8_t ResultExtra;
  uint8_t MajorStepCode;
  uint8_t SubErrorCode;
  uint8_t DllApiCode;
  uint8_t DllStatus;
  uint8_t DllReturnCode;

  RdtResultBlock RdtResultCopy;  // the drive's RDT result as its read left it
  uint8_t StatusDetail[64];
  uint16_t RdtFailFlags;
  uint32_t BadBlocksPerChCe[16];
  uint32_t BadBlocksPerPlane[64];
  uint32_t PlaneCount;

  // The port's identity, space-padded texts (the GUID as 16 bytes, the rest zero).
  char PsidText[kPortIdentityTextSize];
  char PpidText[kPortIdentityTextSize];
  uint8_t GuidBytes[kPortIdentityTextSize];
  char SerialText[kPortIdentityTextSize];
  char ModelText[kPortIdentityTextSize];
  char FwRevisionText[9];
  char FirmwareNameText[17];     // the 16 bytes at 0xFFF0 of the core-0 image
  char SpeedRequirementText[6];  // the first 4 characters of the configuration's MinProgSpeed

  // Copies of the run-file store's lengths and images.
  int32_t IspCore0Length;
  int32_t IspCore1Length;
  int32_t IspTotalLength;
  int32_t BootIspLength;
  int32_t MpIspLength;
  int32_t RxMpIspLength;
  int32_t SeedTableLength;
  uint8_t BootIspImage[kBootIspImageSize];
  uint8_t BootIspA1Image[kBootIspImageSize];
  uint8_t BootIspA2Image[kBootIspImageSize];
  uint8_t MpIspImage[kMpIspImageSize];
  uint8_t RxMpIspImage[kMpIspImageSize];
  // Core 1, then core 0, with the light-switch block and the authentication block embedded.
  uint8_t IspImage[kIspImageBufferSize];
  // Bytes 0-4095 the light-switch option block, 4096-8191 the MP info area.
  uint8_t MPInfoBlock[kMPInfoBlockSize];
  uint8_t SeedTable[kSeedTableSize];
  uint8_t DriveSettingTable[kDriveSettingTableSize];
  uint8_t ParamTable[paramtable::kSize];
  uint8_t InfoBlockScratch[256];
  uint8_t SpiImage[kSpiImageSize];
  uint8_t I2CTable[kI2CTableSize];
  uint8_t ProgramTimeBuffer[512];
  uint8_t ShallowEraseFixMap[1024];
  uint8_t DriveInfoBuffer[1024];
  uint8_t MPInfoReadBack[kMPInfoBlockSize];
  uint8_t GradeDieMap[256];
  uint8_t SlcSpeedTable[512];
  uint8_t* WorkBuffers[kPortWorkBufferCount];

  ::PortReportRecord PortReportRecord;
  RdtReadStatusRecord RdtReadStatus;
  uint8_t CopyCompareBlock[kCopyCompareBlockSize];
  ::PortRunSettings PortRunSettings;
};

// The ports' contexts, port i's at index i. The context of a port whose worker a run's end leaves
// behind stays that worker's (engine/PortWorkerEnd.h), and the port goes on with a fresh one, so
// the next runs may run another drive on the port while the worker still works on its own.
class PortContextTable {
 public:
  PortContextTable();
  PortContextTable(const PortContextTable&) = delete;
  PortContextTable& operator=(const PortContextTable&) = delete;

  PortMPContext& operator[](size_t port) const { return *contexts_[port]; }
  // The port's context, handed over; a fresh one takes its place, zeroed and bound to the port's
  // entry of PortMap as the main window's first show binds them. Main thread only.
  std::unique_ptr<PortMPContext> HandOver(int port);

 private:
  std::array<std::unique_ptr<PortMPContext>, kUiPortCount> contexts_;
};

extern PortContextTable PortMPContexts;
