/*
 * Lays out an Identify Controller structure as list rows from two constant tables and one loop.
 * The field table fixes which members appear and in what order, and the sentence table adds
 * explanations under a member's row, matched by the member's offset. AddFieldRows handles both
 * tables first; the loop then appends, for each power state descriptor, a row with its raw value
 * followed by its detail rows. Nothing is kept between calls, and the rows go after whatever the
 * list already holds.
 */
#include "devinfo/IdentifyControllerPrint.h"

#include "devinfo/PowerStatePrint.h"
#include "platform/Format.h"

namespace {

// Expands to two initialisers, the member's offset and its size, which fill offset and width of a
// ShownField. That is why an entry's optional form comes right after FIELD(...), and why a change
// to the layout struct moves the bytes read without any edit to the table.
#define FIELD(member) LAYOUT_FIELD(IdentifyController, member)
// Gives the offset alone, the key that ties a sentence to its field row. It has to name a member
// that also has an entry in kControllerFields: sentences are looked up only while a field row is
// being added, so one for an unlisted member would never appear.
#define AT(member) static_cast<uint16_t>(offsetof(IdentifyController, member))

// Entries are in display order. The byte numbers in the labels are plain text, independent of the
// offsets that FIELD computes, so a layout change needs both checked. An entry without a form uses
// Hex, which prints the highest byte first; 16-byte members such as tnvmcap come out as four
// groups of four bytes. The strings use Text because their bytes are read in storage order, and
// ieee uses HexBytes, so stored bytes 01h 02h 03h show as "0x03 0x02 0x01".
constexpr ShownField kControllerFields[] = {
    {"Byte 1-0 PCI Vendor ID(VID)", FIELD(vid)},
    {"Byte 3-2 PCI Subsystem Vendor ID(SSVID)", FIELD(ssvid)},
    {"Byte 23-4 Serial Number(SN)", FIELD(sn), FieldForm::Text},
    {"Byte 63-24 Model Name(MN)", FIELD(mn), FieldForm::Text},
    {"Byte 71-64 Firmware Revision(FR)", FIELD(fr), FieldForm::Text},
    {"Byte 72 Recommended Arbitration Burst(RAB)", FIELD(rab)},
    {"Byte 75-73 IEEE OUI Identifier(IEEE)", FIELD(ieee), FieldForm::HexBytes},
    {"Byte 76 Multi-Path I/O and Namespace Sharing Capabilities(CMIC)", FIELD(cmic)},
    {"Byte 77 Maximum Data Transfer Size(MDTS)", FIELD(mdts)},
    {"Byte 79-78 Controller ID(CNTLID)", FIELD(cntlid)},
    {"Byte 83-80 Version(VER)", FIELD(ver)},
    {"Byte 87-84 RTD3 Resume Latency(RTD3R)", FIELD(rtd3r)},
    {"Byte 91-88 RTD3 Entry Latency(RTD3E)", FIELD(rtd3e)},
    {"Byte 95-92 Optional Asynchronous Events Supported(OAES)", FIELD(oaes)},
    {"Byte 99-96 Controller Attributes(CTRATT)", FIELD(ctratt)},
    {"Byte 127-112 FRU Globally Unique Identifier (FGUID)", FIELD(fguid)},
    {"Byte 257-256 Optional Admin Command Support(OACS)", FIELD(oacs)},
    {"Byte 258 Abort Command Limit(ACL)", FIELD(acl)},
    {"Byte 259 Asynchronous Event Request Limit(AERL)", FIELD(aerl)},
    {"Byte 260 Firmware Updates(FRMW)", FIELD(frmw)},
    {"Byte 261 Log Page Attributes(LPA)", FIELD(lpa)},
    {"Byte 262 Error Log Page Entries(ELPE)", FIELD(elpe)},
    {"Byte 263 Number of Power States Support(NPSS)", FIELD(npss)},
    {"Byte 264 Admin Vendor Specific Command Configuration(AVSCC)", FIELD(avscc)},
    {"Byte 265 Autonomous Power State Transition Attributes(APSTA)", FIELD(apsta)},
    {"Byte 267-266 Warning Composite Temperature Threshold(WCTEMP)", FIELD(wctemp)},
    {"Byte 269-268 Critical Composite Temperature Threshold(CCTEMP)", FIELD(cctemp)},
    {"Byte 271-270 Maximum Time for Firmware Activation(MTFA)", FIELD(mtfa)},
    {"Byte 275-272 Host Memory Buffer Preferred Size(HMPRE)", FIELD(hmpre)},
    {"Byte 279-276 Host Memory Buffer Minimum Size(HMMIN)", FIELD(hmmin)},
    {"Byte 295-280 Total NVM Capacity(TNVMCAP)", FIELD(tnvmcap)},
    {"Byte 311-296 Unallocated NVM Capacity(UNVMCAP)", FIELD(unvmcap)},
    {"Byte 315-312 Replay Protected Memory Block Support(RPMBS)", FIELD(rpmbs)},
    {"Byte 317-316 Extended Device Self-test Time (EDSTT)", FIELD(edstt)},
    {"Byte 321-320 Keep Alive Support(KAS)", FIELD(kas)},
    {"Byte 323-322 Host Controlled Thermal Management Attributes (HCTMA)", FIELD(hctma)},
    {"Byte 325-324 Minimum Thermal Management Temperature (MNTMT)", FIELD(mntmt)},
    {"Byte 327-326 Maximum Thermal Management Temperature (MXTMT)", FIELD(mxtmt)},
    {"Byte 331-328 Sanitize Capabilities (SANICAP)", FIELD(sanicap)},
    {"Byte 512 Submission Queue Entry Size (SQES)", FIELD(sqes)},
    {"Byte 513 Completion Queue Entry Size(CQES)", FIELD(cqes)},
    {"Byte 515-514 Maximum Outstanding Commands(MAXCMD)", FIELD(maxcmd)},
    {"Byte 519-516 Number of Namespaces(NN)", FIELD(nn)},
    {"Byte 521-520 Optional NVM Command Support(ONCS)", FIELD(oncs)},
    {"Byte 523-522 Fused Operation Support(FUSES)", FIELD(fuses)},
    {"Byte 524 Format NVM Attributes(FNA)", FIELD(fna)},
    {"Byte 525 Volatile Write Cache(VWC)", FIELD(vwc)},
    {"Byte 527-526 Atomic Write Unit Normal(AWUN)", FIELD(awun)},
    {"Byte 529-528 Atomic Write Unit Power Fail(AWUPF)", FIELD(awupf)},
    {"Byte 530 NVM Vendor Command Configuration(NVSCC)", FIELD(nvscc)},
    {"Byte 533-532 Atomic Compare & Write Unit(ACWU)", FIELD(acwu)},
    {"Byte 539-536 SGL Support(SGLS)", FIELD(sgls)},
    {"Byte 1023-768 NVM Subsystem NVMe Qualified Name(SUBNQN)", FIELD(subnqn), FieldForm::Text},
};

// {field, shift, mask, low, high, text}: a set bit is mask 1 with low = high = 1; the second
// text of a bit is its clear form (0, 0); the always-shown bit fields cover every value.
constexpr BitFieldSentence kControllerSentences[] = {
    {AT(oaes), 9, 1, 1, 1, "Supports sending Firmware Activation Notices"},
    {AT(oaes), 8, 1, 1, 1,
     "Supports sending Namespace Attribute Notices and associated Changed Namespace List log page"},
    {AT(ctratt), 1, 1, 1, 1,
     "Supports controller may temporarily exceed the power of a non-operational power state for executing controller "
     "initiated background operations in a non-operational power state"},
    {AT(ctratt), 0, 1, 1, 1, "Supports 128-bit Host Identifier."},
    {AT(oacs), 8, 1, 1, 1, "Supports Doorbell Buffer Config commands"},
    {AT(oacs), 6, 1, 1, 1, "Supports NVMe-MI Send and NVMe-MI Receive commands"},
    {AT(oacs), 5, 1, 1, 1, "Controller supports Directives"},
    {AT(oacs), 4, 1, 1, 1, "Supports Device Self-test command"},
    {AT(oacs), 3, 1, 1, 1, "Supports Namespace Management and Namespace Attachment commands"},
    {AT(oacs), 2, 1, 1, 1, "Supports Firmware Commit and Firmware Image Download commands"},
    {AT(oacs), 1, 1, 1, 1, "Supports Format NVM command"},
    {AT(oacs), 0, 1, 1, 1, "Supports Security Send and Security Receive commands"},
    {AT(frmw), 4, 1, 1, 1, "Supports firmware activation without a reset"},
    {AT(frmw), 4, 1, 0, 0, "Controller requires a reset for firmware to be activated"},
    {AT(frmw), 1, 7, 0, 7, "Controller supports 0x%X firmware slots"},
    {AT(frmw), 0, 1, 1, 1, "First firmware slot (slot 1) is read only"},
    {AT(frmw), 0, 1, 0, 0, "First firmware slot (slot 1) is read/write"},
    {AT(lpa), 3, 1, 1, 1, "Supports Telemetry Host-Initiated and Telemetry Controller-Initiated log page"},
    {AT(lpa), 2, 1, 1, 1, "Supports extended data for Get Log Page"},
    {AT(lpa), 2, 1, 0, 0, "Does not support extended data for Get Log Page"},
    {AT(lpa), 1, 1, 1, 1, "Supports Command Effects log page"},
    {AT(lpa), 0, 1, 1, 1, "Supports SMART/Health information log page on per namespace basis"},
    {AT(avscc), 0, 1, 1, 1, "All Admin Vendor Specific Commands use NVMe Standard Format"},
    {AT(avscc), 0, 1, 0, 0, "All Admin Vendor Specific Commands use Vendor Specific Format"},
    {AT(apsta), 0, 1, 1, 1, "Supports autonomous power state transitions"},
    {AT(hctma), 0, 1, 1, 1, "Supports host controlled thermal management"},
    {AT(sanicap), 2, 1, 1, 1, "Supports Overwrite sanitize operation"},
    {AT(sanicap), 1, 1, 1, 1, "Supports Block Erase sanitize operation"},
    {AT(sanicap), 0, 1, 1, 1, "Supports Crypto Erase sanitize operation"},
    {AT(sqes), 4, 0x0F, 0, 0x0F, "Max Submission Queue entry size = 0x%X when using NVM Command Set"},
    {AT(sqes), 0, 0x0F, 0, 0x0F, "Required Submission Queue entry size = 0x%X when using NVM Command Set"},
    {AT(cqes), 4, 0x0F, 0, 0x0F, "Max Completion Queue entry size = 0x%X when using NVM Command Set"},
    {AT(cqes), 0, 0x0F, 0, 0x0F, "Required Completion Queue entry size = 0x%X when using NVM Command Set"},
    {AT(oncs), 6, 1, 1, 1, "Supports Timestamp feature"},
    {AT(oncs), 5, 1, 1, 1, "Supports reservations"},
    {AT(oncs), 4, 1, 1, 1, "Supports Save/Select field in Set Feature/Get Feature command"},
    {AT(oncs), 3, 1, 1, 1, "Supports Write Zeroes command"},
    {AT(oncs), 2, 1, 1, 1, "Supports Dataset Management command"},
    {AT(oncs), 1, 1, 1, 1, "Supports Write Uncorrectable command"},
    {AT(oncs), 0, 1, 1, 1, "Supports Compare command"},
    {AT(fuses), 0, 1, 1, 1, "Supports Compare and Write fused operation"},
    {AT(fna), 2, 1, 1, 1, "Cryptographic erase is supported"},
    {AT(fna), 1, 1, 1, 1, "Cryptographic erase and user data erase will apply to all namespaces"},
    {AT(fna), 0, 1, 1, 1, "Format operation applies to all namespaces"},
    {AT(vwc), 0, 1, 1, 1, "A volatile write cache is present."},
    {AT(nvscc), 0, 1, 1, 1, "All NVM Vendor Commands use the format defined in spec."},
    {AT(nvscc), 0, 1, 0, 0, "The format of all NVM Vendor Commands are vendor specific"},
};

#undef AT
#undef FIELD

}  // namespace

