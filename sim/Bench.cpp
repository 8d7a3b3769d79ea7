/*
 * Turns an INI bench description into a ready Machine. LoadBench sets the machine-wide values,
 * then walks the section names twice: first for USB controllers and hubs, then for disks, USB
 * devices, faults and PCIe switches, which may refer to the USB tree. A Reader bound to one
 * section fetches the values, falling back to a default when a key is missing and throwing
 * BenchError when a value does not parse. For a disk, the defaults come from its kKinds row and
 * from the initial values of the settings structs. The Readers share one IniFile, which lives
 * until LoadBench returns.
 */
#include "sim/Bench.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/StorageIoControl.h"

namespace sim {

namespace {

// One row gives the fallbacks for a disk section of that Kind; keys in the section win over them.
// An empty product means that the product name is taken from the drive's model instead.
struct KindDefaults {
  const char* name;
  DiskKind kind;
  uint32_t busType;
  const char* vendor;
  const char* product;
  uint16_t usbVid, usbPid;  // of a USB kind's USB device
  const char* usbSerialPrefix;
};

constexpr uint16_t kMakerUsbVendor = 0x1E7B;
constexpr uint16_t kGenericUsbVendor = 0x1E00;

// ReadDisk matches names without regard to case, so two rows must not differ in case alone. The
// zero USB ids of the non-USB rows come into play when a section sets BusType to USB: such a disk
// needs its own UsbVid and UsbPid.
const KindDefaults kKinds[] = {
    {"SystemDisk", DiskKind::SystemDisk, platform::BusTypeSata, "ATA", "", 0, 0, ""},
    {"Sata", DiskKind::Sata, platform::BusTypeSata, "ATA", "", 0, 0, ""},
    {"UsbStick", DiskKind::UsbStick, platform::BusTypeUsb, "Generic", "Flash Disk", kGenericUsbVendor, 0x1000, "STICK"},
    {"NvmeInbox", DiskKind::NvmeInbox, platform::BusTypeNvme, "NVMe", "", 0, 0, ""},
    {"NvmeMiniport", DiskKind::NvmeMiniport, platform::BusTypeNvme, "NVMe", "", 0, 0, ""},
    {"UsbNvmeBridge", DiskKind::UsbNvmeBridge, platform::BusTypeUsb, "QVX", "USB3 NVMe Bridge", kMakerUsbVendor,
     0x5810, "QVXB"},
    {"TestAdapter", DiskKind::TestAdapter, platform::BusTypeUsb, "QVXPCIE", "TESTER", kMakerUsbVendor, 0x0447, "QVXT"},
    {"PowerBoard", DiskKind::PowerBoard, platform::BusTypeUsb, "QVX", "QVPWR447", kMakerUsbVendor, 0x0448, "QVXP"},
    {"TesterBoard", DiskKind::TesterBoard, platform::BusTypeUsb, "QVX", "QV447", kMakerUsbVendor, 0x0449, "QVXS"},
    {"TeldoBridge", DiskKind::TeldoBridge, platform::BusTypeUsb, "QVX", "USB BRIDGE", kMakerUsbVendor, 0x5811, "QVXD"},
    {"Genesys", DiskKind::Genesys, platform::BusTypeUsb, "Generic", "External", 0x05E3, 0x0700, "GL"},
};

// Holds the INI file by reference, so a Reader must not outlive it. A section that does not exist
// behaves like one without keys: the scalar getters return their fallbacks.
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
    // Base 0 lets the text choose its base: "16" and "0x10" both give 16, while a leading zero
    // means octal, so "010" gives 8.
    uint64_t value = std::strtoull(text.c_str(), &end, 0);
    // Empty text needs its own test, because strtoull then stops at the terminating zero, just as
    // it does after a good number. Anything left behind the digits, as in "12ms", is refused.
    if (text.empty() || *end != '\0') throw BenchError("[" + section_ + "] " + key + " is no number: '" + text + "'");
    return value;
  }
  uint32_t Number32(const char* key, uint64_t fallback) const { return static_cast<uint32_t>(Number(key, fallback)); }
  uint16_t Number16(const char* key, uint64_t fallback) const {
    uint64_t value = Number(key, fallback);
    // Refuses instead of cutting: 0x10000 would otherwise become 0, a plausible but wrong id.
    if (value > 0xFFFF) throw BenchError("[" + section_ + "] " + key + " is more than 16 bits");
    return static_cast<uint16_t>(value);
  }
  // Goes through Number, so 0 is false and other numbers are true; words such as "true" or "yes"
  // throw.
  bool Flag(const char* key, bool fallback) const { return Number(key, fallback) != 0; }
  // A list of numbers separated by commas ("3,0,0", "2C,C4,08"), each in the given base.
  std::vector<uint64_t> Numbers(const char* key, int base) const {
    std::vector<uint64_t> numbers;
    std::string text = ini_.ReadString(section_, key, "");
    size_t start = 0;
    // The test is <= so that a trailing comma is noticed: "3,0," has size 4, start reaches 4, and
    // the empty last part throws. After a proper last part, start is size + 1 and the loop ends.
    // Empty text also enters once and throws, so callers check Has before they call this for an
    // optional key.
    while (start <= text.size()) {
      size_t end = std::min(text.find(',', start), text.size());
      std::string part = text.substr(start, end - start);
      char* stop = nullptr;
      uint64_t value = std::strtoull(part.c_str(), &stop, base);
      // strtoull skips blanks before a number but not behind it, so "3, 0" is accepted and "3 ,0"
      // is refused.
      if (part.empty() || *stop != '\0') throw BenchError("[" + section_ + "] " + key + " is no list of numbers: '" + text + "'");
      numbers.push_back(value);
      start = end + 1;
    }
    return numbers;
  }
  // A list of at most `most` numbers (any base), none above `limit`; no key: an empty list.
  std::vector<uint64_t> BoundedNumbers(const char* key, size_t most, uint64_t limit) const {
    // A missing key must not reach Numbers, which throws on empty text. A key that is present
    // therefore yields at least one value.
    std::vector<uint64_t> numbers = Has(key) ? Numbers(key, 0) : std::vector<uint64_t>{};
    if (numbers.size() > most || std::any_of(numbers.begin(), numbers.end(), [limit](uint64_t n) { return n > limit; })) {
      throw BenchError("[" + section_ + "] " + key + " holds more than " + std::to_string(most) +
                       " values, or one above " + std::to_string(limit));
    }
    return numbers;
  }
  // A list of disk numbers separated by commas, "-" for none ("3,4,-,5"); empty: no list.
  std::vector<std::optional<uint32_t>> DiskList(const char* key) const {
    std::vector<std::optional<uint32_t>> disks;
    std::string text = Text(key, "");
    // Blanks go first because "-" is compared exactly below; "3, -" would otherwise fail.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    if (text.empty()) return disks;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = std::min(text.find(',', start), text.size());
      std::string part = text.substr(start, end - start);
      char* stop = nullptr;
      unsigned long value = std::strtoul(part.c_str(), &stop, 10);
      // Tested before the number check, since strtoul converts nothing in "-" and the leftover
      // character would count as an error. The empty entry keeps later ones at their index: in
      // "3,4,-,5" disk 5 stays at index 3. A negative number such as "-5" wraps to a huge value
      // and fails the limit of 127.
      if (part == "-") {
        disks.push_back(std::nullopt);
      } else if (part.empty() || *stop != '\0' || value > 127) {
        throw BenchError("[" + section_ + "] " + key + " is no list of disk numbers and '-': '" + text + "'");
      } else {
        disks.push_back(static_cast<uint32_t>(value));
      }
      start = end + 1;
    }
    return disks;
  }
  // A place in the USB tree: "HCD<k>.<port>" or "Hub<h>.<port>"; empty: no place given.
  UsbPlace Place(const char* key) const {
    std::string text = Text(key, "");
    if (text.empty()) return {};
    // The last dot separates the two parts: "Hub2.3" gives hub "Hub2" and port 3. The hub's name
    // is not checked against the machine here.
    size_t dot = text.rfind('.');
    char* end = nullptr;
    unsigned long port = dot == std::string::npos ? 0 : std::strtoul(text.c_str() + dot + 1, &end, 10);
    // The order matters: without a dot, end is still null, and the first test keeps *end from
    // being read. Port 0 is refused because ports count from 1, which also catches "Hub2." with
    // nothing behind the dot.
    if (dot == std::string::npos || dot == 0 || port == 0 || *end != '\0') {
      throw BenchError("[" + section_ + "] " + key + " is no USB place (HCD<k>.<port> or Hub<h>.<port>): '" + text + "'");
    }
    return {text.substr(0, dot), static_cast<uint32_t>(port)};
  }
  // The descriptor and strings of a USB device.
  UsbDeviceSettings UsbDevice(const std::string& prefix, UsbDeviceSettings device) const {
    // The prefix lets a disk section hold both the drive's own Serial and its USB device's
    // UsbSerial. Hub and device sections pass an empty prefix and use plain Vid, Pid and so on.
    // The device passed in carries the defaults.
    auto key = [&prefix](const char* name) { return prefix + name; };
    device.vid = Number16(key("Vid").c_str(), device.vid);
    device.pid = Number16(key("Pid").c_str(), device.pid);
    device.bcdDevice = Number16(key("Bcd").c_str(), device.bcdDevice);
    device.manufacturer = Text(key("Manufacturer").c_str(), device.manufacturer);
    device.product = Text(key("Product").c_str(), device.product);
    device.serial = Text(key("Serial").c_str(), device.serial);
    device.language = Number16(key("Language").c_str(), device.language);
    return device;
  }

 private:
  const platform::IniFile& ini_;
  std::string section_;
};

