#pragma once
// The worker's result codes: the step codes written to MajorStepCode when a step starts, and
// the error and library-call codes its failures record. One code space everywhere; the report
// and error-code windows turn them into texts.

#include <cstdint>

// Step codes.
inline constexpr uint8_t kStepInitMemory = 0x01;  // also the opening run-mode check
inline constexpr uint8_t kStepDownloadMpisp = 0x20;
inline constexpr uint8_t kStepDownloadRxMpisp = 0x21;
inline constexpr uint8_t kStepDoPretest = 0x30;
inline constexpr uint8_t kStepCheckRdtResult = 0x31;
inline constexpr uint8_t kStepDownloadIsp = 0x40;
inline constexpr uint8_t kStepWriteInfoBlock = 0x50;
inline constexpr uint8_t kStepWriteMpInfo = 0x51;
inline constexpr uint8_t kStepDownloadEfuseKey = 0x52;
inline constexpr uint8_t kStepProgramEfuseKey = 0x53;
inline constexpr uint8_t kStepProgramProductionFlag = 0x54;
inline constexpr uint8_t kStepMpInfoCompare = 0x56;
inline constexpr uint8_t kStepResetCpu = 0x60;
inline constexpr uint8_t kStepCheckIspMode = 0x61;
inline constexpr uint8_t kStepDoQc = 0x62;
inline constexpr uint8_t kStepUpdateDeviceInformation = 0x63;
inline constexpr uint8_t kStepCopyCompare = 0x64;
inline constexpr uint8_t kStepCheckPcieLane = 0x65;
inline constexpr uint8_t kStepSetPsidMsid = 0x66;
inline constexpr uint8_t kStepClearSmart = 0x70;
inline constexpr uint8_t kStepEraseSystemBlock = 0x71;
inline constexpr uint8_t kStepGradeOnlyEnd = 0x72;
inline constexpr uint8_t kStepStopRequest = 0xF0;

// Error codes (SubErrorCode) of the frame's own steps.
inline constexpr uint8_t kErrorInitMemory = 0x01;
inline constexpr uint8_t kErrorCheckRunMode = 0x02;
inline constexpr uint8_t kErrorIdentifyDevice = 0x24;
inline constexpr uint8_t kErrorReadDriveInfo = 0x25;
inline constexpr uint8_t kErrorStopRequest = 0x90;
// The ISP group's vendor commands; their texts come from the step (the eFuse download's error
// code also marks a failed PSID/MSID set).
inline constexpr uint8_t kErrorDownloadEfuseKey = 0x42;
inline constexpr uint8_t kErrorProgramEfuseKey = 0x43;
inline constexpr uint8_t kErrorProgramProductionFlag = 0x44;
inline constexpr uint8_t kErrorSetPsidMsid = 0x42;

// Error codes of the firmware, info-block and read-back steps.
inline constexpr uint8_t kErrorReadGlobEraseCount = 0x03;
inline constexpr uint8_t kErrorMpispDownload = 0x04;
inline constexpr uint8_t kErrorNotMpispMode = 0x05;
inline constexpr uint8_t kErrorDownloadIsp = 0x16;
inline constexpr uint8_t kErrorCalculateInfoBlockSize = 0x17;
inline constexpr uint8_t kErrorAllocInfoBlockMemory = 0x18;  // also the read-back buffer of the compare
inline constexpr uint8_t kErrorAllocDataTypeMemory = 0x19;
inline constexpr uint8_t kErrorGenInfoBlock = 0x1A;
inline constexpr uint8_t kErrorSaveInfoBlock = 0x1B;
inline constexpr uint8_t kErrorWriteMpInfo = 0x1C;
inline constexpr uint8_t kErrorResetCpu = 0x1D;
inline constexpr uint8_t kErrorNotIspMode = 0x1E;
inline constexpr uint8_t kErrorCompareInfoChecksum = 0x28;
inline constexpr uint8_t kErrorForceRom = 0x2D;
inline constexpr uint8_t kErrorReadFlashId = 0x30;
inline constexpr uint8_t kErrorWriteRam = 0x3A;
inline constexpr uint8_t kErrorReadRam = 0x3B;
inline constexpr uint8_t kErrorRxMpispFunctionTest = 0x3C;
inline constexpr uint8_t kErrorReadFlashPage = 0x45;
inline constexpr uint8_t kErrorMPInfoMismatch = 0x46;
inline constexpr uint8_t kErrorInfoBlockMismatch = 0x47;

// Error codes of the special flows.
inline constexpr uint8_t kErrorGpioSetting = 0x06;
inline constexpr uint8_t kErrorFlashConnectivity = 0x08;
inline constexpr uint8_t kErrorGenChCeMap = 0x09;
inline constexpr uint8_t kErrorDriveSettingToParamTable = 0x0A;
inline constexpr uint8_t kErrorSetCardMode = 0x0B;
inline constexpr uint8_t kErrorTranAdj = 0x0C;
inline constexpr uint8_t kErrorClearSmart = 0x2E;
inline constexpr uint8_t kErrorFirmwareNotSupported = 0x2F;
inline constexpr uint8_t kErrorFormatNvm = 0x31;
inline constexpr uint8_t kErrorErasePhysicalBlock = 0x37;

// Library-call numbers (DllApiCode); a failing vendor command of the device layer records
// kApiVendorCommand.
inline constexpr uint8_t kApiCheckRunMode = 0x01;
inline constexpr uint8_t kApiIdentifyDevice = 0x1C;
inline constexpr uint8_t kApiReadDriveInfo = 0x1D;
inline constexpr uint8_t kApiVendorCommand = 0xF0;
inline constexpr uint8_t kApiReadGlobEraseCount = 0x02;
inline constexpr uint8_t kApiDownloadIsp = 0x16;
inline constexpr uint8_t kApiCalculateInfoBlockSize = 0x17;
inline constexpr uint8_t kApiGenInfoBlock = 0x18;
inline constexpr uint8_t kApiSaveInfoBlock = 0x19;
inline constexpr uint8_t kApiWriteMpInfo = 0x1A;
inline constexpr uint8_t kApiResetDrive = 0x1B;
inline constexpr uint8_t kApiCompareInfoChecksum = 0x21;
inline constexpr uint8_t kApiWriteRam = 0x28;
inline constexpr uint8_t kApiReadRam = 0x29;
inline constexpr uint8_t kApiNvmePassThrough = 0x2A;

// Library-call numbers of the special flows.
inline constexpr uint8_t kApiGpioSetting = 0x05;
inline constexpr uint8_t kApiFlashConnectivity = 0x07;
inline constexpr uint8_t kApiSetChCeMap = 0x08;
inline constexpr uint8_t kApiDriveSettingToParamTable = 0x09;
inline constexpr uint8_t kApiSetCardMode = 0x0A;
inline constexpr uint8_t kApiTranAdj = 0x0D;
inline constexpr uint8_t kApiProgSpiRom = 0x1E;
inline constexpr uint8_t kApiErasePhysicalBlock = 0x26;
