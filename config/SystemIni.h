#pragma once
// The station options: System.ini in the program folder, read once at start into the one
// record SystemIniSetting. Every field is named after its key and is a signed 32-bit number
// (a flag holds 0 or 1), except the texts IniName, LoadConfigName, NEWPASSWORDSTR and
// ConfigFromPath. A missing System.ini leaves the record all zero: no key default applies.

#include <cstdint>
#include <string>
#include <string_view>

struct __SYSTEM_INI {
  // [OPTION] customer mode and firmware variant; Halvard is also set by Halvard2 and Brevik.
  int32_t Halvard;
  int32_t Halvard2;
  int32_t Brevik;
  int32_t ChannelFW2;
  // Derived from the firmware folder and the ISP image sizes; no key.
  int32_t Fw2Firmware;
  int32_t Fw2LargeCore1;
  int32_t LargeCore1Isp;
  // [INITIAL]
  std::string IniName;
  std::string LoadConfigName;
  int32_t IsLoadConfigFrom;
  char ConfigFromPath[520];
  // [RS232]
  int32_t ComportIndex;
  int32_t RS232Parity;
  int32_t EnableUART;
  // [TCP/IP]
  int32_t IPHigh;
  int32_t IPMid1;
  int32_t IPMid2;
  int32_t IPLow;
  int32_t Port;
  // No key: set by the pretest-library binding when it binds the rom-code-tag entry.
  int32_t RomCodeTagBound;
  // [FUNCTION]
  int32_t ENABLENEWPSD;
  std::string NEWPASSWORDSTR;
  int32_t ShowTesterDebug;
  int32_t ShowOneSlotTesterDebug;
  int32_t SetPMIC;
  int32_t ENABLEBARCODE;
  int32_t SaveSHA256;
  int32_t ENABLECLEARSMARTFEATURE;
  int32_t UseInboxDriver;
  int32_t EnableDebugLog;
  int32_t ENABLENETCONNECT;
  int32_t AUTOCONNECTNET;
  int32_t DoEraseSysBlock;
  int32_t OnlyCheckB1xSameGrade;
  int32_t UseBetaDataBase;
  int32_t BetaPackage;
  int32_t UnLockReadOnly;
  int32_t EnableRestoreInfo;
  int32_t CheckMPInfoAndInfoBlockData;
  // [OPTION] run switches, time-outs, sizes and the show-switches of optional controls.
  int32_t SN16;
  int32_t SaveLogFile;
  int32_t ShowDoNotPowerOff;
  int32_t ShowRDTDebugSetting;
  int32_t UseLightSwitchPage;
  int32_t ShowRepeatMP;
  int32_t ShowDisableTranAdj;
  int32_t DoNotEraseBad;
  int32_t ShowMoreIDEMA;
  int32_t ShowCHCEMap;
  int32_t ShowMostUsedCID;
  int32_t DoNotCheckFlashConfiguration;
  int32_t FWAuthentication;
  int32_t PowerOnTimeOut;  // seconds
  int32_t ReadRDTThenPowerOff;
  int32_t ShowTestTester;
  int32_t RDTTurnOnStop;
  int32_t DoClearSmart;
  int32_t SaveProductionModeBin;
  int32_t ForceCutOffTimeOut;  // seconds
  int32_t EnCheckProgTime;
  int32_t AlwaysSimplePowerOn;
  int32_t EnShallowEraseChk;
  int32_t ShowScanBadCount;
  int32_t EnModifyNPSS;
  int32_t ShowUseInboxDriver;
  int32_t ShowCheckPCIeLane;
  int32_t FixedMPTitle;
  int32_t ShowDownloadSPI;
  int32_t Show4KChunk;
  int32_t ShowSpareRatio;
  int32_t RDTResultSize;
  int32_t ShowDisableHMB;
  int32_t ShowMultiNameSpace;
  int32_t ShowModifyISPCID;
  int32_t ShowEraseSystemBlock;
  int32_t CheckB1xMix;
  int32_t ShowOnlyCheckB1xMix;
  int32_t AutoBarCode;
  int32_t ShowWholeCardSLC;
  int32_t ENABLECLEARSMARTTOOL;
  int32_t ShowModifyVDT;
  int32_t ShowPreCR;
  int32_t LoadA2;
  int32_t ShowSLCModeSize;
  int32_t UseLightSwitch5813Bin;
  int32_t ShowDisableODT;
  int32_t BridgePowerOnDelay;  // seconds
  int32_t FormatPowerOnDelay;  // milliseconds, at least 8000 once read
  int32_t RepeatMPFailStop;
  int32_t ShowRWODTAlwaysOn;
  int32_t USBRDTResultDoNotPowerOff;
  int32_t BypassB16SpecialID;
  int32_t ShowSupportRPMB;
  int32_t ShowEnableAPSTA;
  int32_t ShowATAPassThrough;
  int32_t ShowIrstPassthrough;
  int32_t ShowEnableWriteProtect;
  int32_t ShowEnableBdgScan;
  int32_t ShowBadBlockByPlane;
  int32_t ShowFixModeEraseCntTH;
  int32_t ShowBypassExtPwrDn;
  int32_t ShowEfuseSecurity;
  int32_t FixPortEnable;
  int32_t FormatEnable;
  int32_t ManualMagTable;
  int32_t ShowCheckTProg;
  int32_t ShowSlcTProgSorting;
  int32_t ShowTlcTProgSorting;
  int32_t ShowSlcNsPercentage;
  int32_t EnablePPID;
  int32_t ShowGUID;
  int32_t StatusBinSize;  // MiB
  int32_t EnProductionMode;
  int32_t ForceShowPowerOnOff;
  int32_t ShowSmartTemperature;
  int32_t ShowChangeDeviceDialog;
  int32_t ShowOneButtonShowRDTResult;
  int32_t WendmarkMPMode;
  int32_t ShowRXBIST;
  int32_t ShowFFU;
  int32_t ShowSecurity;
  int32_t ShowSupportPSID;
  int32_t EnableLoadPSID;
  int32_t KMBMPMode;
  int32_t ShowTProg;
  int32_t BarcodeSNRightJustify;
  int32_t SaveSNIni;
  int32_t ShowRDTDisableThermalThrottle;
  int32_t FlashChipODTOff;
  int32_t ShowRdtTestMode;
  int32_t ShowRdtRetryEnable;
  int32_t ShowRdtNandDelayMin;
};

