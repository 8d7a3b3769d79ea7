#pragma once
// The Identify Namespace data structure (4096 bytes) as rows of the ID-table list: one row per
// shown field with its sentences, then the 16 LBA format descriptors, each with three sentences.

#include <cstdint>
#include <span>

#include "device/IdentifyNamespace.h"
#include "devinfo/IdTableRows.h"

void IdentifyNameSpacePrint(std::span<const uint8_t, sizeof(IdentifyNamespace)> data, IdTableRows& rows);
// Relative performance, data size and metadata size of one LBA format descriptor.
void LBAFormatDetailPrint(std::span<const uint8_t, sizeof(LbaFormat)> descriptor, IdTableRows& rows);
