#pragma once
// The drop-down lists of the parameter page. A configuration stores the position of the chosen
// item, so the order of every list is part of the configuration file format.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A list's items and the position selected after it is filled.
struct ParameterList {
  std::span<const std::string_view> items;
  int32_t defaultIndex;
};

// CMB_UpdateSN (SNRULE); the serial-number length handler later renames the first item.
inline constexpr std::string_view kUpdateSnItems[] = {"20 Bytes", "No Increase", "Keep SN", "Random SN"};

// ComboBox_SNLength (SNINDEX): the lengths 4 to 20, written with "%d"; position = length - 4.
inline constexpr int32_t kMinSerialLength = 4;
inline constexpr int32_t kMaxSerialLength = 20;
inline constexpr int32_t kMaxSnIndex = kMaxSerialLength - kMinSerialLength;
std::vector<std::string> SerialLengthItems();

// ComboBox_CapacityMethod (CapacityMethod); "SLC Mode" is listed only while [OPTION]
// ShowSLCModeSize is set.
enum CapacityMethodValue : int32_t {
  kCapacityDefault = 0,
  kCapacityIdema = 1,
  kCapacityManual = 2,
  kCapacityManualIdema = 3,
  kCapacitySlcMode = 4,
};
inline constexpr std::string_view kCapacityMethodItems[] = {"Default", "IDEMA", "Manual", "Manual IDEMA", "SLC Mode"};
ParameterList CapacityMethodList(bool showSlcModeSize);

// ComboBox_InternalIntv and ComboBox_ExternalIntv.
inline constexpr std::string_view kInterleaveItems[] = {"Auto", "1", "2", "4"};
inline constexpr ParameterList kInterleaveList{kInterleaveItems, 0};

// ComboBox_SpareRatio: one list in the Brevik mode, another otherwise.
inline constexpr std::string_view kSpareRatioBrevikItems[] = {"1/4", "1/8", "1/16", "1/32", "1/64", "1/96"};
inline constexpr std::string_view kSpareRatioItems[] = {"1/32", "1/16", "1/8", "1/4"};
ParameterList SpareRatioList(bool brevik);

inline constexpr std::string_view kPcieSpeedItems[] = {"Gen 1", "Gen 2", "Gen 3"};
inline constexpr ParameterList kPcieSpeedList{kPcieSpeedItems, 2};
inline constexpr std::string_view kPcieLaneItems[] = {"X1", "X2", "X4"};
inline constexpr ParameterList kPcieLaneList{kPcieLaneItems, 2};

// ComboBox_PretestOption: one item while [OPTION] EnProductionMode is set.
inline constexpr std::string_view kPretestOptionProductionItems[] = {"Auto Judge Pretest Ref. Mode"};
inline constexpr std::string_view kPretestOptionItems[] = {
    "0. Reference Original Bad", "1. Don't Reference Original Bad", "2. Reference Runtime Bad",
    "3. Reference RDT Bad"};
ParameterList PretestOptionList(bool productionMode);

inline constexpr std::string_view kFormFactorItems[] = {"2.5 Inch", "EVB", "HalfSlim", "BGA", "M.2", "CFexpress"};
inline constexpr ParameterList kFormFactorList{kFormFactorItems, 4};
inline constexpr std::string_view kFlashClockItems[] = {
    "Default",          "50 Mhz(DDR-100)",  "100 Mhz(DDR-200)", "200 Mhz(DDR-400)",
    "266 Mhz(DDR-533)", "325 Mhz(DDR-650)", "333 Mhz(DDR-666)", "400 Mhz(DDR-800)"};
inline constexpr ParameterList kFlashClockList{kFlashClockItems, 0};
inline constexpr std::string_view kScanBadCountItems[] = {"Disable", "0x40", "0x80", "0x100", "0x200", "0x400"};
inline constexpr ParameterList kScanBadCountList{kScanBadCountItems, 0};

inline constexpr std::string_view kAspmSupportItems[] = {"No", "L0s", "L1", "L0s & L1"};
inline constexpr ParameterList kAspmSupportList{kAspmSupportItems, 0};
inline constexpr std::string_view kPs0SysClockItems[] = {"575 Mhz", "550 Mhz", "525 Mhz", "500 Mhz", "475 Mhz",
                                                         "450 Mhz", "400 Mhz", "350 Mhz", "325 Mhz", "250 Mhz",
                                                         "100 Mhz", "50 Mhz",  "25 Mhz"};
inline constexpr ParameterList kPs0SysClockList{kPs0SysClockItems, 0};
// ComboBox_PS0LDPCClock and ComboBox_PS0FlashClock.
inline constexpr std::string_view kPs0ClockItems[] = {"400 Mhz", "325 Mhz", "266 Mhz", "200 Mhz", "166 Mhz", "133 Mhz",
                                                      "100 Mhz", "83 Mhz",  "66 Mhz",  "40 Mhz",  "33 Mhz"};