// The RDT result of a drive's `Rdt...` keys.
RdtResult ReadRdtResult(const Reader& reader, const std::string& section) {
  // Copies into a list of narrower elements without a check of its own; the limit given to
  // BoundedNumbers is what keeps values from being cut. A missing key leaves the list empty.
  auto narrow = [](const std::vector<uint64_t>& numbers, auto& into) {
    into.assign(numbers.begin(), numbers.end());
  };
  RdtResult result;
  result.signature = reader.Flag("RdtSignature", result.signature);
  result.finished = reader.Flag("RdtFinished", result.finished);
  result.failFlags = reader.Number16("RdtFailFlags", result.failFlags);
  if (reader.Has("RdtMaxTemperature")) {
    // Index 0 exists because the key is present, and a present key gives at least one number or
    // throws. A second value is refused by the limit of one.
    result.maxTemperature = static_cast<uint8_t>(reader.BoundedNumbers("RdtMaxTemperature", 1, 0xFF)[0]);
  }
  if (reader.Has("RdtRunTime")) {
    std::vector<uint64_t> time = reader.BoundedNumbers("RdtRunTime", 2, 0xFFFF);
    // BoundedNumbers caps the count but accepts fewer, so the exact count is checked before
    // indexing. "12,1800" means 12 hours and 1800 seconds.
    if (time.size() != 2) throw BenchError("[" + section + "] RdtRunTime needs hours and seconds");
    result.runHours = static_cast<uint16_t>(time[0]);
    result.runSecondsInHour = static_cast<uint16_t>(time[1]);
  }
  if (reader.Has("RdtFailCounts")) {
    std::vector<uint64_t> counts = reader.BoundedNumbers("RdtFailCounts", 4, 0xFFFF);
    // The order is fixed: "5,1,3,1" is 5 fails in total, of which 1 erase, 3 program and 1 read.
    // The total is taken as given, not compared with the sum.
    if (counts.size() != 4) throw BenchError("[" + section + "] RdtFailCounts needs total, erase, program and read");
    result.totalFails = static_cast<uint16_t>(counts[0]);
    result.eraseFails = static_cast<uint16_t>(counts[1]);
    result.programFails = static_cast<uint16_t>(counts[2]);
    result.readFails = static_cast<uint16_t>(counts[3]);
  }
  narrow(reader.BoundedNumbers("RdtMaxEcc", kRdtDieValues, 0xFF), result.maxEcc);
  narrow(reader.BoundedNumbers("RdtSettings", kRdtSettingsBytes, 0xFF), result.settings);
  narrow(reader.BoundedNumbers("RdtSlcProgramTimes", kRdtDieValues, 0xFFFF), result.slcProgramTimes);
  narrow(reader.BoundedNumbers("RdtTlcProgramTimes", kRdtDieValues, 0xFFFF), result.tlcProgramTimes);
  std::optional<std::vector<RdtBadBlock>> badBlocks = ParseRdtBadBlocks(reader.Text("RdtBadBlocks", ""));
  // The parser reports malformed text by an empty optional; the section name is added here so that
  // the error can be traced to its drive.
  if (!badBlocks) throw BenchError("[" + section + "] RdtBadBlocks is no list of bad-block records");
  result.badBlocks = std::move(*badBlocks);
  return result;
}

