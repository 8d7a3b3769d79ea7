#pragma once
// The NVMe namespace commands on a controller object, and the arithmetic that splits a drive's
// capacity into an SLC and a TLC namespace. Every command goes through
// QV5810::SendVendorCommand (admin queue, SCT 7 / SC C0h counting as success); each function
// returns true exactly when that returned 0, and false at once for a null controller. When
// `result` is given it receives the command's result code (kCommandBadArguments for a null
// controller), so that a caller can tell a command that the transport refused
// (kCommandTransportFailed) from one that the drive failed (kCommandStatusError).

#include <cstdint>

#include "device/QV5810.h"

// Format NVM of all namespaces with LBA format 0, no secure erase.
bool NVMeFormatAllNamespaces(QV5810* controller, int* result = nullptr);
// Namespace Attachment of `nsid` to or from controller 0.
bool NVMeDetachNamespace(QV5810* controller, uint32_t nsid, int* result = nullptr);
bool NVMeAttachNamespace(QV5810* controller, uint32_t nsid, int* result = nullptr);
// Namespace Management delete of all namespaces.
bool NVMeDeleteAllNamespaces(QV5810* controller, int* result = nullptr);
// Namespace Management create of `nsid` from the caller's data structure (`length` bytes,
// an IdentifyNamespace).
bool NVMeCreateNamespace(QV5810* controller, uint32_t nsid, const void* data, uint32_t length, int* result = nullptr);
// The controller's vendor command C0h with `value` in CDW10 and sub-command 0: the SLC
// percentage of a namespace split.
bool NVMeVendorCommandC0(QV5810* controller, uint8_t value, int* result = nullptr);

// The two namespace sizes (in logical blocks) of a split of `total` blocks with `percentage`
// of SLC: 0 gives no SLC and all TLC; 100 a third of the total as SLC and no TLC; otherwise
// T = total / 100 x (100 - percentage), TLC = T rounded down to a multiple of 8, SLC =
// (total - T) / 3, rounded down to a multiple of the granularity when it is larger than the
// granularity (the divisor 3 turns TLC capacity into the SLC capacity of the same blocks).
// False, with nothing set, for a percentage above 100 or, between 1 and 99, a granularity of 0.
bool CalcNamespaceSizes(uint64_t total, uint64_t* slc, uint64_t* tlc, uint32_t percentage, uint64_t granularity);