inline constexpr ParameterList kPs0ClockList{kPs0ClockItems, 0};
inline constexpr std::string_view kNpssItems[] = {"0", "1", "2", "3", "4"};
inline constexpr ParameterList kNpssList{kNpssItems, 0};
inline constexpr std::string_view kSmartTemperatureItems[] = {"Default", "Fix", "Clamp"};
inline constexpr ParameterList kSmartTemperatureList{kSmartTemperatureItems, 0};
inline constexpr std::string_view kOemSecurityItems[] = {"Non TCG", "Opal", "eDrive", "Pyrite"};
inline constexpr ParameterList kOemSecurityList{kOemSecurityItems, 0};

// The temperature lists ComboBox_MT1 to ComboBox_MT3 and ComboBox_ASIC_Level_SD: "%d C" from 50
// degrees upward in steps of 1 (position = degrees - 50), default position 0. Their upper ends
// depend on the Halvard mode without Brevik; 0 means the list stays empty.
inline constexpr int32_t kLowestListTemperature = 50;
struct TemperatureListEnds {
  int32_t mt1;
  int32_t mt2;
  int32_t mt3;
  int32_t asicLevelSd;
};
TemperatureListEnds TemperatureListUpperEnds(bool halvardWithoutBrevik);
std::vector<std::string> TemperatureItems(int32_t upperDegrees);

// ComboBox_CCPattern (copy-compare Pattern).
inline constexpr std::string_view kCopyComparePatternItems[] = {"0~255", "0x00", "0xFF", "0x55",
                                                                "0xAA",  "0x5A", "0xA5", "Random"};
inline constexpr ParameterList kCopyComparePatternList{kCopyComparePatternItems, 0};

// Disk sizes of ComboBox_DiskSize with their capacities in 512-byte sectors. The list depends on
// the capacity method, so the same DiskSizeIndex means different sizes in different lists.
struct DiskSizeItem {
  std::string_view text;
  uint32_t sectors;
};

// The IDEMA rule: 97696368 + 1953504 x (GB - 50) sectors, in 64 bits.
constexpr int64_t IdemaSectors(int64_t gigabytes) { return 97696368 + 1953504 * (gigabytes - 50); }

inline constexpr DiskSizeItem kAutoDiskSizes[] = {{"Auto", 0}};
// While [OPTION] ShowMoreIDEMA is set; "1TB" counts as 1024 GB.
inline constexpr DiskSizeItem kMoreIdemaDiskSizes[] = {
    {"24GB", IdemaSectors(24)},     {"30GB", IdemaSectors(30)},     {"32GB", IdemaSectors(32)},
    {"48GB", IdemaSectors(48)},     {"50GB", IdemaSectors(50)},     {"56GB", IdemaSectors(56)},
    {"60GB", IdemaSectors(60)},     {"64GB", IdemaSectors(64)},     {"80GB", IdemaSectors(80)},
    {"100GB", IdemaSectors(100)},   {"120GB", IdemaSectors(120)},   {"128GB", IdemaSectors(128)},
    {"240GB", IdemaSectors(240)},   {"250GB", IdemaSectors(250)},   {"256GB", IdemaSectors(256)},
    {"400GB", IdemaSectors(400)},   {"480GB", IdemaSectors(480)},   {"500GB", IdemaSectors(500)},
    {"512GB", IdemaSectors(512)},   {"720GB", IdemaSectors(720)},   {"750GB", IdemaSectors(750)},
    {"768GB", IdemaSectors(768)},   {"960GB", IdemaSectors(960)},   {"1000GB", IdemaSectors(1000)},
    {"1TB", IdemaSectors(1024)}};
inline constexpr DiskSizeItem kIdemaDiskSizes[] = {
    {"120GB", IdemaSectors(120)}, {"240GB", IdemaSectors(240)}, {"480GB", IdemaSectors(480)}};
// SLC-mode sizes are fixed values; the first is a quarter gigabyte above the IDEMA rule.
inline constexpr DiskSizeItem kSlcModeDiskSizes[] = {
    {"81.25GB", 159231744}, {"162.5GB", 317465568}, {"325GB", 634909968}, {"650GB", 1269798768}};

static_assert(kMoreIdemaDiskSizes[0].sectors == 46905264 && kMoreIdemaDiskSizes[24].sectors == 2000409264);
static_assert(kMoreIdemaDiskSizes[23].sectors == 1953525168 && kIdemaDiskSizes[2].sectors == 937703088);

// The disk-size list shown for a capacity method: IDEMA, SLC mode, or the one item "Auto".
std::span<const DiskSizeItem> DiskSizeList(int32_t capacityMethod, bool showMoreIdema);
