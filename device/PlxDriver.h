#pragma once
// The PCIe-switch bridge driver that the station carries inside itself: the driver file beside
// the program, its demand-start kernel-driver service "Plx8748Drv", its device "\??\Plx8748Dev"
// and the seven private requests, among them the reading of the switch records into
// BridgeSwitchInfos. The device handle is opened around single requests; it stays open only
// between an OpenPlxDevice and its ClosePlxDevice. The requests belong on the main thread:
// waiting for one keeps the windows alive (Delay). Every use of the one device handle and of the
// shared completion record is serialised, so the workers' ready checks may run beside them.

#include <cstdint>
#include <string>

#include "platform/DeviceIo.h"
#include "platform/PlxDriverIoControl.h"

// The switch records of the three switches, zeroed before each installation and filled by it.
extern platform::BridgeSwitchInfo BridgeSwitchInfos[platform::kBridgeSwitchRecords];
static_assert(sizeof BridgeSwitchInfos == 1800);
// The bridge driver's device; invalid while closed.
extern platform::DeviceHandle PlxDeviceHandle;

// How long a request that the driver answers later is waited for, in milliseconds.
inline constexpr uint32_t kPlxRequestTimeoutMs = 5000;

// The driver file: the program folder and "Plx8748Drv.sys".
std::string GetPlxDriverPath();
// Writes the build for the system (64-bit on a 64-bit system) to GetPlxDriverPath, replacing an
// older file; `path` receives the path.
bool WritePlxDriverFile(std::string& path);
// Zeroes BridgeSwitchInfos, creates the service for the driver file (an old one is deleted
// first), starts it (a running one counts), waits 1000 ms, then reads the switch records: the
// result is whether they could be read.
bool InstallPlxDriver(const std::string& path);
// Stops and deletes the service, only when the device opens; true when both were done.
bool UninstallPlxDriver();
bool OpenPlxDevice();
// True when an open handle was closed.
bool ClosePlxDevice();
// Opens the device and closes it again at once, even when it was open before; true when it
// opened.
bool PlxDeviceOpens();

// One request. A closed device is opened for it and closed again afterwards. With the caller's
// completion record the request is only sent and the result is false; otherwise the shared
// record is used, and a request that the driver answers later is waited for (at most
// kPlxRequestTimeoutMs, then cancelled) and judged by its final status.
bool PlxIoControl(uint32_t code, const void* input, uint32_t inputLength, void* output, uint32_t outputLength,
                  platform::Overlapped* overlapped);

bool PlxUpdatePci();
bool PlxQueryTesterInfo();
bool PlxRestorePci();
// The query request and, when it succeeded, the read of `size` bytes (1800, 2048 or 4096) that
// begin with the three switch records.
bool PlxReadTesterInfo(void* buffer, uint32_t size);
bool PlxPostPowerOn();
bool PlxPrePowerOff();
// The 8-byte port status (the slot masks of groups 0 and 1); a size below 8 is refused, and the
// buffer is written only on success.
bool PlxReadPortStatus(void* buffer, uint32_t size);
