// The main window's drive formatting and namespace split: the format group of the parameter
// page (GB_FormatDisk) and the device panel's hidden double click on Label3.

#include <optional>

#include "device/DriveScan.h"
#include "device/HwSetup.h"
#include "device/MessageFunctions.h"
#include "device/PortMap.h"
#include "device/TesterBoards.h"
#include "engine/DriveFormatting.h"
#include "engine/PortMPContext.h"
#include "engine/SlcTlcNamespaces.h"
#include "platform/Format.h"
#include "station/TMainForm.h"

int32_t TMainForm::ChosenFormatFileSystem() {
  return parameterPage.RB_FAT32.Checked()  ? kFileSystemFat32
         : parameterPage.RB_NTFS.Checked() ? kFileSystemNtfs
                                           : kFileSystemExfat;
}

namespace {

// The disk of port 0's drive now. On a USB-bridge station a worker's format power cycle may have
// numbered the disks anew since the last scan, and the number the port map keeps may name another
// disk: the drive is looked for again as itself at its USB place.
std::optional<uint32_t> DiskOfPortZero() {
  if (!UsbBridgeMode) return PortMap[0].DiskNumber;
  return FindBridgeDriveAgain(PortMap[0], MappedBridgeDriveIdentityOf(PortMap[0], PortMPContexts[0]));
}

}  // namespace

void TMainForm::BTN_FormatDiskClick(toolkit::Component& Sender) {
  const char letter = FindFreeDriveLetter();
  if (letter != 0 && PortHasDrive(PortMap[0])) {
    if (const std::optional<uint32_t> disk = DiskOfPortZero()) {
      FormatDiskByDiskpart(*disk, ChosenFormatFileSystem(), letter, 0);
    } else {
      ShowErrorMessage(platform::Format("The drive of Port %d was not found again. Nothing is formatted!",
                                        ShownPortNumber(0)));
    }
  }
  HwSetupRestart();
  stationScan.BTN_InitSystemHddClick(Sender);
}

void TMainForm::CB_FormatClick(toolkit::Component&) {
  EnableAll({&parameterPage.RB_FAT32, &parameterPage.RB_NTFS, &parameterPage.RB_exFAT, &parameterPage.LB_FormatLabel,
             &parameterPage.EDT_FormatLabel},
            parameterPage.CB_Format.Checked());
}

void TMainForm::Label3DblClick(toolkit::Component&) {
  const uint32_t percentage = SlcPercentageOfItem(parameterPage.CMB_SlcNsPercentage.ItemIndex());
  for (int port = 0; port < kUiPortCount; ++port) {
    if (CurrentPortMask & PortBit(port)) SplitSlcTlcNamespaces(PortMap[port], percentage);
  }
}
