#pragma once
// The devices of the simulated machine's namespace and what they share: the request in
// flight, the NVMe and ATA command paths with their logging and faults, and the SCSI target
// of a disk. Internal to sim/.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "sim/Machine.h"

namespace sim {

// One control code in flight.
struct Request {
  CommandLog& log;
  FaultInjector& faults;
  std::vector<std::string> names;  // the handle's device, then the disk behind it
  uint32_t timeoutSeconds = 0;     // of the command being carried
  uint32_t sleepMs = 0;            // a wait, spent after the machine's lock is released
  bool hangs = false;              // a Hang fault struck: the request blocks after the lock too
  uint32_t error = platform::ERROR_INVALID_FUNCTION;  // the last error of a failed request

  void Log(LogEntry entry) const;
  std::optional<FaultRule> Fault(Layer layer, uint32_t code, std::optional<uint32_t> subCode = std::nullopt) const {
    return faults.Check(names, layer, code, subCode);
  }
  // Fails the request: false with the given last error.
  bool Fail(uint32_t code) {
    error = code;
    return false;
  }
  // A time-out fault: the request waits its time-out (at most 30 s) and then fails.
  bool TimeOut();
  // Applies a fault that fails the carrier (Refuse, Transport, Timeout, Hang); true when it did.
  bool FailedByFault(const std::optional<FaultRule>& fault);
};

// An NVMe command handed to a drive by a transport.
struct NvmeOutcome {
  bool delivered = false;  // false: the request failed with Request::error
  bool lost = false;       // not delivered because a transport fault or the drive's power lost it
  NvmeResult result;
};
NvmeOutcome RunNvme(Request& request, NvmeDrive& drive, const std::string& via, const platform::NvmeCommand& command,
                    std::span<uint8_t> data, bool admin, std::map<std::string, uint64_t> details = {});

// An ATA command handed to a drive (ATA pass-through or SAT); false when the carrier fails.
bool RunAta(Request& request, AtaDevice& device, const std::string& via, AtaTaskFile& taskFile,
            std::span<uint8_t> data);

struct ScsiOutcome {
  bool carried = true;  // false: the pass-through failed with Request::error
  uint8_t status = 0;   // SCSI status
  std::vector<uint8_t> sense;
};
ScsiOutcome CheckCondition(uint8_t key, uint8_t asc, uint8_t ascq);
// Illegal request, invalid field in the command block.
inline ScsiOutcome InvalidField() { return CheckCondition(0x05, 0x24, 0x00); }

// A 32-bit value into a reply, least significant byte first.
inline void PutDword(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

class UsbNvmeBridge;

class Node {
 public:
  explicit Node(std::string name) : name_(std::move(name)) {}
  virtual ~Node() = default;
  const std::string& Name() const { return name_; }
  // Whether an open of that name reaches this node.
  virtual bool Answers(std::string_view name) const;
  virtual bool Present() const = 0;
  // The disk behind the node (its own name for a disk), for the log and fault rules.
  virtual std::string DiskName() const { return name_; }
  virtual bool IoControl(Request& request, uint64_t handle, uint32_t code, std::span<const uint8_t> input,
                         std::span<uint8_t> output, uint32_t& returned) = 0;
  virtual void HandleClosed(uint64_t) {}
  // How long a request with that code stays pending when it is sent without waiting (station
  // milliseconds; 0: it completes at once).
  virtual uint32_t PendingMs(uint32_t) const { return 0; }

 protected:
  void Rename(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

class MakerBoard;

class DiskNode : public Node {
 public:
  explicit DiskNode(const DiskSettings& settings);
  ~DiskNode() override;

  const DiskSettings& Settings() const { return settings_; }
  // A blank drive that presents no disk answers only through its SCSI port.
  bool Answers(std::string_view name) const override;
  bool Present() const override { return present_; }
  void SetPresent(bool present) {
    present_ = present;
    arrivalPending_ = false;
  }
  // Power of the drive's slot: see Machine::SetDiskPowered.
  void SetPowered(bool on);
  // From the next power-off on, the drive stays away: power on no longer brings it back.
  void LoseAtNextPowerOff() { loseAtPowerOff_ = true; }
  // A powered disk that the system has not found yet appears now.
  void Arrive();
  // A WRITE(10) of zeros over block 0 wiped the disk's boot sector: the system finds its
  // volumes gone at the next re-enumeration (Machine::ArriveAll), which forgets the wipe.
  bool BootSectorWiped() const { return bootSectorWiped_; }
  void ForgetBootSectorWipe() { bootSectorWiped_ = false; }
  // The system gives the disk another number: its device name and the number it reports.
  void Renumber(uint32_t number);
  void SetInterfacePath(std::string path) { interfacePath_ = std::move(path); }
  bool IoControl(Request& request, uint64_t handle, uint32_t code, std::span<const uint8_t> input,
                 std::span<uint8_t> output, uint32_t& returned) override;

  NvmeDrive* Nvme() { return nvme_.get(); }
  BlockStore* Media();
  // The maker's board behind a board kind's USB disk, which answers its vendor commands.
  void AttachBoard(std::unique_ptr<MakerBoard> board);
  MakerBoard* Board() { return board_.get(); }
  bool IsInboxNvme() const { return settings_.kind == DiskKind::NvmeInbox; }

  // One SCSI command; `data` is the pass-through's data buffer.
  ScsiOutcome ExecuteScsi(Request& request, const uint8_t* cdb, uint8_t cdbLength, bool dataIn,
                          std::span<uint8_t> data);

 private:
  bool QueryProperty(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t& returned);
  bool QueryProtocolData(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                         uint32_t& returned);
  bool ScsiPassThrough(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                       uint32_t& returned);
  bool BufferedScsiPassThrough(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                               uint32_t& returned);
  bool AtaPassThrough(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                      uint32_t& returned);
  bool ProtocolCommand(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                       uint32_t& returned);
  bool FirmwareRequest(Request& request, uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                       uint32_t& returned);
  ScsiOutcome Inquiry(const uint8_t* cdb, std::span<uint8_t> data) const;
  ScsiOutcome ReadCapacity(std::span<uint8_t> data);
  ScsiOutcome ReadWrite(const uint8_t* cdb, bool write, std::span<uint8_t> data);
  ScsiOutcome SatPassThrough(Request& request, const uint8_t* cdb, std::span<uint8_t> data);

  DiskSettings settings_;
  bool present_;
  bool arrivalPending_ = false;
  bool loseAtPowerOff_ = false, lost_ = false;
  bool bootSectorWiped_ = false;
  std::string interfacePath_;  // the path of its disk interface, which opens it as well
  std::unique_ptr<NvmeDrive> nvme_;
  std::unique_ptr<AtaDevice> ata_;
  std::unique_ptr<BlockStore> media_;  // a USB stick's or board's own medium
  std::unique_ptr<UsbNvmeBridge> bridge_;
  std::unique_ptr<MakerBoard> board_;
};

class VolumeNode : public Node {
 public:
  VolumeNode(char letter, DiskNode& disk, bool inUse, std::string fileSystem = {}, std::string label = {});
  // A volume removed by a disk's clean stays as a node for the handles opened on it, but no
  // open reaches it and the system no longer shows it.
  bool Answers(std::string_view name) const override { return !removed_ && Node::Answers(name); }
  bool Present() const override { return !removed_ && disk_.Present(); }
  void Remove() { removed_ = true; }
  const DiskNode& Disk() const { return disk_; }
  const std::string& FileSystem() const { return fileSystem_; }
  const std::string& Label() const { return label_; }
  std::string DiskName() const override { return disk_.Name(); }
  bool IoControl(Request& request, uint64_t handle, uint32_t code, std::span<const uint8_t> input,
                 std::span<uint8_t> output, uint32_t& returned) override;
  void HandleClosed(uint64_t handle) override;
  char Letter() const { return letter_; }
  bool Locked() const { return locker_ != 0; }
  bool Mounted() const { return mounted_; }

 private:
  char letter_;
  DiskNode& disk_;
  bool inUse_;
  uint64_t locker_ = 0;  // the handle that holds the lock
  bool mounted_ = true;
  bool removed_ = false;
  std::string fileSystem_, label_;  // as a format gave them; empty for the bench's volumes
};

// "\\.\Scsi<n>:": the SCSI port of an adapter. With a drive on the open NVMe miniport it answers
// the miniport packets; the ports of other adapters refuse them.
class ScsiPortNode : public Node {
 public:
  ScsiPortNode(uint32_t number, DiskNode* miniportDisk);
  bool Present() const override { return !miniportDisk_ || miniportDisk_->Present(); }
  std::string DiskName() const override { return miniportDisk_ ? miniportDisk_->Name() : Name(); }
  bool IoControl(Request& request, uint64_t handle, uint32_t code, std::span<const uint8_t> input,
                 std::span<uint8_t> output, uint32_t& returned) override;
  void SetMiniportDisk(DiskNode* disk);

 private:
  bool NvmePassThrough(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                       uint32_t& returned);
  bool MakerControl(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                    uint32_t& returned);

  DiskNode* miniportDisk_;
  bool driverRunning_ = true;
};

// A device on a USB port: a hub, a disk's USB device or any other device.
struct UsbDevice {
  UsbDeviceSettings settings;
  UsbHubNode* hub = nullptr;        // set when the device is a hub
  const DiskNode* disk = nullptr;   // set when it is a disk's
  uint16_t address = 0;             // on its controller's bus
  bool Present() const { return !disk || disk->Present(); }
};

// A hub ("\\.\" + its name): its node information, what hangs on each port, the names of
// the hubs there and the descriptors of the devices there.
class UsbHubNode : public Node {
 public:
  // `number` is the hub's number in the location texts of its devices ("Hub_#").
  UsbHubNode(std::string symbolicName, uint32_t ports, uint32_t number);
  // The hub's node in the device tree: the parent of the devices on its ports.
  platform::DevInst TreeDevInst() const { return treeNode_; }
  void SetTreeDevInst(platform::DevInst node) { treeNode_ = node; }
  bool Present() const override { return true; }
  bool IoControl(Request& request, uint64_t handle, uint32_t code, std::span<const uint8_t> input,
                 std::span<uint8_t> output, uint32_t& returned) override;

  const std::string& SymbolicName() const { return symbolicName_; }
  uint32_t Number() const { return number_; }
  uint32_t PortCount() const { return static_cast<uint32_t>(ports_.size()); }
  UsbDevice* At(uint32_t port) const { return port >= 1 && port <= ports_.size() ? ports_[port - 1] : nullptr; }
  void Attach(uint32_t port, UsbDevice* device) { ports_[port - 1] = device; }
  uint32_t FreePort() const;

 private:
  bool ConnectionInformation(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                             uint32_t& returned) const;
  bool ConnectionName(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                      uint32_t& returned) const;
  bool Descriptor(Request& request, std::span<const uint8_t> input, std::span<uint8_t> output,
                  uint32_t& returned) const;
  // The device connected on the port named by a request, or null.
  const UsbDevice* Connected(uint32_t port) const;

  std::string symbolicName_;
  uint32_t number_;
  std::vector<UsbDevice*> ports_;
  platform::DevInst treeNode_ = 0;
};

// "\\.\HCD<n>": a USB host controller; it names its root hub.
class UsbControllerNode : public Node {
 public:
  UsbControllerNode(uint32_t number, UsbHubNode& rootHub);
  bool Present() const override { return true; }
  bool IoControl(Request& request, uint64_t handle, uint32_t code, std::span<const uint8_t> input,
                 std::span<uint8_t> output, uint32_t& returned) override;

 private:
  UsbHubNode& rootHub_;
};

// One node of the device tree; its DevInst is its index + 1.
struct TreeNode {
  std::string instanceId;
  platform::DevInst parent = 0;
  std::string deviceDesc;
  std::string friendlyName;                // empty: none
  std::vector<std::string> hardwareIds;    // empty: none
  std::optional<std::string> location;     // nullopt: none
  std::optional<uint32_t> address;
  // The one device interface it exposes (a disk's, a hub's): its class and path; empty: none.
  std::string interfaceClass, interfacePath;
  // Its own presence (none: always); a node is present only with its parent. A controller of
  // disks is present while one of them is.
  std::function<bool()> present;
  std::vector<const DiskNode*> controllerOf;
};

// The texts of the USB strings as UTF-16 names: ASCII widened.
std::u16string Widen(const std::string& text);

// The maker's USB-to-NVMe bridge: the command block in buffer 0, data and GPIO blocks in
// buffer 1, the status reply of a tunnelled command in buffer 2.
class UsbNvmeBridge {
 public:
  UsbNvmeBridge(NvmeDrive& drive, const DiskSettings& settings);
  ScsiOutcome WriteBuffer(Request& request, uint8_t bufferId, std::span<uint8_t> data);
  ScsiOutcome ReadBuffer(Request& request, uint8_t bufferId, std::span<uint8_t> data);

 private:
  enum class Pending { None, Gpio, Nvme };
  ScsiOutcome RunTunnelled(Request& request, std::span<uint8_t> data);

  NvmeDrive& drive_;
  std::string serial_;
  uint32_t info_;
  uint32_t presence_;
  Pending pending_ = Pending::None;
  platform::NvmeCommand command_{};
  bool admin_ = true;
  uint8_t gpio_ = 0;
  bool completionValid_ = false;
  platform::NvmeCompletion completion_{};
};

}  // namespace sim
