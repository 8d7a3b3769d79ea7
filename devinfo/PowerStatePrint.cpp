#include "devinfo/PowerStatePrint.h"

#include "platform/Format.h"

namespace {

const char* const kPowerScaleNames[4] = {"Not reported", "0.0001W", "0.01W", "Reserved"};
const char* const kWorkloadNames[8] = {"No Workload", "Workload #1", "Workload #2", "Reserved",
                                       "Reserved",    "Reserved",    "Reserved",    "Reserved"};

}  // namespace

void PowerStateRawValuePrint(std::span<const uint8_t, kPowerStateDescriptorBytes> d, std::string& text) {
  text += "0x";
  for (int group = 7; group >= 0; --group) {
    const int low = group * 4;
    text += platform::Format("%.2X%.2X%.2X%.2X ", d[low + 3], d[low + 2], d[low + 1], d[low]);
  }
}

void PowerStateDetailPrint(std::span<const uint8_t, kPowerStateDescriptorBytes> d, IdTableRows& rows) {
  AddSentenceRow(rows, platform::Format("Active Power Scale (APS): %s", kPowerScaleNames[d[22] >> 6]));
  AddSentenceRow(rows, platform::Format("Active Power Workload(APW): %s", kWorkloadNames[d[22] & 0x07]));
  AddSentenceRow(rows, platform::Format("Active Power (ACTP): 0x%.2X%.2X", d[21], d[20]));
  AddSentenceRow(rows, platform::Format("Idle Power Scale (IPS): %s", kPowerScaleNames[d[18] >> 6]));
  AddSentenceRow(rows, platform::Format("Idle Power (IDLP): 0x%.2X%.2X", d[17], d[16]));
  AddSentenceRow(rows, platform::Format("Relative Write Latency (RWL): 0x%.2X", d[15] & 0x1F));
  AddSentenceRow(rows, platform::Format("Relative Write Throughput (RWT): 0x%.2X", d[14] & 0x1F));
  AddSentenceRow(rows, platform::Format("Relative Read Latency (RRL): 0x%.2X", d[13] & 0x1F));
  AddSentenceRow(rows, platform::Format("Relative Read Throughput (RRT): 0x%.2X", d[12] & 0x1F));
  AddSentenceRow(rows, platform::Format("Exit Latency (EXLAT): 0x%.2X%.2X%.2X%.2X", d[11], d[10], d[9], d[8]));
  AddSentenceRow(rows, platform::Format("Entry Latency (ENLAT): 0x%.2X%.2X%.2X%.2X", d[7], d[6], d[5], d[4]));
  AddSentenceRow(rows, (d[3] & 0x02) != 0 ? "Controller does not process I/O commands in this power state"
                                          : "Controller process I/O commands in this power state");
  AddSentenceRow(rows, (d[3] & 0x01) != 0 ? "The scale of the Maximum Power field is in 0.0001W"
                                          : "The scale of the Maximum Power field is in 0.01W");
  AddSentenceRow(rows, platform::Format("Maximum Power (MP): 0x%.2X%.2X", d[1], d[0]));
}
