// The main window's drive formatting and namespace split: the format group of the parameter
// page (GB_FormatDisk) and the device panel's hidden double click on Label3.

#include "device/HwSetup.h"
#include "device/PortMap.h"
#include "engine/DriveFormatting.h"
#include "engine/SlcTlcNamespaces.h"
#include "station/TMainForm.h"

int32_t TMainForm::ChosenFormatFileSystem() {
  return parameterPage.RB_FAT32.Checked()  ? kFileSystemFat32
         : parameterPage.RB_NTFS.Checked() ? kFileSystemNtfs
                                           : kFileSystemExfat;
}

void TMainForm::BTN_FormatDiskClick(toolkit::Component& Sender) {
  const char letter = FindFreeDriveLetter();
  if (letter != 0 && PortHasDrive(PortMap[0])) {
    FormatDiskByDiskpart(PortMap[0].DiskNumber, ChosenFormatFileSystem(), letter, 0);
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
