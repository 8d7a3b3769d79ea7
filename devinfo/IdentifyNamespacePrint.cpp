/*
 * Lays out an Identify Namespace structure as list rows. AddFieldRows first turns the field table
 * into rows and puts the matching entries of the sentence table under each. A loop then takes the
 * LBA format descriptors one by one, adding a hex row for each and calling LBAFormatDetailPrint
 * for the sentences below it. That function also works by itself on a single descriptor and keeps
 * no state.
 */
#include "devinfo/IdentifyNamespacePrint.h"

#include "device/LayoutBytes.h"
#include "platform/Format.h"

namespace {

// Supplies offset and width together, so an entry needs only its label and, if it is not plain
// hex, a form.
#define FIELD(member) LAYOUT_FIELD(IdentifyNamespace, member)
// The same offset as in FIELD, without the width; AddBitFieldSentences compares the two for
// equality to find a row's sentences.
#define AT(member) static_cast<uint16_t>(offsetof(IdentifyNamespace, member))

// Row order is table order, and the byte numbers in the labels have to be kept in step with the
// layout by hand. Every entry uses the default Hex form, so even the identifiers nguid and eui64
// print from their highest offset down, the reverse of their storage order.
constexpr ShownField kNamespaceFields[] = {
    {"Byte 7-0 Namespace Size(NSZE)", FIELD(nsze)},
    {"Byte 15-8 Namespace Capacity(NCAP)", FIELD(ncap)},
    {"Byte 23-16 Namespace Utilization(NUSE)", FIELD(nuse)},
    {"Byte 24 Namespace Features(NSFEAT)", FIELD(nsfeat)},
    {"Byte 25 Number of LBA Formats(NLBAF)", FIELD(nlbaf)},
    {"Byte 26 Formatted LBA Size(FLBAS)", FIELD(flbas)},
    {"Byte 27 Metadata Capabilities(MC)", FIELD(mc)},
    {"Byte 28 End-to-end Data Protection Capabilities(DPC)", FIELD(dpc)},
    {"Byte 29 End-to-end Data Protection Type Settings(DPS)", FIELD(dps)},
    {"Byte 30 Namespace Multi-path I/O and Namespace Sharing Capabilities(NMIC)", FIELD(nmic)},
    {"Byte 31 Reservation Capabilities(RESCAP)", FIELD(rescap)},
    {"Byte 32 Format Progress Indicator(FPI)", FIELD(fpi)},
    {"Byte 33 Deallocate Logical Block Features (DLFEAT)", FIELD(dlfeat)},
    {"Byte 35-34 Namespace Atomic Write Unit Normal(NAWUN)", FIELD(nawun)},
    {"Byte 37-36 Namespace Atomic Write Unit Power Fail(NAWUPF)", FIELD(nawupf)},
    {"Byte 39-38 Namespace Atomic Compare & Write Unit(NACWU)", FIELD(nacwu)},
    {"Byte 41-40 Namespace Atomic Boundary Size Normal(NABSN)", FIELD(nabsn)},
    {"Byte 43-42 Namespace Atomic Boundary Offset(NABO)", FIELD(nabo)},
    {"Byte 45-44 Namespace Atomic Boundary Size Power Fail(NABSPF)", FIELD(nabspf)},
    {"Byte 47-46 Namespace Optimal IO Boundary (NOIOB)", FIELD(noiob)},
    {"Byte 63-48 NVM Capacity(NVMCAP)", FIELD(nvmcap)},
    {"Byte 119-104 Namespace Globally Unique Identifier(NGUID)", FIELD(nguid)},
    {"Byte 127-120 IEEE Extended Unique Identifier(EUI64)", FIELD(eui64)},
};

// {field, shift, mask, low, high, text}; see BitFieldSentence.
constexpr BitFieldSentence kNamespaceSentences[] = {
    {AT(nsfeat), 2, 1, 1, 1, "Supports Deallocated or Unwritten Logical Block error for this namespace"},
    {AT(nsfeat), 1, 1, 1, 1, "NAWUN, NAWUPF and NACWU for this namespace instead of the identify controller"},
    {AT(nsfeat), 0, 1, 1, 1, "The namespace supports thin provisioning."},
    {AT(flbas), 4, 1, 1, 1, "Metadata is transferred at the end of the data LBA, creating an extended data LBA"},
    {AT(mc), 1, 1, 1, 1,
     "Supports metadata being transferred as part of a separate buffer that is specified in the Metadata Pointer"},
    {AT(mc), 0, 1, 1, 1, "Supports metadata being transferred as part of an extended data LBA"},
    {AT(dpc), 4, 1, 1, 1, "Supports protection information transferred as the last 8 bytes of metadata"},
    {AT(dpc), 3, 1, 1, 1, "Supports protection information transferred as the first 8 bytes of metadata"},
    {AT(dpc), 2, 1, 1, 1, "Supports Protection Information Type 3"},
    {AT(dpc), 1, 1, 1, 1, "Supports Protection Information Type 2"},
    {AT(dpc), 0, 1, 1, 1, "Supports Protection Information Type 1"},
    {AT(dps), 3, 1, 1, 1, "Protection information, if enabled, is transferred as the first 8 bytes of metadata"},
    {AT(dps), 0, 7, 0, 0, "Protection information is not enabled"},
    {AT(dps), 0, 7, 1, 7, "Protection information is enabled, Type %d"},
    {AT(nmic), 0, 1, 1, 1, "The namespace may be accessible by two or more controllers in the NVM subsystem"},
    {AT(rescap), 7, 1, 1, 1, "Ignore Existing Key is used as defined in revision 1.3 or later of this specification"},
    {AT(rescap), 6, 1, 1, 1, "Supports the Exclusive Access " ID_TABLE_EN_DASH "All Registrants reservation type"},
    {AT(rescap), 5, 1, 1, 1, "Supports the Write Exclusive " ID_TABLE_EN_DASH "All Registrants reservation type"},
    {AT(rescap), 4, 1, 1, 1, "Supports the Exclusive Access " ID_TABLE_EN_DASH "Registrants Only reservation type"},
    {AT(rescap), 3, 1, 1, 1, "Supports the Write Exclusive " ID_TABLE_EN_DASH "Registrants Only reservation type"},
    {AT(rescap), 2, 1, 1, 1, "Supports the Exclusive Access reservation type"},
    {AT(rescap), 1, 1, 1, 1, "Supports the Write Exclusive reservation type"},
    {AT(rescap), 0, 1, 1, 1, "Supports the Persist Through Power Loss capability"},
    {AT(fpi), 7, 1, 1, 1, "Supports Format Progress Indicator defined by bits 6:0 in this field"},
    {AT(fpi), 0, 0x7F, 0, 0,
     "Namespace is formatted with the format specified by the FLBAS and DPS fields in the data structure"},
    {AT(fpi), 0, 0x7F, 1, 0x7F, "%d percentage of the namespace that remains to be formatted"},
    {AT(dlfeat), 4, 1, 1, 1,
     "Guard field for deallocated logical blocks that contain protection information is set to the CRC for the value "
     "read from the deallocated logical block and its metadata"},
    {AT(dlfeat), 3, 1, 1, 1, "Supports Deallocate bit in the Write Zeros command for this namespace"},
    {AT(dlfeat), 0, 7, 0, 0, "A deallocated logical block and its metadata not reported"},
    {AT(dlfeat), 0, 7, 1, 1, "A deallocated logical block and its metadata all bytes set to 00h"},
    {AT(dlfeat), 0, 7, 2, 2, "A deallocated logical block and its metadata all bytes set to FFh"},
    {AT(dlfeat), 0, 7, 3, 7, "A deallocated logical block and its metadata reserved"},
};

#undef AT
#undef FIELD

// Indexed by a two-bit value, so there must be exactly four names, in the order of the codes 0 to
// 3.
const char* const kRelativePerformanceNames[4] = {"Best performance", "Better performance", "Good performance",
                                                  "Degraded performance"};

}  // namespace

