#pragma once
// The product configuration record: everything that describes one product, filled from and
// saved to Config/<name>.ini, edited on the parameter page and copied by value into every
// port's production data. The plain fields are byte-packed in their fixed order, so numbers
// after odd-sized texts are unaligned; texts are NUL-terminated inside their width (ModelName
// may fill its 40 bytes). Flags hold 0 or 1; an index is a position in a parameter-page or
// dialog list, -1 for none.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#pragma pack(push, 1)
struct TestProcedureFields {
  char FlashPartNum[72];  // bytes 0-71: part name as the flash database lists it
  char FailTimeOut[8];    // run time limit in seconds, decimal text; "0" = none
  uint32_t PSIDCheck;
  uint32_t PSIDFromFile;
  uint32_t CheckRDTResult;
  uint32_t DoPretest;
  uint32_t ProgramISP;
  uint32_t ProgramRDT;
  uint32_t DownloadSPI;
  uint32_t ReadRdtResultRun;  // no key: set by the engine while RDT results are read back
  uint32_t DoQC;
  uint32_t DoCopyCompare;
  uint32_t CheckPCIeLane;
  uint32_t DownloadRXMPISP;
  uint32_t DisableTranAdj;
  uint32_t EnableChCeMap;
  uint32_t ManualDriving;
  uint32_t AllCH;
  uint32_t TestWritePerformance;
  uint32_t EnableEndToEnd;
  uint32_t KeepRDTResult;
  uint32_t Enable4KChunk;
  uint32_t EnableWholeCardSLC;
  uint32_t DisableODT;
  int32_t PretestOption;
  int32_t FormFactor;
  int32_t FlashClock;
  int32_t CHSelect[4];
  int32_t CESelect[4];
  int32_t ScanBadCount;
  int32_t FlashDriving;
  int32_t FlashODT;
  int32_t ControlIODrivingCH[4];
  int32_t DataDrivingCH[4];
  int32_t ControllerODTCH[4];
  int32_t SchmittWindowCH[4];
  char MinProgSpeed[4];  // MB/s, at most 3 digits
  char ModelName[40];    // no terminator when it holds 40 characters
  char SERIALBEGIN[32];
  char SERIALEND[32];
  char SERIALMASK[32];
  char FWRevision[9];
  char ManualSize[11];  // at most 10 digits: sectors or gigabytes, by CapacityMethod
  char IEEE[7];
  char EUI64[17];
  char GUID[33];
  char MaskStartPos[3];
  char MaskEndPos[3];
  char HexChar[4];
  uint32_t CapacitySectors;  // no key: computed from the capacity choice when the file is read
  int32_t SNRULE;
  int32_t SNINDEX;
  int32_t SerialLength;  // no key: SNINDEX + 4
  int32_t CapacityMethod;
  int32_t DiskSizeIndex;
  int32_t InternalIntlvIndex;
  int32_t ExternalIntlvIndex;
  int32_t SpareRatioIndex;
  int32_t PCIeSpeedIndex;
  int32_t PCIeLaneIndex;
  uint32_t EnableInternalIntlv;
  uint32_t EnableExternalIntlv;
  uint32_t EnableAutoDateMask;
  uint32_t FormatSet;
  int8_t FormatFS;  // 0 FAT32, 1 NTFS, 2 exFAT
  // RDT group, one block of 112 bytes.
  int32_t RefMode;
  int32_t SLCLoop;
  int32_t TLCLoop;
  int32_t SLCECCBitTH;
  int32_t TLCECCBitTH;
  int32_t ReadWriteSeq;
  int32_t TemperatureTH;
  int32_t TotalFailTH;
  int32_t EraseFailTH;
  int32_t ProgramFailTH;
  int32_t ReadFailTH;
  int32_t SLCBlockNum;
  int32_t TLCBlockNum;
  int32_t RdtSlcDelayMin;
  int32_t RdtTlcDelayMin;
  int32_t DisableThermalThrottleTemperature;
  int32_t RdtTestModeLoop;
  uint32_t Erase;
  uint32_t Program;
  uint32_t Read;
  uint32_t EnableRXBIST;
  uint32_t DisableThermalThrottle;
  uint32_t RdtTestMode;
  uint32_t SLCTProgEnable;
  uint32_t TLCTProgEnable;
  uint32_t RdtRetryEnable;
  char TestBlockCnt[8];
  uint32_t EnThermalThrottle;
  uint32_t EnOutputUART;
  uint32_t ASPM_L1_1;
  uint32_t ASPM_L1_2;
  uint32_t EnableFWAuth;
  uint32_t FFUKeepCID;
  uint32_t EnPreCR;
  uint32_t ModifyISPCID;
  uint32_t DisableHMB;
  uint32_t MultiNameSpace;
  uint32_t ModifyVDT;
  uint32_t ClockPowerManagement;
  uint32_t WatchDog;
  uint32_t BackgroundGC;
  uint32_t CacheRead;
  uint32_t CacheProgram;
  uint32_t ReadScrub;
  uint32_t SupportRPMB;
  uint32_t EnableAPSTA;
  uint32_t SupportATAPassthrough;
  uint32_t EnabledIrstPassthrough;
  uint32_t EnableWriteProtect;
  uint32_t EnableBdgScan;
  uint32_t BypassExtPwrDn;
  uint32_t DownloadEfuseKey;
  uint32_t ProgramEfuseKey;
  uint32_t ProgramProductionKey;
  uint32_t CheckTProg;
  uint32_t SlcTProgSorting;
  uint32_t TlcTProgSorting;
  uint32_t SlcNsPercentageCheck;
  int32_t ASPMSupport;
  int32_t PS0SysClock;
  int32_t PS0LDPCClock;
  int32_t PS0FlashClock;
  int32_t MT1;
  int32_t MT2;
  int32_t MT3;
  int32_t NPSS;
  int32_t SmartTemperatureOption;
  int32_t Security;
  int32_t AsicShutdown;
  int32_t FixModeEraseCntTH;
  int32_t SLCTProgTime;
  int32_t TLCTProgTime;
  int32_t SlcNsPercentage;  // 0, 10, 20, 30, 40, 50 or 100
  char PCIVendorID[5];      // 4 hexadecimal digits each
  char PCIDeviceID[5];
  char PCISubsystemVendorID[5];
  char PCISubSystemID[5];
  char NVMeVendorID[5];
  char NVMeSSVID[5];
  char SmartTemperatureValue[4];
  // VDT group.
  uint32_t VDT27_23Enable;
  uint32_t VDT12Enable;
  int32_t VDT12Level;
  int32_t VDT23Level;
  int32_t VDT27Level;
  uint8_t FWAuthenticationOffset[32];  // element i from key FWAuthenticationOffset<i + 1>
  // Copy-compare group, one block of 20 bytes.
  uint32_t ClearCopyCompare;
  int32_t Pattern;
  int32_t RangeType;  // 0: the range is Percentage, 1: the range is MB
  int32_t Percentage;
  int32_t MB;
};
#pragma pack(pop)

