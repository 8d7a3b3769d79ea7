#pragma once
// The Identify Namespace data structure (4096 bytes) as rows of the ID-table list: one row per
// shown field with its sentences, then the 16 LBA format descriptors, each with three sentences.

#include <cstdint>
#include <span>

#include "devinfo/IdTableRows.h"

inline constexpr size_t kIdentifyNamespaceBytes = 4096;
inline constexpr size_t kLbaFormatBytes = 4;

void IdentifyNameSpacePrint(std::span<const uint8_t, kIdentifyNamespaceBytes> data, IdTableRows& rows);
// Relative performance, data size and metadata size of one LBA format descriptor.
void LBAFormatDetailPrint(std::span<const uint8_t, kLbaFormatBytes> descriptor, IdTableRows& rows);
