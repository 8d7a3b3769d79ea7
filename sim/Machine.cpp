/*
 * Routes device names and control codes to the nodes of a simulated machine. Open finds a node and
 * returns a Channel; its control codes pass through Carry, which asks the fault injector before
 * the node. RunNvme and RunAta do the same for one drive command: log it, look for a fault, then
 * execute it. Nodes are used under the machine's lock, while waits and hangs are only noted in the
 * Request and take place in Finish, after the lock is released.
 */
#include "sim/Machine.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/StorageIoControl.h"
#include "sim/MachineNodes.h"

namespace sim {

namespace {
// Upper limit for the station time that one timed-out request costs.
constexpr uint32_t kLongestTimeoutWaitSeconds = 30;
}

void Request::Log(LogEntry entry) const {
  // Replaces any device the caller has set. names must not be empty here, so the channels fill it
  // before they log or carry a request.
  entry.device = names.front();
  log.Add(std::move(entry));
}

bool Request::TimeOut() {
  // A time-out of 0 counts as the longest: 0 adds 30000 ms, 10 adds 10000 and 60 adds 30000. The
  // time is only added up here; Finish does the sleeping.
  sleepMs += std::min(timeoutSeconds == 0 ? kLongestTimeoutWaitSeconds : timeoutSeconds, kLongestTimeoutWaitSeconds) *
             1000;
  return Fail(platform::ERROR_SEM_TIMEOUT);
}

// True means that the fault has ended the request. For kinds such as NvmeStatus, AtaError or
// BadData it returns false, and the caller has to apply the fault itself.
bool Request::FailedByFault(const std::optional<FaultRule>& fault) {
  if (!fault) return false;
  switch (fault->kind) {
    case FaultKind::Refuse: Fail(fault->lastError); return true;
    case FaultKind::Transport: Fail(platform::ERROR_IO_DEVICE); return true;
    case FaultKind::Timeout: TimeOut(); return true;
    case FaultKind::Hang:
      // Only noted, because blocking at this point would keep the machine's lock and stop every
      // other request; Finish does the blocking.
      hangs = true;
      Fail(platform::ERROR_SEM_TIMEOUT);
      return true;
    default: return false;
  }
}

// The command is logged before anything can fail it, so the log also shows commands that a fault
// struck or that found the drive without power.
NvmeOutcome RunNvme(Request& request, NvmeDrive& drive, const std::string& via, const platform::NvmeCommand& command,
                    std::span<uint8_t> data, bool admin, std::map<std::string, uint64_t> details) {
  LogEntry entry;
  entry.layer = Layer::Nvme;
  entry.code = command.Opcode();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&command);
  entry.command.assign(bytes, bytes + sizeof command);
  entry.dataLength = static_cast<uint32_t>(data.size());
  entry.via = via;
  entry.details = std::move(details);
  entry.details["admin"] = admin;
  request.Log(std::move(entry));

  NvmeOutcome outcome;
  // The low byte of CDW12 is passed for every opcode; only rules with a sub-code look at it.
  std::optional<FaultRule> fault = request.Fault(Layer::Nvme, command.Opcode(), command.cdw12 & 0xFF);
  if (request.FailedByFault(fault)) {
    // A refused, timed-out or hanging command is not marked as lost; among the faults only
    // Transport is.
    outcome.lost = fault->kind == FaultKind::Transport;
    return outcome;
  }
  // Tested after the fault lookup, so rules also count commands sent to an unpowered drive.
  if (!drive.Powered()) {
    request.Fail(platform::ERROR_DEVICE_NOT_CONNECTED);
    outcome.lost = true;
    return outcome;
  }
  request.sleepMs += drive.LatencyMs();
  outcome.delivered = true;
  if (fault && fault->kind == FaultKind::NvmeStatus) {
    // The drive does not execute the command, so a write failed this way changes nothing on it.
    outcome.result = NvmeResult::Status(fault->sct, fault->sc);
    return outcome;
  }
  outcome.result = drive.Execute(command, data, admin);
  // Bit 1 of an NVMe opcode is set when data flows to the host: Read (0x02) is cleared, while
  // Write (0x01) keeps its buffer, which belongs to the sender.
  if (fault && fault->kind == FaultKind::BadData && (command.Opcode() & 0x02)) std::fill(data.begin(), data.end(), 0);
  return outcome;
}

