#pragma once
// The worker's flow of an RDT-result read run: the drive brought into its MPISP firmware, its
// RDT result block taken from the dumped system block or generated through the pretest
// library's RDT report check, kept in the context (RdtResultCopy) for the run's end and
// written as "RDT File/<serial>_RDT.bin" (PortSerialFileName); a result that cannot be written
// fails the read. How the read went is left in the context's
// RdtReadStatus (74 bytes) for the RDT page: 0, or the failure's code with its message.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class InitQvxDiskThread;

// The flow; true only when every step of the read succeeded.
bool ReadRdtResultFlow(InitQvxDiskThread& worker);

// The RDT firmware version of a result taken from the drive's info block, from its bytes 4-7:
// the year that bytes 4 and 5 spell as two pairs of hexadecimal digits (20h 19h: 2019) as the
// character of code year - 1936, then bytes 6 and 7 in upper-case hexadecimal ("S0102").
std::string DumpedRdtVersionText(std::span<const uint8_t, 8> firstBytes);

// The four channel logs that follow the RDT result block in a large result buffer:
// "RDT File/<serial>_CH<c>_CRLC_log.bin", 835,584 bytes each from 163,840 + c x 835,584, each
// written whole or not at all. A buffer too short for a log writes none from there on. False
// when a log could not be written.
inline constexpr size_t kCrlcLogBytes = 0xCC000;
bool WriteCrlcLogs(std::span<const uint8_t> buffer, std::string_view serialFileName);
