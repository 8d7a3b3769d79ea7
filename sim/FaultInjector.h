#pragma once
// Faults injected into the simulated machine, from the bench description or from a test: a
// rule names where it strikes (a device, a layer and a command code), when (after a number of
// matching calls, for a number of calls) and what happens.

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ClockCondition.h"
#include "sim/CommandLog.h"

namespace sim {

enum class FaultKind {
  Refuse,          // the control code that carries the command fails with `lastError`
  CheckCondition,  // SCSI: CHECK CONDITION with fixed sense data (key, ASC, ASCQ)
  AtaError,        // ATA: the status register has ERR, the error register `ataError`
  NvmeStatus,      // NVMe: the command completes with (SCT, SC)
  Transport,       // the command does not reach the device: the driver fails the request with
                   // ERROR_IO_DEVICE, the USB-NVMe bridge reports no valid completion
  Timeout,         // nothing answers: the request fails with ERROR_SEM_TIMEOUT after its time-out
  BadData,         // the command succeeds, but the data it returns is all zero
  ShortData,       // ATA: the command succeeds, but only the first `transferred` bytes of its data
                   // reach the buffer; the rest of the buffer is left as it was
  Hang,            // nothing answers until the test releases the hangs: the request blocks (outside
                   // the machine's lock), then fails with ERROR_SEM_TIMEOUT
};

struct FaultRule {
  std::string device{};  // the device name ("PHYSICALDRIVE3", "\\.\E:", "Scsi2:"); empty: any device
  Layer layer = Layer::IoControl;
  std::optional<uint32_t> code;  // empty: any command of the layer
  // NVMe: CDW12's low byte, a vendor command's sub-command; SCSI: the CDB's second byte; empty: any
  std::optional<uint32_t> subCode{};
  uint32_t after = 0;            // matching calls that pass before the fault strikes
  uint32_t times = 1;            // calls that fail then; 0: every later call
  FaultKind kind = FaultKind::Refuse;
  uint32_t lastError = 31;  // ERROR_GEN_FAILURE
  uint8_t senseKey = 0, asc = 0, ascq = 0;
  uint8_t ataError = 0x04;  // ABRT
  uint8_t sct = 0, sc = 0;
  uint32_t transferred = 0;
};

class BenchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the "On" value ("nvme:0x06", "nvme:0xC1:0x85", "scsi:0x28", "ioctl", ...) and the "Fail" value
// ("error:31", "check:5,0x24,0", "ata:4", "status:0,2", "transport", "timeout", "baddata", "short:<bytes>", "hang") of a
// rule; BenchError for a text that is neither.
void ParseFaultTarget(std::string_view text, FaultRule& rule);
void ParseFaultEffect(std::string_view text, FaultRule& rule);

class FaultInjector {
 public:
  FaultInjector() = default;
  // Releases the requests that still hang and waits until they have left.
  ~FaultInjector();
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  void Add(FaultRule rule);
  void Clear();
  // The rule that strikes this call, if any. `devices` are the names the request goes by (the
  // handle's device and the disk behind a volume). Every matching rule counts the call.
  // `subCode`: an NVMe command's sub-command.
  std::optional<FaultRule> Check(const std::vector<std::string>& devices, Layer layer, uint32_t code,
                                 std::optional<uint32_t> subCode = std::nullopt);

  // A request that a Hang rule struck blocks here until the hangs are released; on the station
  // clock, so a stepped clock moves on meanwhile.
  void Hang();
  void ReleaseHangs();
  uint32_t HangingRequests();

 private:
  struct ActiveRule {
    FaultRule rule;
    uint32_t calls = 0;
  };
  std::mutex mutex_;
  std::vector<ActiveRule> rules_;
  platform::ClockCondition hangsChanged_;
  uint64_t releaseGeneration_ = 0;
  uint32_t hanging_ = 0;
};

// The short form of a device name, for comparisons: without "\\.\" or "\??\", in upper case.
std::string ShortDeviceName(std::string_view name);

}  // namespace sim