// Returns false only when the request itself fails. An ATA error still returns true, because the
// command was carried and the failure is reported in the task file.
bool RunAta(Request& request, AtaDevice& device, const std::string& via, AtaTaskFile& taskFile,
            std::span<uint8_t> data) {
  LogEntry entry;
  entry.layer = Layer::Ata;
  entry.code = taskFile.command;
  entry.command = {taskFile.features, taskFile.count, taskFile.lbaLow, taskFile.lbaMid, taskFile.lbaHigh,
                   taskFile.device, taskFile.command};
  entry.dataLength = static_cast<uint32_t>(data.size());
  entry.via = via;
  entry.details["lba48"] = taskFile.lba48;
  request.Log(std::move(entry));

  std::optional<FaultRule> fault = request.Fault(Layer::Ata, taskFile.command);
  if (request.FailedByFault(fault)) return false;
  if (fault && fault->kind == FaultKind::AtaError) {
    // Bit 0 of the status is ERR, which makes the error register valid. The device is not asked to
    // execute the command.
    taskFile.status = 0x51;
    taskFile.error = fault->ataError;
    return true;
  }
  if (fault && fault->kind == FaultKind::ShortData) {
    // The command runs in full on a copy, so its status and its effect on the device are the
    // normal ones and only the transfer back is short. With transferred = 100 and a 512-byte
    // buffer, 100 bytes arrive and 412 keep their content.
    std::vector<uint8_t> whole(data.begin(), data.end());
    device.Execute(taskFile, whole);
    const size_t moved = std::min<size_t>(fault->transferred, data.size());
    std::copy_n(whole.begin(), moved, data.begin());
    return true;
  }
  device.Execute(taskFile, data);
  if (fault && fault->kind == FaultKind::BadData) std::fill(data.begin(), data.end(), 0);
  return true;
}

// Builds fixed-format sense data: 0x70 marks a current error, and the additional length of 10 in
// byte 7 counts what follows the first 8 bytes, 18 in all. Status 0x02 is CHECK CONDITION.
ScsiOutcome CheckCondition(uint8_t key, uint8_t asc, uint8_t ascq) {
  ScsiOutcome outcome;
  outcome.status = 0x02;
  outcome.sense.assign(18, 0);
  outcome.sense[0] = 0x70;
  outcome.sense[2] = key;
  outcome.sense[7] = 10;
  outcome.sense[12] = asc;
  outcome.sense[13] = ascq;
  return outcome;
}

namespace {

// Carries one control code to a node, under the machine's lock: a node that has gone fails it,
// a fault may strike it, and bad data clears its output.
bool Carry(Request& request, Node& node, uint64_t handle, uint32_t code, std::span<const uint8_t> input,
           std::span<uint8_t> output, uint32_t& returned) {
  // Looked up before the presence test, so a rule counts calls to a node that has gone, though
  // such a call fails with the node's own error.
  std::optional<FaultRule> fault = request.Fault(Layer::IoControl, code);
  if (!node.Present()) return request.Fail(platform::ERROR_DEVICE_NOT_CONNECTED);
  if (request.FailedByFault(fault)) return false;
  bool ok = node.IoControl(request, handle, code, input, output, returned);
  // Only the content is cleared; the returned length stays as the node set it, so the reply looks
  // complete.
  if (ok && fault && fault->kind == FaultKind::BadData) std::fill(output.begin(), output.end(), 0);
  return ok;
}

// The names a request on the node goes by, read under the lock: the system may number its
// disks anew.
std::vector<std::string> NamesOf(const Node& node) { return {node.Name(), node.DiskName()}; }

// The end of a request outside the lock: its hang or its wait, and the last error of a failure.
bool Finish(const Request& request, bool ok, uint32_t& returned) {
  // Must be called without the machine's lock, since both the hang and the sleep can last long.
  // The last error is set after them, so that nothing in between can replace it.
  if (request.hangs) request.faults.Hang();
  if (request.sleepMs) platform::Sleep(request.sleepMs);
  if (!ok) {
    returned = 0;
    platform::SetLastError(request.error);
  }
  return ok;
}

}  // namespace

