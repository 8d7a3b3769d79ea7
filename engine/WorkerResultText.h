#pragma once
// The worker's own status line at the end of a flow: a pass line, or a compact failure line
// made of a step part and an error part with their codes in two hexadecimal digits. The report
// window holds the longer texts of the same codes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct PortMPContext;
class InitQvxDiskThread;

// What the line is made from: the port's failure record and the few run values it names.
struct WorkerResultInputs {
  uint8_t MajorStepCode = 0;
  uint8_t SubErrorCode = 0;  // 0 = the port passed
  uint8_t DllApiCode = 0;
  uint8_t DllReturnCode = 0;  // the library's status byte 1
  uint8_t ResultExtra = 0;
  std::string FirmwareName;  // the ISP image's firmware name text
  uint16_t PretestBadCount = 0;
  uint16_t SpareBlockCount = 0;
  uint8_t CurrentLaneWidth = 0;  // written by the PCIe-lane check
  uint32_t PCIeLaneIndex = 0;    // the required lane width is 2 to this power
  bool ProgramRDT = false;
  bool FormatAfterRun = false;
  bool UsbBridgeMode = false;
  // The flow's formatting did not find the drive: the status that says so; null while it did.
  const char* FormatTargetLost = nullptr;
  // Byte (channel x 4 + CE) of the status detail is not 0 for a failing die; fewer than 16 bytes
  // count as passing dies.
  std::span<const uint8_t> StatusDetail;
};

struct WorkerResultLine {
  std::string Text;
  bool Passed = false;  // green at 100 %, else red at 0 %
  int Progress() const { return Passed ? 100 : 0; }
};

// The line to show, or none: a passed main flow whose drive the run's end formats reports there.
std::optional<WorkerResultLine> WorkerResultText(const WorkerResultInputs& inputs);

// The main flow's pass line, which the run's end also shows on a drive it formatted.
std::string MainFlowPassText(const std::string& firmwareName, uint16_t pretestBadCount, uint16_t spareBlockCount);
std::string MainFlowPassText(const PortMPContext& context);

// The firmware name text of the port's ISP image: at most its 16 bytes, up to a NUL among them.
std::string FirmwareNameTextOf(const PortMPContext& context);

// The inputs as a port's context holds them; the lane width comes from the PCIe-lane check and
// the required index from the configuration, neither of which the context keeps.
WorkerResultInputs WorkerResultInputsOf(const PortMPContext& context, uint8_t currentLaneWidth,
                                        uint32_t pcieLaneIndex, bool usbBridgeMode);

// The port's line at the end of a flow on its status label, when there is one.
void ShowResultText(InitQvxDiskThread& worker);
