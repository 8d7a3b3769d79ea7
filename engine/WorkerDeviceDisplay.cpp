/*
 * Gathers what the station shows about a connected drive: a label with its identity, a button
 * caption with model and capacity, and the run mode. ReadDeviceInformation first asks the pretest
 * library for its version, which decides whether the identity is read from the drive or taken from
 * the context, and then reads drive information, capacity and run mode. A failing library call
 * after the version read is recorded in the failure record and ends the reading, so the caller
 * gets the parts filled up to then. The bad block counts go into the port's report record on the
 * way.
 */
#include "engine/WorkerDeviceDisplay.h"

#include <string>

#include "device/BufferHelpers.h"
#include "device/DriveInfoBlock.h"
#include "device/IdentifyController.h"
#include "device/IdentifyNamespace.h"
#include "device/LayoutBytes.h"
#include "device/TesterBoards.h"
#include "device/TextHelpers.h"
#include "engine/DllEntryPoints.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {
constexpr uint32_t kFirstDateWithDriveIdentity = 20170908;
constexpr size_t kVersionTextBytes = 512;
constexpr uint32_t kIdentifySectors = 8;
constexpr uint32_t kDriveInfoMode = 2;
constexpr uint32_t kCapacityNamespace = 1;
constexpr size_t kShownModelCharacters = 10;

// Owns copies of the three texts, so both sources can be used alike after their buffers are gone.
struct Identity {
  std::string FwRevision;
  std::string Model;
  std::string Serial;
};
}  // namespace

bool IdentityFromDrive(uint8_t versionResult, std::string_view versionText) {
  if (versionResult != 1) return false;
  if (Contains(versionText, "HALVARD") || Contains(versionText, "MARLO") || Contains(versionText, "BREVIK")) {
    return true;
  }
  // The date's digits as a number, as far as they are digits.
  uint32_t date = 0;
  // Positions 4 and 7 are skipped as separators, so "2017-09-08" becomes 20170908 and just reaches
  // the limit. The loop stops at the first character that is missing or no digit: "2017-10" yields
  // 201710, which is far below the limit and selects the run's own data.
  for (size_t position : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (position >= versionText.size() || versionText[position] < '0' || versionText[position] > '9') break;
    date = date * 10 + static_cast<uint32_t>(versionText[position] - '0');
  }
  return date >= kFirstDateWithDriveIdentity;
}

DeviceInformation::RunMode RunModeDisplay(uint8_t runMode, std::span<const uint8_t> driveInfo) {
  switch (runMode) {
    case 0:
      return {"ROM", PortColor::Gray};
    case 1:
      return {"MPISP", PortColor::Gray};
    case 2:
      // The library answers 2 for both firmwares, so the drive information has to tell them apart.
      // The caller must have read that block before it asks for this text.
      return IsRdtDriveInfo(driveInfo) ? DeviceInformation::RunMode{"RDT", PortColor::Blue}
                                       : DeviceInformation::RunMode{"ISP", PortColor::Black};
    default:
      return {"Unknown", PortColor::ButtonFace};
  }
}

DeviceInformation InitQvxDiskThread::ReadDeviceInformation() {
  PortMPContext& context = *PortContext;
  uint8_t* status = StatusTableOf(context);
  DeviceInformation information;

  char versionText[kVersionTextBytes] = {};
  const uint8_t versionResult = Entries().dll_QVXGetHXPtestDllVersion(versionText, 1);
  const bool fromDrive = IdentityFromDrive(versionResult, platform::FieldText(versionText));

  Identity identity;
  if (fromDrive) {
    IdentifyController controller{};
    if (!Entries().dll_QvxNVMeIdentifyDevice(HandleSlot(), LayoutBytes(controller).data(), kIdentifySectors, 0, 1,
                                             status)) {
      RecordLibraryFailure(context, kErrorIdentifyDevice, kApiIdentifyDevice);
      // Nothing is filled in yet at this point, so the caller gets default values and finds the
      // cause in the failure record.
      return information;
    }
    // The strings are copied because the controller data ends with this block, while the label and
    // the caption are built after it.
    identity = {std::string(platform::FieldText(controller.fr)), std::string(platform::FieldText(controller.mn)),
                std::string(platform::FieldText(controller.sn))};
  } else {
    identity = {std::string(platform::FieldText(context.FwRevisionText)),
                std::string(platform::FieldText(context.ModelText)), std::string(platform::FieldText(context.SerialText))};
  }
  // On the twelve-port tester the shown number is one higher than the port index, so index 0
  // appears as port 1; on other testers the index is shown unchanged.
  const int shownPort = static_cast<int>(context.UiPortIndex) + (context.TesterType == kTesterTypeTwelvePort ? 1 : 0);
  information.DeviceLabel = platform::Format("[Port%d]FW Rev:%s\rMN:%s\rSN:%s", shownPort, identity.FwRevision.c_str(),
                                             identity.Model.c_str(), identity.Serial.c_str());

  DriveInfoBlock driveInfo{};
  if (!Entries().dll_QvxPtestReadDriveInfo(HandleSlot(), LayoutBytes(driveInfo).data(), kDriveInfoMode, status)) {
    RecordLibraryFailure(context, kErrorReadDriveInfo, kApiReadDriveInfo);
    return information;
  }
  // Stored before the capacity and run mode are read, so the report keeps both counts even if the
  // run mode check fails.
  context.PortReportRecord.OriginalBadCount = driveInfo.originalBadBlocks;
  context.PortReportRecord.PretestBadCount = driveInfo.pretestBadBlocks;

  // The namespace's capacity; 0 when it cannot be read.
  IdentifyNamespace identify{};
  // The map entry and its controller are tested first, since either can be null. A failed read
  // resets the block, so no partly filled capacity is shown; unlike the library calls it records
  // no failure and the reading goes on with 0 GB.
  if (!context.PortMapEntry || !context.PortMapEntry->Controller ||
      !context.PortMapEntry->Controller->ReadIdentify(LayoutBytes(identify).data(), kCapacityNamespace, false)) {
    identify = {};
  }
  // Decimal gigabytes, rounded down by each division: an ncap of 1000215216 is 512110190592 bytes
  // and shows as 512.
  const uint64_t gigabytes = identify.ncap * 512 / 1000 / 1000 / 1000;
  information.DeviceButtonCaption =
      platform::Format("%.10s\n\rDisk%d:%dGB\n\r ", identity.Model.substr(0, kShownModelCharacters).c_str(), shownPort,
                       static_cast<int>(static_cast<uint32_t>(gigabytes)));

  uint8_t runMode = 0;
  // On failure the label and caption stay filled and only the mode keeps its default.
  if (!Entries().dll_QvxPtestCheckRunMode(HandleSlot(), &runMode, status)) {
    RecordLibraryFailure(context, kErrorCheckRunMode, kApiCheckRunMode);
    return information;
  }
  information.Mode = RunModeDisplay(runMode, LayoutBytes(driveInfo));
  return information;
}

void InitQvxDiskThread::ReadDriveInfoToContext() {
  uint8_t* status = StatusTableOf(*PortContext);
  if (status == nullptr) return;  // no work memory: the library gets no status table
  // The raw block goes straight into the context's buffer. The call's result is not kept, and no
  // failure is recorded.
  Entries().dll_QvxPtestReadDriveInfo(HandleSlot(), PortContext->DriveInfoBuffer, kDriveInfoMode, status);
}
