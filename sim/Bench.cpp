#include "sim/Bench.h"

#include <cctype>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/StorageIoControl.h"

namespace sim {

namespace {

struct KindDefaults {
  const char* name;
  DiskKind kind;
  uint32_t busType;
  const char* vendor;
  const char* product;
};

const KindDefaults kKinds[] = {
    {"SystemDisk", DiskKind::SystemDisk, platform::BusTypeSata, "ATA", ""},
    {"Sata", DiskKind::Sata, platform::BusTypeSata, "ATA", ""},
    {"UsbStick", DiskKind::UsbStick, platform::BusTypeUsb, "Generic", "Flash Disk"},
    {"NvmeInbox", DiskKind::NvmeInbox, platform::BusTypeNvme, "NVMe", ""},
    {"NvmeMiniport", DiskKind::NvmeMiniport, platform::BusTypeNvme, "NVMe", ""},
    {"UsbNvmeBridge", DiskKind::UsbNvmeBridge, platform::BusTypeUsb, "QVX", "USB3 NVMe Bridge"},
    {"TestAdapter", DiskKind::TestAdapter, platform::BusTypeUsb, "QVXPCIE", "TESTER"},
    {"PowerBoard", DiskKind::PowerBoard, platform::BusTypeUsb, "QVX", "QVPWR447"},
    {"TesterBoard", DiskKind::TesterBoard, platform::BusTypeUsb, "QVX", "QV447"},
    {"TeldoBridge", DiskKind::TeldoBridge, platform::BusTypeUsb, "QVX", "USB BRIDGE"},
    {"Genesys", DiskKind::Genesys, platform::BusTypeUsb, "Generic", "External"},
};

class Reader {
 public:
  Reader(const platform::IniFile& ini, std::string section) : ini_(ini), section_(std::move(section)) {}

  bool Has(const char* key) const { return ini_.ValueExists(section_, key); }
  std::string Text(const char* key, const std::string& fallback) const {
    return Has(key) ? ini_.ReadString(section_, key, fallback) : fallback;
  }
  uint64_t Number(const char* key, uint64_t fallback) const {
    if (!Has(key)) return fallback;
    std::string text = ini_.ReadString(section_, key, "");
    char* end = nullptr;
    uint64_t value = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0') throw BenchError("[" + section_ + "] " + key + " is no number: '" + text + "'");
    return value;
  }
  uint32_t Number32(const char* key, uint64_t fallback) const { return static_cast<uint32_t>(Number(key, fallback)); }
  bool Flag(const char* key, bool fallback) const { return Number(key, fallback) != 0; }

