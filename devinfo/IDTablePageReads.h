#pragma once
// The drive reads behind the ID-table page's pages, shared by the display and the binary save:
// each fills its buffer (zeroed by the caller) and returns true when the drive answered.

#include <cstdint>
#include <optional>
#include <span>

#include "device/QV5813RN.h"
#include "devinfo/IdentifyControllerPrint.h"
#include "devinfo/IdentifyNamespacePrint.h"
#include "devinfo/LogPagePrint.h"

// The erase-count table that the display reads and the binary save writes: one 16-bit entry per
// block.
inline constexpr size_t kEraseCountTableBytes = 8192;

bool ReadIdentifyControllerPage(QV5813RN& drive, std::span<uint8_t, sizeof(IdentifyController)> data);
// Namespace 1.
bool ReadIdentifyNamespacePage(QV5813RN& drive, std::span<uint8_t, sizeof(IdentifyNamespace)> data);
// Log pages 02h and C6h of all namespaces.
bool ReadSmartPage(QV5813RN& drive, std::span<uint8_t, sizeof(SmartHealthLog)> page);
bool ReadVendorLogC6Page(QV5813RN& drive, std::span<uint8_t, sizeof(VendorLogC6)> page);

// What stops a read, as its message box tells it.
struct PageReadFailure {
  const char* title;
  const char* text;
};
// The check before an erase-count read: the flash-ID block must be read and name the ISP
// firmware as running (byte 4 is 2).
std::optional<PageReadFailure> CheckIspMode(QV5813RN& drive);