// A request sent without waiting that its node completes later: it is carried when its time has
// come and someone asks for its status; destroyed before, it is never carried.
class Machine::PendingChannelRequest : public platform::PendingRequest {
 public:
  // The input is owned, but the output is a view of the caller's buffer, which has to stay valid
  // until the request has been carried or dropped.
  PendingChannelRequest(Machine& machine, Node& node, uint64_t handle, uint32_t code, std::vector<uint8_t> input,
                        std::span<uint8_t> output, uint64_t dueTick)
      : machine_(machine), node_(node), handle_(handle), code_(code), input_(std::move(input)), output_(output),
        dueTick_(dueTick) {}

  uint32_t Poll(uint32_t& returned) override {
    // Before the due tick a poll changes nothing and leaves returned as it was.
    if (platform::GetTickCount64() < dueTick_) return platform::STATUS_PENDING;
    Request request{machine_.log_, machine_.faults_, {}};
    uint32_t count = 0;
    bool ok;
    {
      std::lock_guard lock(machine_.mutex_);
      machine_.ApplyDueChanges();
      // Read now and not when the request was sent, so that fault rules match the disk number
      // valid at completion.
      request.names = NamesOf(node_);
      ok = Carry(request, node_, handle_, code_, input_, output_, count);
    }
    ok = Finish(request, ok, count);
    returned = count;
    // The status tells only success or failure; the precise error is in the last error that Finish
    // set.
    return ok ? platform::STATUS_SUCCESS : platform::STATUS_UNSUCCESSFUL;
  }

 private:
  Machine& machine_;
  Node& node_;
  uint64_t handle_;
  uint32_t code_;
  std::vector<uint8_t> input_;
  std::span<uint8_t> output_;
  uint64_t dueTick_;
};

// One open handle: every control code runs under the machine's lock on a copy of its input.
class Machine::Channel : public platform::DeviceChannel {
 public:
  Channel(Machine& machine, Node& node, uint64_t id) : machine_(machine), node_(node), id_(id) {}

  // Takes the machine's lock, so the machine has to outlive its channels. The decrement undoes the
  // count that Open raised.
  ~Channel() override {
    std::lock_guard lock(machine_.mutex_);
    node_.HandleClosed(id_);
    --machine_.openHandles_[node_.Name()];
  }

  bool IoControl(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                 uint32_t& returned) override {
    // Callers may pass one buffer as both input and output; with the copy a node can write its
    // reply while it still reads the request.
    std::vector<uint8_t> inputCopy(input.begin(), input.end());
    Request request{machine_.log_, machine_.faults_, {}};
    returned = 0;
    bool ok;
    {
      std::lock_guard lock(machine_.mutex_);
      machine_.ApplyDueChanges();
      request.names = NamesOf(node_);
      // Logged before Carry, so requests that a fault or an absent node fails are in the log as
      // well.
      LogRequest(request, code, input.size(), output.size(), 0);
      ok = Carry(request, node_, id_, code, inputCopy, output, returned);
    }
    return Finish(request, ok, returned);
  }