void IdentifyNameSpacePrint(std::span<const uint8_t, sizeof(IdentifyNamespace)> data, IdTableRows& rows) {
  // Entries can split one field into separate parts. With dps = 0Ah, bit 3 is set and gives the
  // sentence on the first 8 bytes of metadata, while 0Ah & 7 = 2 falls in the range 1 to 7 and
  // gives "Protection information is enabled, Type 2". With fpi = 99h, bit 7 reports support and
  // the low seven bits, 19h, fill in 25.
  AddFieldRows(rows, data, kNamespaceFields, kNamespaceSentences);
  // Goes through all the descriptor slots, whatever the count in nlbaf says, so unused slots get
  // rows too.
  for (int k = 0; k < kLbaFormatCount; ++k) {
    // With the array at byte 128 and four bytes per descriptor, k = 1 gives first = 132 and last =
    // 135.
    const size_t first = offsetof(IdentifyNamespace, lbaf) + k * sizeof(LbaFormat);
    const size_t last = first + sizeof(LbaFormat) - 1;
    AddFieldRow(rows, platform::Format("Byte %zu-%zu LBA Format %d Support(LBAF%d)", last, first, k, k),
                HexFieldValue(data, first, sizeof(LbaFormat)));
    // The fixed-length span that first<N>() returns is needed here, as the parameter's type
    // includes the descriptor's size and a span of run-time length does not convert to it
    // implicitly.
    LBAFormatDetailPrint(data.subspan(first).first<sizeof(LbaFormat)>(), rows);
  }
}

void LBAFormatDetailPrint(std::span<const uint8_t, sizeof(LbaFormat)> descriptor, IdTableRows& rows) {
  const auto format = LayoutFrom<LbaFormat>(descriptor);
  // The mask keeps the index within the four names whatever the upper bits hold: an rp of 06h
  // picks entry 2, "Good performance".
  AddSentenceRow(rows, platform::Format("Relative Performance (RP): %s", kRelativePerformanceNames[format.rp & 0x03]));
  // lbads is an exponent, shown as such: 9 prints "2^9", meaning 512 bytes, and 0 prints "2^0".
  AddSentenceRow(rows, platform::Format("LBA Data Size (LBADS): 2^%d ", format.lbads));
  // High byte first, then low byte, giving four digits: a metadata size of 8 prints "0x0008".
  AddSentenceRow(rows, platform::Format("Metadata Size (MS): 0x%.2X%.2X ", format.ms >> 8, format.ms & 0xFF));
}
