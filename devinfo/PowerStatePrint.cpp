/*
 * Turns one power state descriptor into text in two forms: its raw bytes in hex, and a list of
 * sentences decoded field by field. Both functions only append, so the caller decides what stands
 * before their output. The detail form first copies the bytes into the descriptor's layout and
 * then picks fields and bits from that.
 */
#include "devinfo/PowerStatePrint.h"

#include "device/LayoutBytes.h"
#include "platform/Format.h"

namespace {

// Indexed by a field shifted right by 6, which for a byte leaves 0-3, so four entries cover it.
const char* const kPowerScaleNames[4] = {"Not reported", "0.0001W", "0.01W", "Reserved"};
// The index is masked with 0x07, so the reserved values need entries too.
const char* const kWorkloadNames[8] = {"No Workload", "Workload #1", "Workload #2", "Reserved",
                                       "Reserved",    "Reserved",    "Reserved",    "Reserved"};

}  // namespace

void PowerStateRawValuePrint(std::span<const uint8_t, sizeof(PowerStateDescriptor)> d, std::string& text) {
  text += "0x";
  // The counter is signed so that the loop can end below group 0.
  for (int group = 7; group >= 0; --group) {
    const int low = group * 4;
    text += platform::Format("%.2X%.2X%.2X%.2X ", d[low + 3], d[low + 2], d[low + 1], d[low]);
  }
}

void PowerStateDetailPrint(std::span<const uint8_t, sizeof(PowerStateDescriptor)> descriptor, IdTableRows& rows) {
  const auto d = LayoutFrom<PowerStateDescriptor>(descriptor);
  // The shift binds before the mask: for 0x1234, byte 1 is 0x12 and byte 0 is 0x34, which print as
  // 0x1234.
  const auto byteOf = [](uint32_t value, int byte) { return value >> (8 * byte) & 0xFF; };
  AddSentenceRow(rows, platform::Format("Active Power Scale (APS): %s", kPowerScaleNames[d.apwAps >> 6]));
  AddSentenceRow(rows, platform::Format("Active Power Workload(APW): %s", kWorkloadNames[d.apwAps & 0x07]));
  AddSentenceRow(rows, platform::Format("Active Power (ACTP): 0x%.2X%.2X", byteOf(d.actp, 1), byteOf(d.actp, 0)));
  AddSentenceRow(rows, platform::Format("Idle Power Scale (IPS): %s", kPowerScaleNames[d.ips >> 6]));
  AddSentenceRow(rows, platform::Format("Idle Power (IDLP): 0x%.2X%.2X", byteOf(d.idlp, 1), byteOf(d.idlp, 0)));
  // The four relative values keep their low five bits only: 0xE3 prints as 0x03.
  AddSentenceRow(rows, platform::Format("Relative Write Latency (RWL): 0x%.2X", d.rwl & 0x1F));
  AddSentenceRow(rows, platform::Format("Relative Write Throughput (RWT): 0x%.2X", d.rwt & 0x1F));
  AddSentenceRow(rows, platform::Format("Relative Read Latency (RRL): 0x%.2X", d.rrl & 0x1F));
  AddSentenceRow(rows, platform::Format("Relative Read Throughput (RRT): 0x%.2X", d.rrt & 0x1F));
  AddSentenceRow(rows, platform::Format("Exit Latency (EXLAT): 0x%.2X%.2X%.2X%.2X", byteOf(d.exlat, 3),
                                        byteOf(d.exlat, 2), byteOf(d.exlat, 1), byteOf(d.exlat, 0)));
  AddSentenceRow(rows, platform::Format("Entry Latency (ENLAT): 0x%.2X%.2X%.2X%.2X", byteOf(d.enlat, 3),
                                        byteOf(d.enlat, 2), byteOf(d.enlat, 1), byteOf(d.enlat, 0)));
  AddSentenceRow(rows, (d.flags & 0x02) != 0 ? "Controller does not process I/O commands in this power state"
                                             : "Controller process I/O commands in this power state");
  AddSentenceRow(rows, (d.flags & 0x01) != 0 ? "The scale of the Maximum Power field is in 0.0001W"
                                             : "The scale of the Maximum Power field is in 0.01W");
  AddSentenceRow(rows, platform::Format("Maximum Power (MP): 0x%.2X%.2X", byteOf(d.mp, 1), byteOf(d.mp, 0)));
}
