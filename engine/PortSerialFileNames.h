#pragma once
// The names of the files a worker keeps under its drive's serial number (the RDT result and its
// channel logs, the copy-compare data). Ports of one run may share a serial (the "No Increase"
// rule, or drives that came with one serial): their files are then kept apart by the port, so
// that no port's file replaces another's.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// The serials of a run's ports, each with the ports that carry it.
using RunSerials = std::map<std::string, uint32_t, std::less<>>;

// The serials of the run's ports, before its workers start (main thread): of each port of
// `ports`, the serial it programs and the one its label showed. The run's snapshot keeps them
// (engine/RunSnapshot.h).
RunSerials NoteRunSerials(uint32_t ports);

// The serial as a file name (SerialFileName), with "_Port<n>" after it when another port of the
// run carries the same serial; empty for an empty serial.
std::string PortSerialFileName(const RunSerials& serials, std::string_view serial, int port);