  bool IoControlOverlapped(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                           uint32_t& returned, std::unique_ptr<platform::PendingRequest>& pending) override {
    uint32_t pendingMs = 0;
    {
      std::lock_guard lock(machine_.mutex_);
      machine_.ApplyDueChanges();
      // A node that has gone keeps the delay at 0, so the request takes the direct path and fails
      // there at once.
      if (node_.Present()) pendingMs = node_.PendingMs(code);
      if (pendingMs > 0) {
        Request request{machine_.log_, machine_.faults_, NamesOf(node_)};
        // Logged when sent, since the later poll does not log the control code. Without a delay
        // IoControl writes the entry, so each request gets one.
        LogRequest(request, code, input.size(), output.size(), pendingMs);
      }
    }
    // Outside the scope above, because IoControl takes the lock itself.
    if (pendingMs == 0) return IoControl(code, input, output, returned);
    returned = 0;
    pending = std::make_unique<PendingChannelRequest>(machine_, node_, id_, code,
                                                      std::vector<uint8_t>(input.begin(), input.end()), output,
                                                      platform::GetTickCount64() + pendingMs);
    // False together with ERROR_IO_PENDING is the Windows convention for a request that has
    // started but not finished; the caller then polls the object in pending.
    platform::SetLastError(platform::ERROR_IO_PENDING);
    return false;
  }

 private:
  static void LogRequest(const Request& request, uint32_t code, size_t inputLength, size_t outputLength,
                         uint32_t pendingMs) {
    LogEntry entry;
    entry.layer = Layer::IoControl;
    entry.code = code;
    entry.dataLength = static_cast<uint32_t>(inputLength);
    entry.outputLength = static_cast<uint32_t>(outputLength);
    if (pendingMs) entry.details["pendingMs"] = pendingMs;
    request.Log(std::move(entry));
  }

  Machine& machine_;
  Node& node_;
  uint64_t id_;
};

bool Node::Answers(std::string_view name) const { return platform::EqualsIgnoreCase(name_, name); }

// The services and the installer reach back into the machine through these callbacks: for loading
// and unloading drivers, for the system's width and for a re-enumeration at a given tick.
Machine::Machine()
    : services_(log_, faults_, [this](const std::string& path) { return LoadDriver(path); },
                [this](const std::string& path) { UnloadDriver(path); }),
      installer_(log_, [this] { return Is64BitSystem(); }, [this](uint64_t dueTick) { ScheduleReenumeration(dueTick); }) {
  AddBridgeDriver();
  TreeNode root;
  root.instanceId = "HTREE\\ROOT\\0";
  root.deviceDesc = "Computer";
  // Added first, because the PCI bus below takes Root() as its parent.
  AddTreeNode(root);
  TreeNode pciBus;
  pciBus.instanceId = "ACPI\\PNP0A08\\0";
  pciBus.parent = Root();
  pciBus.deviceDesc = "PCI Express Root Complex";
  AddTreeNode(pciBus);
}

Machine::~Machine() = default;

void Machine::AddDisk(const DiskSettings& settings) {
  std::lock_guard lock(mutex_);
  auto disk = std::make_unique<DiskNode>(settings);
  // The reference stays valid after the move, since only ownership passes to nodes_ and the node
  // keeps its address.
  DiskNode& node = *disk;
  nodes_.push_back(std::move(disk));
  AttachBoardOf(settings, node);
  AddDiskToTree(settings, node);
  if (!settings.noDisk) {
    for (char letter : settings.volumes) {
      nodes_.push_back(std::make_unique<VolumeNode>(letter, node, settings.volumeInUse));
    }
  }
  // A USB disk gets no SCSI port node.
  if (settings.busType == platform::BusTypeUsb) return;
  DiskNode* miniportDisk = settings.kind == DiskKind::NvmeMiniport ? &node : nullptr;
  std::string portName = platform::Format("\\\\.\\Scsi%u:", settings.port);
  // Disks with the same port number share one port node: the first creates it, for example
  // "\\.\Scsi2:", and a later miniport disk is set on the existing one.
  if (auto* port = dynamic_cast<ScsiPortNode*>(Find(portName))) {
    if (miniportDisk) port->SetMiniportDisk(miniportDisk);
  } else {
    nodes_.push_back(std::make_unique<ScsiPortNode>(settings.port, miniportDisk));
  }
}

