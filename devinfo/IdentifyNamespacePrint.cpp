#include "devinfo/IdentifyNamespacePrint.h"

#include "platform/Format.h"

namespace {

struct NamespaceField {
  const char* label;
  uint16_t offset;
  uint16_t width;
};

constexpr NamespaceField kFields[] = {
    {"Byte 7-0 Namespace Size(NSZE)", 0, 8},
    {"Byte 15-8 Namespace Capacity(NCAP)", 8, 8},
    {"Byte 23-16 Namespace Utilization(NUSE)", 16, 8},
    {"Byte 24 Namespace Features(NSFEAT)", 24, 1},
    {"Byte 25 Number of LBA Formats(NLBAF)", 25, 1},
    {"Byte 26 Formatted LBA Size(FLBAS)", 26, 1},
    {"Byte 27 Metadata Capabilities(MC)", 27, 1},
    {"Byte 28 End-to-end Data Protection Capabilities(DPC)", 28, 1},
    {"Byte 29 End-to-end Data Protection Type Settings(DPS)", 29, 1},
    {"Byte 30 Namespace Multi-path I/O and Namespace Sharing Capabilities(NMIC)", 30, 1},
    {"Byte 31 Reservation Capabilities(RESCAP)", 31, 1},
    {"Byte 32 Format Progress Indicator(FPI)", 32, 1},
    {"Byte 33 Deallocate Logical Block Features (DLFEAT)", 33, 1},
    {"Byte 35-34 Namespace Atomic Write Unit Normal(NAWUN)", 34, 2},
    {"Byte 37-36 Namespace Atomic Write Unit Power Fail(NAWUPF)", 36, 2},
    {"Byte 39-38 Namespace Atomic Compare & Write Unit(NACWU)", 38, 2},
    {"Byte 41-40 Namespace Atomic Boundary Size Normal(NABSN)", 40, 2},
    {"Byte 43-42 Namespace Atomic Boundary Offset(NABO)", 42, 2},
    {"Byte 45-44 Namespace Atomic Boundary Size Power Fail(NABSPF)", 44, 2},
    {"Byte 47-46 Namespace Optimal IO Boundary (NOIOB)", 46, 2},
    {"Byte 63-48 NVM Capacity(NVMCAP)", 48, 16},
    {"Byte 119-104 Namespace Globally Unique Identifier(NGUID)", 104, 16},
    {"Byte 127-120 IEEE Extended Unique Identifier(EUI64)", 120, 8},
};

// {field, byte, shift, mask, low, high, text}; see BitFieldSentence.
constexpr BitFieldSentence kSentences[] = {
    {24, 24, 2, 1, 1, 1, "Supports Deallocated or Unwritten Logical Block error for this namespace"},
    {24, 24, 1, 1, 1, 1, "NAWUN, NAWUPF and NACWU for this namespace instead of the identify controller"},
    {24, 24, 0, 1, 1, 1, "The namespace supports thin provisioning."},
    {26, 26, 4, 1, 1, 1, "Metadata is transferred at the end of the data LBA, creating an extended data LBA"},
    {27, 27, 1, 1, 1, 1,
     "Supports metadata being transferred as part of a separate buffer that is specified in the Metadata Pointer"},
    {27, 27, 0, 1, 1, 1, "Supports metadata being transferred as part of an extended data LBA"},
    {28, 28, 4, 1, 1, 1, "Supports protection information transferred as the last 8 bytes of metadata"},
    {28, 28, 3, 1, 1, 1, "Supports protection information transferred as the first 8 bytes of metadata"},
    {28, 28, 2, 1, 1, 1, "Supports Protection Information Type 3"},
    {28, 28, 1, 1, 1, 1, "Supports Protection Information Type 2"},
    {28, 28, 0, 1, 1, 1, "Supports Protection Information Type 1"},
    {29, 29, 3, 1, 1, 1, "Protection information, if enabled, is transferred as the first 8 bytes of metadata"},
    {29, 29, 0, 7, 0, 0, "Protection information is not enabled"},
    {29, 29, 0, 7, 1, 7, "Protection information is enabled, Type %d"},
    {30, 30, 0, 1, 1, 1, "The namespace may be accessible by two or more controllers in the NVM subsystem"},
    {31, 31, 7, 1, 1, 1, "Ignore Existing Key is used as defined in revision 1.3 or later of this specification"},
    {31, 31, 6, 1, 1, 1, "Supports the Exclusive Access " ID_TABLE_EN_DASH "All Registrants reservation type"},
    {31, 31, 5, 1, 1, 1, "Supports the Write Exclusive " ID_TABLE_EN_DASH "All Registrants reservation type"},
    {31, 31, 4, 1, 1, 1, "Supports the Exclusive Access " ID_TABLE_EN_DASH "Registrants Only reservation type"},
    {31, 31, 3, 1, 1, 1, "Supports the Write Exclusive " ID_TABLE_EN_DASH "Registrants Only reservation type"},
    {31, 31, 2, 1, 1, 1, "Supports the Exclusive Access reservation type"},
    {31, 31, 1, 1, 1, 1, "Supports the Write Exclusive reservation type"},
    {31, 31, 0, 1, 1, 1, "Supports the Persist Through Power Loss capability"},
    {32, 32, 7, 1, 1, 1, "Supports Format Progress Indicator defined by bits 6:0 in this field"},
    {32, 32, 0, 0x7F, 0, 0,
     "Namespace is formatted with the format specified by the FLBAS and DPS fields in the data structure"},
    {32, 32, 0, 0x7F, 1, 0x7F, "%d percentage of the namespace that remains to be formatted"},
    {33, 33, 4, 1, 1, 1,
     "Guard field for deallocated logical blocks that contain protection information is set to the CRC for the value "
     "read from the deallocated logical block and its metadata"},
    {33, 33, 3, 1, 1, 1, "Supports Deallocate bit in the Write Zeros command for this namespace"},
    {33, 33, 0, 7, 0, 0, "A deallocated logical block and its metadata not reported"},
    {33, 33, 0, 7, 1, 1, "A deallocated logical block and its metadata all bytes set to 00h"},
    {33, 33, 0, 7, 2, 2, "A deallocated logical block and its metadata all bytes set to FFh"},
    {33, 33, 0, 7, 3, 7, "A deallocated logical block and its metadata reserved"},
};

const char* const kRelativePerformanceNames[4] = {"Best performance", "Better performance", "Good performance",
                                                  "Degraded performance"};

constexpr size_t kLbaFormatsOffset = 128;
constexpr int kLbaFormatCount = 16;

}  // namespace