// The one options record of the program.
extern __SYSTEM_INI SystemIniSetting;

// The firmware folder the reader chose (AppDir, "Firmware/" and a family folder, ending in
// "/"), empty when System.ini is missing, and the byte lengths of the four ISP images in it
// (0 when missing).
extern std::string FirmwareFolder;
extern int32_t IspImageSize;
extern int32_t IspCore1Size;
extern int32_t RdtIspCore0Size;
extern int32_t RdtIspCore1Size;

// The layout flags of the options record that the ISP images decide: a core-1 image above
// 20000h is large (LargeCore1Isp); a core-0 image above A0000h in a B17 folder is the variant-2
// firmware (Fw2Firmware), with a large core 1 also Fw2LargeCore1. [OPTION] ChannelFW2 makes the
// firmware variant 2 whatever the sizes, and Fw2LargeCore1 then stays 0.
struct IspImageLayout {
  bool LargeCore1Isp = false;
  bool Fw2Firmware = false;
  bool Fw2LargeCore1 = false;
  bool operator==(const IspImageLayout&) const = default;
};

// The layout that the normal core-0 and core-1 images of `folder` (their byte lengths) imply;
// ReadSystemIni measures the chosen firmware folder by it, and a run's load its part's folder.
IspImageLayout IspImageLayoutOf(std::string_view folder, int64_t core0Size, int64_t core1Size, bool channelFw2);
// The layout flags as the options record holds them.
IspImageLayout IspImageLayoutOf(const __SYSTEM_INI& options);
// "LargeCore1Isp=1, Fw2Firmware=0, Fw2LargeCore1=0".
std::string IspImageLayoutText(const IspImageLayout& layout);

// Leave the fixture powered after a run: set by its check box, 0 at every start (its key is
// written, never read).
extern uint8_t DoNotPowerOff;

inline constexpr std::string_view kSystemIniOption = "OPTION";
inline constexpr std::string_view kSystemIniInitial = "INITIAL";
inline constexpr std::string_view kSystemIniRs232 = "RS232";
inline constexpr std::string_view kSystemIniTcpIp = "TCP/IP";
inline constexpr std::string_view kSystemIniFunction = "FUNCTION";

// The program folder's System.ini.
std::string SystemIniPath();

// Fills SystemIniSetting, FirmwareFolder and the four image sizes from System.ini; AppDir must
// be set. Without the file everything stays 0 or empty and the result is false. The main
// window calls it once, before anything reads an option, and then shows the options that
// change the window.
bool ReadSystemIni();

// Single-key writers: each writes its one key into System.ini when the file exists and does
// nothing otherwise. A file that cannot be written raises platform::IniWriteError.
void WriteSystemIniFlag(std::string_view section, std::string_view key, bool value);
void WriteSystemIniInteger(std::string_view section, std::string_view key, int32_t value);
void WriteSystemIniString(std::string_view section, std::string_view key, std::string_view value);

// Stores the configuration name of a file name or path (folder and extension dropped) as
// [INITIAL] IniName, creating an empty System.ini first when there is none.
void SaveIniNameToSystemIni(std::string_view name);