// Takes no lock, so the caller has to hold it. If several nodes answer to a name, the one added
// first is returned.
Node* Machine::Find(std::string_view name) {
  for (auto& node : nodes_) {
    if (node->Answers(name)) return node.get();
  }
  return nullptr;
}

// Like Find, it relies on the caller's lock; null if no disk has the number.
DiskNode* Machine::Disk(uint32_t number) {
  for (auto& node : nodes_) {
    auto* disk = dynamic_cast<DiskNode*>(node.get());
    if (disk && disk->Settings().number == number) return disk;
  }
  return nullptr;
}

std::unique_ptr<platform::DeviceChannel> Machine::Open(std::string_view name, uint32_t, uint32_t) {
  std::lock_guard lock(mutex_);
  ApplyDueChanges();
  LogEntry entry;
  entry.layer = Layer::Open;
  entry.device = std::string(name);
  // Records the name as the caller wrote it, even if no node answers to it.
  log_.Add(entry);
  Node* node = Find(name);
  if (!node || !node->Present()) {
    platform::SetLastError(platform::ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // Reached only for a present node, so failed lookups are not counted by any rule. The code is 0,
  // so a rule with another code does not match, and kinds other than Refuse let the open succeed.
  std::optional<FaultRule> fault = faults_.Check(NamesOf(*node), Layer::Open, 0);
  if (fault && fault->kind == FaultKind::Refuse) {
    platform::SetLastError(fault->lastError);
    return nullptr;
  }
  ++openHandles_[node->Name()];
  return std::make_unique<Channel>(*this, *node, nextHandle_++);
}

uint32_t Machine::LogicalDrives() {
  std::lock_guard lock(mutex_);
  ApplyDueChanges();
  uint32_t mask = 0;
  for (auto& node : nodes_) {
    auto* volume = dynamic_cast<VolumeNode*>(node.get());
    // Bit 0 stands for A, so volumes C and E give 0x14.
    if (volume && volume->Present()) mask |= 1u << (std::toupper(static_cast<unsigned char>(volume->Letter())) - 'A');
  }
  return mask;
}

NvmeDrive* Machine::NvmeDriveOfDisk(uint32_t number) {
  std::lock_guard lock(mutex_);
  DiskNode* disk = Disk(number);
  // Null both for an unknown disk and for one without an NVMe drive. The lock covers only the
  // lookup.
  return disk ? disk->Nvme() : nullptr;
}

BlockStore* Machine::MediaOfDisk(uint32_t number) {
  std::lock_guard lock(mutex_);
  DiskNode* disk = Disk(number);
  return disk ? disk->Media() : nullptr;
}

void Machine::SetDiskPresent(uint32_t number, bool present) {
  std::lock_guard lock(mutex_);
  if (DiskNode* disk = Disk(number)) disk->SetPresent(present);
}

size_t Machine::OpenHandles(std::string_view name) {
  std::lock_guard lock(mutex_);
  Node* node = Find(name);
  // Counted under the node's own name, so each name the node answers to gives the same number.
  return node ? openHandles_[node->Name()] : 0;
}

bool Machine::VolumeLocked(char letter) {
  std::lock_guard lock(mutex_);
  // The cast gives null for an unknown letter as well as for a node that is not a volume, and both
  // read as not locked.
  auto* volume = dynamic_cast<VolumeNode*>(Find(platform::Format("\\\\.\\%c:", letter)));
  return volume && volume->Locked();
}

bool Machine::VolumeMounted(char letter) {
  std::lock_guard lock(mutex_);
  auto* volume = dynamic_cast<VolumeNode*>(Find(platform::Format("\\\\.\\%c:", letter)));
  return volume && volume->Mounted();
}

}  // namespace sim