// Kind is settled first because most later defaults depend on it. The NVMe and ATA settings are
// both filled whatever the kind, from shared keys such as Serial, Model, Firmware and Capacity, so
// a section describes its drive the same way on either interface. Later steps build on earlier
// ones: the inquiry names need the model, and the USB identity needs the inquiry names.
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
  // Groups kinds by the drive behind them, not by bus: UsbNvmeBridge counts as NVMe and Genesys as
  // ATA although both sit on USB. What falls in neither group is handled as a board below, the USB
  // stick included.
  bool nvme = disk.kind == DiskKind::NvmeInbox || disk.kind == DiskKind::NvmeMiniport ||
              disk.kind == DiskKind::UsbNvmeBridge;
  bool ata = disk.kind == DiskKind::SystemDisk || disk.kind == DiskKind::Sata || disk.kind == DiskKind::Genesys;
  // Uses the bus type after any BusType key, so a drive moved to USB gets 255 whatever its kind.
  // Otherwise an NvmeMiniport drive gets a port of its own: Disk3 has port 13.
  uint32_t defaultPort = disk.busType == platform::BusTypeUsb ? 255
                         : disk.kind == DiskKind::NvmeMiniport ? 10 + number
                         : disk.kind == DiskKind::NvmeInbox    ? 1
                                                               : 0;
  disk.port = reader.Number32("Port", defaultPort);
  // SATA and system disks share port 0 by default, so the disk number as target keeps their
  // addresses apart.
  disk.target = reader.Number32("Target", disk.kind == DiskKind::Sata || disk.kind == DiskKind::SystemDisk ? number : 0);
  disk.lun = reader.Number32("Lun", 0);
  disk.volumes = reader.Text("Volumes", disk.kind == DiskKind::SystemDisk ? "C" : "");
  // Reduces a list such as "C:, D:" to "CD". The cast is needed because isalpha is undefined for
  // negative char values.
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
  drive.controller = reader.Text("Controller", drive.controller);
  // "Other" is stored as an empty name, whereas a missing key keeps the default controller.
  if (platform::EqualsIgnoreCase(drive.controller, "Other")) drive.controller.clear();
  drive.runMode = static_cast<uint8_t>(reader.Number("RunMode", drive.runMode));
  drive.namespaceGranularity = reader.Number32("Granularity", drive.namespaceGranularity);
  drive.flashBlocks = reader.Number16("FlashBlocks", drive.flashBlocks);
  if (reader.Has("BadBlocks")) {
    // Read in base 10, so "010" is block 10 here, unlike in the single-number keys, where a
    // leading zero means octal.
    for (uint64_t block : reader.Numbers("BadBlocks", 10)) drive.badBlocks.push_back(static_cast<uint16_t>(block));
  }
  drive.ispVersion = reader.Text("IspVersion", drive.ispVersion);
  if (reader.Has("EraseBadBlocks")) {
    for (uint64_t block : reader.Numbers("EraseBadBlocks", 10)) {
      drive.eraseBadBlocks.push_back(static_cast<uint16_t>(block));
    }
  }
  drive.sramTestFails = reader.Flag("SramTestFails", drive.sramTestFails);
  drive.grade = static_cast<uint8_t>(reader.Number("Grade", drive.grade));
  drive.slcProgramUs = reader.Number32("SlcProgramUs", drive.slcProgramUs);
  drive.tlcProgramUs = reader.Number32("TlcProgramUs", drive.tlcProgramUs);
  // The limits match the element widths, one byte here and 32 bits for the program times, so the
  // copies lose nothing.
  std::vector<uint64_t> dieGrades = reader.BoundedNumbers("DieGrades", kSimDieSlots, 0xFF);
  drive.dieGrades.assign(dieGrades.begin(), dieGrades.end());
  std::vector<uint64_t> programTimes = reader.BoundedNumbers("ProgramTimes", kSimProgramTimeEntries, 0xFFFFFFFF);
  drive.programTimes.assign(programTimes.begin(), programTimes.end());
  drive.channelMask = static_cast<uint8_t>(reader.Number("ChannelMask", drive.channelMask));
  drive.ceMask = static_cast<uint8_t>(reader.Number("CeMask", drive.ceMask));
  drive.planes = static_cast<uint8_t>(reader.Number("Planes", drive.planes));
  drive.rdtInfoBlockPage = static_cast<uint8_t>(reader.Number("RdtInfoBlockPage", drive.rdtInfoBlockPage));
  drive.gpioFlags = static_cast<uint8_t>(reader.Number("GpioFlags", drive.gpioFlags));
  // The other Rdt keys count only when this flag is set; without it they are not read and the
  // drive keeps its default result.
  if (reader.Flag("Rdt", false)) drive.rdtResult = ReadRdtResult(reader, section);
  drive.pcieLanes = static_cast<uint8_t>(reader.Number("PcieLanes", drive.pcieLanes));
  if (reader.Has("FlashId")) {
    std::vector<uint64_t> bytes = reader.Numbers("FlashId", 16);
    // The count must equal the array's size before the loop below indexes it. The bytes are
    // hexadecimal without a prefix, as in "2C,C4,08".
    if (bytes.size() != drive.flashId.size()) throw BenchError("[" + section + "] FlashId needs six bytes");
    for (size_t i = 0; i < bytes.size(); ++i) drive.flashId[i] = static_cast<uint8_t>(bytes[i]);
  }
  drive.flashIdInDriveInfo = reader.Flag("FlashIdInDriveInfo", drive.flashIdInDriveInfo);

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
  // A SCSI inquiry has 16 characters for the product and 4 for the revision, hence the cuts:
  // firmware "ABCD1234" gives revision "ABCD". Text from the Product or Revision key is not cut
  // here.
  disk.product = reader.Text("Product", *defaults->product ? defaults->product : model.substr(0, 16));
  disk.revision = reader.Text("Revision", firmware.substr(0, 4));
  std::string genesysRevision = reader.Text("GenesysRevision", "P");
  // An empty key gives a blank, not the string's terminating zero.
  disk.genesysRevision = genesysRevision.empty() ? ' ' : genesysRevision[0];
  disk.sat = reader.Flag("Sat", disk.kind == DiskKind::Genesys);
  bool board = !nvme && !ata;
  disk.capacity = reader.Number("Capacity", disk.kind == DiskKind::UsbStick ? 15000000 : 0);
  // NVMe and ATA drives already hold Capacity in their own settings, so the disk-level value is
  // kept for boards and sticks alone. A stick's default of 15000000 blocks of 512 bytes is 7.68
  // GB.
  if (!board) disk.capacity = 0;
  disk.blockSize = reader.Number32("BlockSize", 512);
  disk.maxTransfer = reader.Number32("MaxTransfer", disk.maxTransfer);

  bool sataKind = disk.kind == DiskKind::SystemDisk || disk.kind == DiskKind::Sata;
  // SATA disks share one location, as ports of one controller do. Other disks get a bus of their
  // own, starting at 1 to stay clear of bus 0: Disk3 is at 4,0,0.
  disk.pci = sataKind ? PciLocation{0, 23, 0} : PciLocation{number + 1, 0, 0};
  if (reader.Has("PciLocation")) {
    std::vector<uint64_t> location = reader.Numbers("PciLocation", 10);
    // These are the PCI limits: 8 bits of bus, 5 of device and 3 of function.
    if (location.size() != 3 || location[0] > 255 || location[1] > 31 || location[2] > 7) {
      throw BenchError("[" + section + "] PciLocation is no bus,device,function");
    }
    disk.pci = {static_cast<uint32_t>(location[0]), static_cast<uint32_t>(location[1]),
                static_cast<uint32_t>(location[2])};
  }
  if (reader.Has("ParentLocation")) disk.parentLocation = reader.Text("ParentLocation", "");
  disk.noDisk = reader.Flag("NoDisk", false);
  if (disk.noDisk && disk.kind != DiskKind::NvmeMiniport) throw BenchError("[" + section + "] only an NvmeMiniport drive can have NoDisk");

  disk.driverStopped = reader.Flag("DriverStopped", false);
  // Must follow the PciLocation step, because the default id is derived from the final location.
  disk.controllerId = reader.Number32("ControllerId", disk.pci.Code());
  disk.maxPayloadSize = reader.Number32("MaxPayloadSize", disk.maxPayloadSize);
  disk.bridgeSerial = reader.Text("BridgeSerial", "");
  disk.bridgeInfo = reader.Number32("BridgeInfo", 0);
  disk.gpioPresence = reader.Number32("GpioPresence", 1);

  disk.boardModel = reader.Text("BoardModel", disk.boardModel);
  disk.slots = reader.DiskList("Slots");
  if (!disk.slots.empty() && disk.kind != DiskKind::TestAdapter && disk.kind != DiskKind::PowerBoard) {
    throw BenchError("[" + section + "] only a TestAdapter or a PowerBoard has Slots");
  }
  // Other kinds with slots were refused just above, so 9 applies to the TestAdapter. A "-" entry
  // takes up a slot and counts too.
  if (disk.slots.size() > (disk.kind == DiskKind::PowerBoard ? 1u : 9u)) {
    throw BenchError("[" + section + "] has more Slots than its board");
  }

  // Tests the effective bus type, so a BusType key can add or remove the USB device. Vendor and
  // product are already resolved and become its default strings.
  if (disk.busType == platform::BusTypeUsb) {
    UsbDeviceSettings usb;
    usb.vid = defaults->usbVid;
    usb.pid = defaults->usbPid;
    usb.manufacturer = disk.vendor;
    usb.product = disk.product;
    // A bridge with a BridgeSerial shows that as its USB serial. Otherwise the disk number makes
    // the serial distinct within a kind: a UsbStick in Disk3 gets "STICK00000003". A UsbSerial key
    // overrides both.
    usb.serial = disk.kind == DiskKind::UsbNvmeBridge && !disk.bridgeSerial.empty()
                     ? disk.bridgeSerial
                     : platform::Format("%s%08u", defaults->usbSerialPrefix, number);
    disk.usb = reader.UsbDevice("Usb", usb);
    disk.usbAt = reader.Place("UsbAt");
    disk.uas = reader.Flag("Uas", false);
  }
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