 private:
  const platform::IniFile& ini_;
  std::string section_;
};

DiskSettings ReadDisk(const platform::IniFile& ini, const std::string& section, uint32_t number) {
  Reader reader(ini, section);
  std::string kindName = reader.Text("Kind", "");
  const KindDefaults* defaults = nullptr;
  for (const KindDefaults& kind : kKinds) {
    if (platform::EqualsIgnoreCase(kind.name, kindName)) defaults = &kind;
  }
  if (!defaults) throw BenchError("[" + section + "] has an unknown Kind '" + kindName + "'");

  DiskSettings disk;
  disk.number = number;
  disk.kind = defaults->kind;
  disk.present = reader.Flag("Present", true);
  disk.busType = reader.Number32("BusType", defaults->busType);
  bool nvme = disk.kind == DiskKind::NvmeInbox || disk.kind == DiskKind::NvmeMiniport ||
              disk.kind == DiskKind::UsbNvmeBridge;
  bool ata = disk.kind == DiskKind::SystemDisk || disk.kind == DiskKind::Sata || disk.kind == DiskKind::Genesys;
  uint32_t defaultPort = disk.busType == platform::BusTypeUsb ? 255
                         : disk.kind == DiskKind::NvmeMiniport ? 10 + number
                         : disk.kind == DiskKind::NvmeInbox    ? 1
                                                               : 0;
  disk.port = reader.Number32("Port", defaultPort);
  disk.target = reader.Number32("Target", disk.kind == DiskKind::Sata || disk.kind == DiskKind::SystemDisk ? number : 0);
  disk.lun = reader.Number32("Lun", 0);
  disk.volumes = reader.Text("Volumes", disk.kind == DiskKind::SystemDisk ? "C" : "");
  std::erase_if(disk.volumes, [](char c) { return !std::isalpha(static_cast<unsigned char>(c)); });
  disk.volumeInUse = reader.Flag("VolumeInUse", disk.kind == DiskKind::SystemDisk);

  NvmeDriveSettings& drive = disk.nvme;
  drive.serial = reader.Text("Serial", drive.serial);
  drive.model = reader.Text("Model", drive.model);
  drive.firmware = reader.Text("Firmware", drive.firmware);
  drive.pciVendor = static_cast<uint16_t>(reader.Number("PciVendor", drive.pciVendor));
  drive.pciDevice = static_cast<uint16_t>(reader.Number("PciDevice", drive.pciDevice));
  drive.capacityBlocks = reader.Number("Capacity", drive.capacityBlocks);
  drive.blockSize = reader.Number32("BlockSize", drive.blockSize);
  drive.temperatureKelvin = static_cast<uint16_t>(reader.Number("Temperature", drive.temperatureKelvin));
  drive.powerOnHours = reader.Number32("PowerOnHours", drive.powerOnHours);
  drive.latencyMs = reader.Number32("LatencyMs", drive.latencyMs);

  AtaDeviceSettings& ataDisk = disk.ata;
  ataDisk.serial = reader.Text("Serial", ataDisk.serial);
  ataDisk.model = reader.Text("Model", ataDisk.model);
  ataDisk.firmware = reader.Text("Firmware", ataDisk.firmware);
  ataDisk.capacitySectors = reader.Number("Capacity", ataDisk.capacitySectors);
  ataDisk.specificConfiguration =
      static_cast<uint16_t>(reader.Number("SpecificConfiguration", ataDisk.specificConfiguration));

  std::string model = nvme ? drive.model : ata ? ataDisk.model : "";
  std::string firmware = nvme ? drive.firmware : ata ? ataDisk.firmware : "1.00";
  disk.vendor = reader.Text("Vendor", defaults->vendor);
  disk.product = reader.Text("Product", *defaults->product ? defaults->product : model.substr(0, 16));
  disk.revision = reader.Text("Revision", firmware.substr(0, 4));
  std::string genesysRevision = reader.Text("GenesysRevision", "P");
  disk.genesysRevision = genesysRevision.empty() ? ' ' : genesysRevision[0];
  disk.sat = reader.Flag("Sat", disk.kind == DiskKind::Genesys);
  bool board = !nvme && !ata;
  disk.capacity = reader.Number("Capacity", disk.kind == DiskKind::UsbStick ? 15000000 : 0);
  if (!board) disk.capacity = 0;
  disk.blockSize = reader.Number32("BlockSize", 512);
  disk.maxTransfer = reader.Number32("MaxTransfer", disk.maxTransfer);

  disk.driverStopped = reader.Flag("DriverStopped", false);
  disk.controllerId = reader.Number32("ControllerId", 0x00010000 | number);
  disk.maxPayloadSize = reader.Number32("MaxPayloadSize", disk.maxPayloadSize);
  disk.bridgeSerial = reader.Text("BridgeSerial", "");
  disk.bridgeInfo = reader.Number32("BridgeInfo", 0);
  disk.gpioPresence = reader.Number32("GpioPresence", 1);
  return disk;
}

FaultRule ReadFault(const platform::IniFile& ini, const std::string& section) {
  Reader reader(ini, section);
  FaultRule rule;
  rule.device = reader.Text("Device", "");
  ParseFaultTarget(reader.Text("On", ""), rule);
  ParseFaultEffect(reader.Text("Fail", ""), rule);
  rule.after = reader.Number32("After", 0);
  rule.times = reader.Number32("Times", 1);
  return rule;
}

// The number after a section's prefix ("Disk3" gives 3), or -1.
long SectionNumber(const std::string& section, const char* prefix) {
  size_t length = std::char_traits<char>::length(prefix);
  if (section.size() <= length || !platform::EqualsIgnoreCase(section.substr(0, length), prefix)) return -1;
  std::string digits = section.substr(length);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::strtol(digits.c_str(), nullptr, 10);
}

}  // namespace

std::shared_ptr<Machine> LoadBench(const std::string& path) {
  if (!platform::FileExists(path)) throw BenchError("no bench description at " + path);
  platform::IniFile ini(path);
  auto machine = std::make_shared<Machine>();
  Reader system(ini, "Machine");
  machine->SetOsVersion({system.Number32("OsMajor", 10), system.Number32("OsMinor", 0),
                         system.Number32("OsBuild", 19045), 2});
  for (const std::string& section : ini.ReadSections()) {
    if (long number = SectionNumber(section, "Disk"); number >= 0) {
      machine->AddDisk(ReadDisk(ini, section, static_cast<uint32_t>(number)));
    } else if (SectionNumber(section, "Fault") >= 0) {
      machine->Faults().Add(ReadFault(ini, section));
    }
  }
  return machine;
}

}  // namespace sim
