#pragma once
// What the simulated machine was asked to do, request by request, in order: the opens, every
// control code, and inside them the SCSI, ATA and NVMe commands, GPIO requests and miniport
// control codes that reached a device. Tests read it to check what the station sent; the
// station program, which never reads it, turns it off.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NvmeMiniport.h"

namespace sim {

enum class Layer {
  Open,             // code: 0; device: the name opened
  IoControl,        // code: the control code; dataLength / outputLength: the buffer lengths
  Scsi,             // code: the operation code; command: the CDB; dataLength: bytes to move
  Ata,              // code: the ATA command; command: current task file, then the previous one
  Nvme,             // code: the opcode; command: the 64-byte submission entry; via: the transport
  Gpio,             // code: the sub-command of the USB-NVMe bridge; details "value" for a write
  MiniportControl,  // code: the maker's control code; text: the signature
  DeviceTree,       // code: 0 a query of devices, 1 a re-enumeration; text: what was asked for
  Service,          // code: 0 create, 1 start, 2 control, 3 delete, 4 status, 5 configuration;
                    // device: the service name; details "result": the error code answered
  Program,          // code: 0; device: the program's file; text: its parameter line
};

struct LogEntry {
  std::string device;  // the device name the request came through, as the machine spells it
  Layer layer = Layer::IoControl;
  uint32_t code = 0;
  std::vector<uint8_t> command;
  uint32_t dataLength = 0;
  uint32_t outputLength = 0;
  std::string via;   // NVMe: "protocol-command", "protocol-query", "firmware", "miniport", "bridge"; ATA: "ata", "sat"
  std::string text;  // miniport signature
  std::map<std::string, uint64_t> details;

  // The submission entry of an NVMe entry.
  platform::NvmeCommand Nvme() const;
  uint64_t Detail(const std::string& key) const;
};

class CommandLog {
 public:
  static constexpr size_t kCapacity = 100'000;

  // Off: entries are no longer kept (those kept stay). On when the log is made.
  void SetRecording(bool on);
  // Adds the entry while recording, dropping the oldest one when the log holds kCapacity entries.
  void Add(LogEntry entry);
  std::vector<LogEntry> Entries() const;
  // The entries of one layer (and of one code, when given), in order.
  std::vector<LogEntry> Entries(Layer layer) const;
  std::vector<LogEntry> Entries(Layer layer, uint32_t code) const;
  size_t Size() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  bool recording_ = true;
  std::deque<LogEntry> entries_;
};

}  // namespace sim