UsbHubSettings ReadHub(const platform::IniFile& ini, const std::string& section, uint32_t number) {
  Reader reader(ini, section);
  UsbHubSettings hub;
  hub.number = number;
  hub.at = reader.Place("At");
  // The values stand in the order of UsbDeviceSettings' members, so a change to that struct must
  // be carried over here and to the USB device defaults in LoadBench.
  hub.device = reader.UsbDevice("", UsbDeviceSettings{kGenericUsbVendor, 0x0101, 0x0100, "Generic", "USB Hub", "", 0x0409});
  hub.ports = reader.Number32("Ports", 4);
  return hub;
}

PcieSwitchSettings ReadPcieSwitch(const platform::IniFile& ini, const std::string& section, uint32_t number) {
  Reader reader(ini, section);
  PcieSwitchSettings settings;
  settings.number = number;
  std::string model = reader.Text("Model", "8748");
  // The two models are compared as text, so "8748" is a name and not the id 8748. Other text must
  // be a number and is taken as the PCI id itself, or Number32 throws.
  if (model == "8748") {
    settings.pciId = platform::kPex8748PciId;
  } else if (model == "8618") {
    settings.pciId = platform::kPex8618PciId;
  } else {
    settings.pciId = reader.Number32("Model", 0);
  }
  settings.ports = reader.DiskList("Ports");
  return settings;
}