// The span's length is part of its type, so a buffer of another fixed size does not compile, and
// every offset taken from the IdentifyController layout lies inside the data.
void IdentifyControllerPrint(std::span<const uint8_t, sizeof(IdentifyController)> data, IdTableRows& rows) {
  // Sentences follow their row in table order. With frmw = 16h, bit 4 is set and gives the
  // sentence on activation without a reset; (16h >> 1) & 7 = 3 gives "Controller supports 0x3
  // firmware slots"; bit 0 is clear, so its (0, 0) entry gives the read/write sentence. A
  // capability bit with no clear entry adds nothing when it is 0.
  AddFieldRows(rows, data, kControllerFields, kControllerSentences);
  for (int k = 0; k < kPowerStateDescriptorCount; ++k) {
    // The descriptors form an array, so their offsets are computed here and not listed in the
    // field table. With the array at byte 2048 and 32 bytes per descriptor, k = 1 gives first =
    // 2080 and, below, last = 2111.
    const size_t first = offsetof(IdentifyController, psd) + k * sizeof(PowerStateDescriptor);
    // subspan with a run-time offset loses the compile-time length; first<N>() restores it, so the
    // descriptor again carries its size in its type.
    const auto descriptor = data.subspan(first).first<sizeof(PowerStateDescriptor)>();
    // Declared inside the loop because it is moved into the row below; each descriptor therefore
    // starts with an empty string and not with a moved-from one.
    std::string raw;
    PowerStateRawValuePrint(descriptor, raw);
    // Inclusive end: the label names the last byte of the descriptor, not the one after it.
    const size_t last = first + sizeof(PowerStateDescriptor) - 1;
    // The label puts the higher byte number first, like those in the table: "Byte 2111-2080 Power
    // State 1 Descriptor(PSD1)" for the numbers above.
    AddFieldRow(rows, platform::Format("Byte %zu-%zu Power State %d Descriptor(PSD%d)", last, first, k, k),
                std::move(raw));
    // Has to come after the raw value row, since the list has no nesting and a detail row belongs
    // to a descriptor only by its position below it.
    PowerStateDetailPrint(descriptor, rows);
  }
}
