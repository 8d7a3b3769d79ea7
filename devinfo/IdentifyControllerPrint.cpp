#include "devinfo/IdentifyControllerPrint.h"

#include "devinfo/PowerStatePrint.h"
#include "platform/Format.h"

namespace {

enum class FieldForm { Hex, Text, Ieee };

struct ControllerField {
  const char* label;
  uint16_t offset;
  uint16_t width;
  FieldForm form;
};

constexpr ControllerField kFields[] = {
    {"Byte 1-0 PCI Vendor ID(VID)", 0, 2, FieldForm::Hex},
    {"Byte 3-2 PCI Subsystem Vendor ID(SSVID)", 2, 2, FieldForm::Hex},
    {"Byte 23-4 Serial Number(SN)", 4, 20, FieldForm::Text},
    {"Byte 63-24 Model Name(MN)", 24, 40, FieldForm::Text},
    {"Byte 71-64 Firmware Revision(FR)", 64, 8, FieldForm::Text},
    {"Byte 72 Recommended Arbitration Burst(RAB)", 72, 1, FieldForm::Hex},
    {"Byte 75-73 IEEE OUI Identifier(IEEE)", 73, 3, FieldForm::Ieee},
    {"Byte 76 Multi-Path I/O and Namespace Sharing Capabilities(CMIC)", 76, 1, FieldForm::Hex},
    {"Byte 77 Maximum Data Transfer Size(MDTS)", 77, 1, FieldForm::Hex},
    {"Byte 79-78 Controller ID(CNTLID)", 78, 2, FieldForm::Hex},
    {"Byte 83-80 Version(VER)", 80, 4, FieldForm::Hex},
    {"Byte 87-84 RTD3 Resume Latency(RTD3R)", 84, 4, FieldForm::Hex},
    {"Byte 91-88 RTD3 Entry Latency(RTD3E)", 88, 4, FieldForm::Hex},
    {"Byte 95-92 Optional Asynchronous Events Supported(OAES)", 92, 4, FieldForm::Hex},
    {"Byte 99-96 Controller Attributes(CTRATT)", 96, 4, FieldForm::Hex},
    {"Byte 127-112 FRU Globally Unique Identifier (FGUID)", 112, 16, FieldForm::Hex},
    {"Byte 257-256 Optional Admin Command Support(OACS)", 256, 2, FieldForm::Hex},
    {"Byte 258 Abort Command Limit(ACL)", 258, 1, FieldForm::Hex},
    {"Byte 259 Asynchronous Event Request Limit(AERL)", 259, 1, FieldForm::Hex},
    {"Byte 260 Firmware Updates(FRMW)", 260, 1, FieldForm::Hex},
    {"Byte 261 Log Page Attributes(LPA)", 261, 1, FieldForm::Hex},
    {"Byte 262 Error Log Page Entries(ELPE)", 262, 1, FieldForm::Hex},
    {"Byte 263 Number of Power States Support(NPSS)", 263, 1, FieldForm::Hex},
    {"Byte 264 Admin Vendor Specific Command Configuration(AVSCC)", 264, 1, FieldForm::Hex},
    {"Byte 265 Autonomous Power State Transition Attributes(APSTA)", 265, 1, FieldForm::Hex},
    {"Byte 267-266 Warning Composite Temperature Threshold(WCTEMP)", 266, 2, FieldForm::Hex},
    {"Byte 269-268 Critical Composite Temperature Threshold(CCTEMP)", 268, 2, FieldForm::Hex},
    {"Byte 271-270 Maximum Time for Firmware Activation(MTFA)", 270, 2, FieldForm::Hex},
    {"Byte 275-272 Host Memory Buffer Preferred Size(HMPRE)", 272, 4, FieldForm::Hex},
    {"Byte 279-276 Host Memory Buffer Minimum Size(HMMIN)", 276, 4, FieldForm::Hex},
    {"Byte 295-280 Total NVM Capacity(TNVMCAP)", 280, 16, FieldForm::Hex},
    {"Byte 311-296 Unallocated NVM Capacity(UNVMCAP)", 296, 16, FieldForm::Hex},
    {"Byte 315-312 Replay Protected Memory Block Support(RPMBS)", 312, 4, FieldForm::Hex},
    {"Byte 317-316 Extended Device Self-test Time (EDSTT)", 316, 2, FieldForm::Hex},
    {"Byte 321-320 Keep Alive Support(KAS)", 320, 2, FieldForm::Hex},
    {"Byte 323-322 Host Controlled Thermal Management Attributes (HCTMA)", 322, 2, FieldForm::Hex},
    {"Byte 325-324 Minimum Thermal Management Temperature (MNTMT)", 324, 2, FieldForm::Hex},
    {"Byte 327-326 Maximum Thermal Management Temperature (MXTMT)", 326, 2, FieldForm::Hex},
    {"Byte 331-328 Sanitize Capabilities (SANICAP)", 328, 4, FieldForm::Hex},
    {"Byte 512 Submission Queue Entry Size (SQES)", 512, 1, FieldForm::Hex},
    {"Byte 513 Completion Queue Entry Size(CQES)", 513, 1, FieldForm::Hex},
    {"Byte 515-514 Maximum Outstanding Commands(MAXCMD)", 514, 2, FieldForm::Hex},
    {"Byte 519-516 Number of Namespaces(NN)", 516, 4, FieldForm::Hex},
    {"Byte 521-520 Optional NVM Command Support(ONCS)", 520, 2, FieldForm::Hex},
    {"Byte 523-522 Fused Operation Support(FUSES)", 522, 2, FieldForm::Hex},
    {"Byte 524 Format NVM Attributes(FNA)", 524, 1, FieldForm::Hex},
    {"Byte 525 Volatile Write Cache(VWC)", 525, 1, FieldForm::Hex},
    {"Byte 527-526 Atomic Write Unit Normal(AWUN)", 526, 2, FieldForm::Hex},
    {"Byte 529-528 Atomic Write Unit Power Fail(AWUPF)", 528, 2, FieldForm::Hex},
    {"Byte 530 NVM Vendor Command Configuration(NVSCC)", 530, 1, FieldForm::Hex},
    {"Byte 533-532 Atomic Compare & Write Unit(ACWU)", 532, 2, FieldForm::Hex},
    {"Byte 539-536 SGL Support(SGLS)", 536, 4, FieldForm::Hex},
    {"Byte 1023-768 NVM Subsystem NVMe Qualified Name(SUBNQN)", 768, 256, FieldForm::Text},
};

// {field, byte, shift, mask, low, high, text}: a set bit is mask 1 with low = high = 1; the
// second text of a bit is its clear form (0, 0); the always-shown bit fields cover every value.
constexpr BitFieldSentence kSentences[] = {
    {92, 93, 1, 1, 1, 1, "Supports sending Firmware Activation Notices"},
    {92, 93, 0, 1, 1, 1, "Supports sending Namespace Attribute Notices and associated Changed Namespace List log page"},
    {96, 96, 1, 1, 1, 1,
     "Supports controller may temporarily exceed the power of a non-operational power state for executing controller "
     "initiated background operations in a non-operational power state"},
    {96, 96, 0, 1, 1, 1, "Supports 128-bit Host Identifier."},
    {256, 257, 0, 1, 1, 1, "Supports Doorbell Buffer Config commands"},
    {256, 256, 6, 1, 1, 1, "Supports NVMe-MI Send and NVMe-MI Receive commands"},
    {256, 256, 5, 1, 1, 1, "Controller supports Directives"},
    {256, 256, 4, 1, 1, 1, "Supports Device Self-test command"},
    {256, 256, 3, 1, 1, 1, "Supports Namespace Management and Namespace Attachment commands"},
    {256, 256, 2, 1, 1, 1, "Supports Firmware Commit and Firmware Image Download commands"},
    {256, 256, 1, 1, 1, 1, "Supports Format NVM command"},
    {256, 256, 0, 1, 1, 1, "Supports Security Send and Security Receive commands"},
    {260, 260, 4, 1, 1, 1, "Supports firmware activation without a reset"},
    {260, 260, 4, 1, 0, 0, "Controller requires a reset for firmware to be activated"},
    {260, 260, 1, 7, 0, 7, "Controller supports 0x%X firmware slots"},
    {260, 260, 0, 1, 1, 1, "First firmware slot (slot 1) is read only"},
    {260, 260, 0, 1, 0, 0, "First firmware slot (slot 1) is read/write"},
    {261, 261, 3, 1, 1, 1, "Supports Telemetry Host-Initiated and Telemetry Controller-Initiated log page"},
    {261, 261, 2, 1, 1, 1, "Supports extended data for Get Log Page"},
    {261, 261, 2, 1, 0, 0, "Does not support extended data for Get Log Page"},
    {261, 261, 1, 1, 1, 1, "Supports Command Effects log page"},
    {261, 261, 0, 1, 1, 1, "Supports SMART/Health information log page on per namespace basis"},
    {264, 264, 0, 1, 1, 1, "All Admin Vendor Specific Commands use NVMe Standard Format"},
    {264, 264, 0, 1, 0, 0, "All Admin Vendor Specific Commands use Vendor Specific Format"},
    {265, 265, 0, 1, 1, 1, "Supports autonomous power state transitions"},
    {322, 322, 0, 1, 1, 1, "Supports host controlled thermal management"},
    {328, 328, 2, 1, 1, 1, "Supports Overwrite sanitize operation"},
    {328, 328, 1, 1, 1, 1, "Supports Block Erase sanitize operation"},
    {328, 328, 0, 1, 1, 1, "Supports Crypto Erase sanitize operation"},
    {512, 512, 4, 0x0F, 0, 0x0F, "Max Submission Queue entry size = 0x%X when using NVM Command Set"},
    {512, 512, 0, 0x0F, 0, 0x0F, "Required Submission Queue entry size = 0x%X when using NVM Command Set"},
    {513, 513, 4, 0x0F, 0, 0x0F, "Max Completion Queue entry size = 0x%X when using NVM Command Set"},
    {513, 513, 0, 0x0F, 0, 0x0F, "Required Completion Queue entry size = 0x%X when using NVM Command Set"},
    {520, 520, 6, 1, 1, 1, "Supports Timestamp feature"},
    {520, 520, 5, 1, 1, 1, "Supports reservations"},
    {520, 520, 4, 1, 1, 1, "Supports Save/Select field in Set Feature/Get Feature command"},
    {520, 520, 3, 1, 1, 1, "Supports Write Zeroes command"},
    {520, 520, 2, 1, 1, 1, "Supports Dataset Management command"},
    {520, 520, 1, 1, 1, 1, "Supports Write Uncorrectable command"},
    {520, 520, 0, 1, 1, 1, "Supports Compare command"},
    {522, 522, 0, 1, 1, 1, "Supports Compare and Write fused operation"},
    {524, 524, 2, 1, 1, 1, "Cryptographic erase is supported"},
    {524, 524, 1, 1, 1, 1, "Cryptographic erase and user data erase will apply to all namespaces"},
    {524, 524, 0, 1, 1, 1, "Format operation applies to all namespaces"},
    {525, 525, 0, 1, 1, 1, "A volatile write cache is present."},
    {530, 530, 0, 1, 1, 1, "All NVM Vendor Commands use the format defined in spec."},
    {530, 530, 0, 1, 0, 0, "The format of all NVM Vendor Commands are vendor specific"},
};

constexpr size_t kPowerStateDescriptorsOffset = 2048;
constexpr int kPowerStateDescriptorCount = 32;

std::string FieldValue(std::span<const uint8_t> data, const ControllerField& field) {
  switch (field.form) {
    case FieldForm::Text: return TextFieldValue(data, field.offset, field.width);
    case FieldForm::Ieee: return platform::Format("0x%.2X 0x%.2X 0x%.2X", data[75], data[74], data[73]);
    case FieldForm::Hex: break;
  }
  return HexFieldValue(data, field.offset, field.width);
}

}  // namespace

void IdentifyControllerPrint(std::span<const uint8_t, kIdentifyDataBytes> data, IdTableRows& rows) {
  for (const ControllerField& field : kFields) {
    AddFieldRow(rows, field.label, FieldValue(data, field));
    AddBitFieldSentences(rows, data, kSentences, field.offset);
  }
  for (int k = 0; k < kPowerStateDescriptorCount; ++k) {
    const size_t first = kPowerStateDescriptorsOffset + k * kPowerStateDescriptorBytes;
    const auto descriptor = data.subspan(first).first<kPowerStateDescriptorBytes>();
    std::string raw;
    PowerStateRawValuePrint(descriptor, raw);
    AddFieldRow(rows,
                platform::Format("Byte %zu-%zu Power State %d Descriptor(PSD%d)", first + kPowerStateDescriptorBytes - 1,
                                 first, k, k),
                std::move(raw));
    PowerStateDetailPrint(descriptor, rows);
  }
}