// 978 bytes of plain fields; the RDT, VDT and copy-compare groups are contiguous blocks that the
// production engine copies whole.
static_assert(sizeof(TestProcedureFields) == 978);
static_assert(offsetof(TestProcedureFields, FailTimeOut) == 72);
static_assert(offsetof(TestProcedureFields, PSIDCheck) == 80);
static_assert(offsetof(TestProcedureFields, MinProgSpeed) == 288);
static_assert(offsetof(TestProcedureFields, CapacitySectors) == 515);
static_assert(offsetof(TestProcedureFields, FormatFS) == 575);
static_assert(offsetof(TestProcedureFields, RefMode) == 576);
static_assert(offsetof(TestProcedureFields, EnThermalThrottle) - offsetof(TestProcedureFields, RefMode) == 112);
static_assert(offsetof(TestProcedureFields, PCIVendorID) == 872);
static_assert(offsetof(TestProcedureFields, VDT27_23Enable) == 906);
static_assert(offsetof(TestProcedureFields, FWAuthenticationOffset) - offsetof(TestProcedureFields, VDT27_23Enable) == 20);
static_assert(offsetof(TestProcedureFields, FWAuthenticationOffset) == 926);
static_assert(offsetof(TestProcedureFields, ClearCopyCompare) == 958);
static_assert(sizeof(TestProcedureFields) - offsetof(TestProcedureFields, ClearCopyCompare) == 20);

// The record: the packed plain fields and the two owned strings of the PSID section, which
// cannot live unaligned inside the packed block and so follow it. Copying is member by member
// (the strings as strings); Clear() empties the texts and strings and zeroes every number.
struct _TestProcedureStruct : TestProcedureFields {
  std::string PSIDInfo;  // 32 characters when used
  std::string MSIDInfo;  // 16 characters when used

  _TestProcedureStruct() : TestProcedureFields{} {}
  void Clear() { *this = _TestProcedureStruct(); }
};

// The one configuration record of the program, zeroed at start.
extern _TestProcedureStruct MPParameter;

// The record's fields by their offset and width in TestProcedureFields, one accessor set for
// every table that binds fields (the configuration file, the parameter page). Numbers are 1 or 4
// bytes wide, a 1-byte one signed; they are copied, never referenced, since most stand unaligned
// in the packed record. A text field holds its text NUL-terminated, or, when `terminated` is
// false, may be filled to its full width without terminator.
int32_t ReadRecordNumber(const _TestProcedureStruct& record, size_t offset, size_t width);
void WriteRecordNumber(_TestProcedureStruct& record, size_t offset, size_t width, int32_t value);
std::string_view ReadRecordText(const _TestProcedureStruct& record, size_t offset, size_t width);
void WriteRecordText(_TestProcedureStruct& record, size_t offset, size_t width, std::string_view text,
                     bool terminated = true);