void IdentifyNameSpacePrint(std::span<const uint8_t, kIdentifyNamespaceBytes> data, IdTableRows& rows) {
  for (const NamespaceField& field : kFields) {
    AddFieldRow(rows, field.label, HexFieldValue(data, field.offset, field.width));
    AddBitFieldSentences(rows, data, kSentences, field.offset);
  }
  for (int k = 0; k < kLbaFormatCount; ++k) {
    const size_t first = kLbaFormatsOffset + k * kLbaFormatBytes;
    AddFieldRow(rows, platform::Format("Byte %zu-%zu LBA Format %d Support(LBAF%d)", first + 3, first, k, k),
                HexFieldValue(data, first, kLbaFormatBytes));
    LBAFormatDetailPrint(data.subspan(first).first<kLbaFormatBytes>(), rows);
  }
}

void LBAFormatDetailPrint(std::span<const uint8_t, kLbaFormatBytes> d, IdTableRows& rows) {
  AddSentenceRow(rows, platform::Format("Relative Performance (RP): %s", kRelativePerformanceNames[d[3] & 0x03]));
  AddSentenceRow(rows, platform::Format("LBA Data Size (LBADS): 2^%d ", d[2]));
  AddSentenceRow(rows, platform::Format("Metadata Size (MS): 0x%.2X%.2X ", d[1], d[0]));
}