// The number after a section's prefix ("Disk3" gives 3), or -1.
long SectionNumber(const std::string& section, const char* prefix) {
  size_t length = std::char_traits<char>::length(prefix);
  // A bare prefix such as "Disk" has no number and gives -1. Since 0 is a valid number, callers
  // test for >= 0.
  if (section.size() <= length || !platform::EqualsIgnoreCase(section.substr(0, length), prefix)) return -1;
  std::string digits = section.substr(length);
  // Insisting on digits keeps sections with a common beginning apart: "DiskFormatting" starts with
  // "Disk" but is not taken for a disk.
  if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::strtol(digits.c_str(), nullptr, 10);
}

}  // namespace

std::shared_ptr<Machine> LoadBench(const std::string& path) {
  if (!platform::FileExists(path)) throw BenchError("no bench description at " + path);
  platform::IniFile ini(path);
  auto machine = std::make_shared<Machine>();
  // Without a [Machine] section the defaults below describe the system, so a bench file may leave
  // it out.
  Reader system(ini, "Machine");
  machine->SetOsVersion({system.Number32("OsMajor", 10), system.Number32("OsMinor", 0),
                         system.Number32("OsBuild", 19045), 2});
  machine->SetAdministrator(system.Flag("Administrator", true));
  machine->SetWow64(system.Flag("Wow64", true));
  machine->SetBridgeDriverPendingMs(Reader(ini, "BridgeDriver").Number32("PendingMs", 0));
  machine->SetInstallerRunMs(Reader(ini, "HwSetup").Number32("RunMs", 1000));
  machine->SetCompanionToolRunMs(Reader(ini, "CompanionUtility").Number32("RunMs", 1000));
  machine->SetDiskFormattingRunMs(Reader(ini, "DiskFormatting").Number32("RunMs", 2000));
  std::vector<std::string> sections = ini.ReadSections();
  // The USB tree first, each hub after the hub it hangs on, so that disks and devices find
  // their places.
  std::vector<UsbHubSettings> hubs;
  for (const std::string& section : sections) {
    if (long number = SectionNumber(section, "UsbController"); number >= 0) {
      machine->AddUsbController(static_cast<uint32_t>(number), Reader(ini, section).Number32("Ports", 4));
    } else if (long hub = SectionNumber(section, "UsbHub"); hub >= 0) {
      hubs.push_back(ReadHub(ini, section, static_cast<uint32_t>(hub)));
    }
  }
  // Sections may stand in any order: if Hub2 hangs on Hub1 but is listed first, it is passed over
  // until Hub1 has been added. A round adds exactly one hub or throws, so the loop ends. It throws
  // when a parent is missing or when hubs hang on each other in a circle.
  while (!hubs.empty()) {
    auto placeable = std::find_if(hubs.begin(), hubs.end(), [&machine](const UsbHubSettings& hub) {
      return hub.at.hub.empty() || machine->HasUsbHub(hub.at.hub);
    });
    if (placeable == hubs.end()) throw BenchError("USB hub Hub" + std::to_string(hubs.front().number) + " hangs on no hub there is");
    machine->AddUsbHub(*placeable);
    // Comes after AddUsbHub because erasing invalidates the iterator that still refers to the hub.
    hubs.erase(placeable);
  }
  // Goes in file order, and sections that match no prefix are skipped without an error, the
  // machine-wide ones read above among them.
  for (const std::string& section : sections) {
    if (long number = SectionNumber(section, "Disk"); number >= 0) {
      machine->AddDisk(ReadDisk(ini, section, static_cast<uint32_t>(number)));
    } else if (SectionNumber(section, "UsbDevice") >= 0) {
      Reader reader(ini, section);
      machine->AddUsbDevice(reader.Place("At"), reader.UsbDevice("", UsbDeviceSettings{kGenericUsbVendor, 0x2000, 0x0100,
                                                                                       "Generic", "USB Keyboard", "", 0x0409}));
    } else if (SectionNumber(section, "Fault") >= 0) {
      // The number in a Fault section's name just marks it as one; rules are added in the order of
      // the file.
      machine->Faults().Add(ReadFault(ini, section));
    } else if (long number = SectionNumber(section, "PcieSwitch"); number >= 0) {
      machine->AddPcieSwitch(ReadPcieSwitch(ini, section, static_cast<uint32_t>(number)));
    }
  }
  return machine;
}

}  // namespace sim
