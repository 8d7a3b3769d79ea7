#pragma once
// The main flow's steps that bring firmware and system information onto the drive around the
// pretest: the MPISP (standard and RX variant) into the controller's RAM, the port's ISP image,
// the info block and the MP info block onto the flash, the reset, and the check that the drive
// then runs its ISP firmware. Each step shows its status, traces its library calls, records a
// failure in the port's failure record and returns true on pass. The flow writes the step's
// code to MajorStepCode before calling it; the steps from the ISP download on end with a stop
// check (step F0h, error 90h).

#include <cstdint>

class InitQvxDiskThread;

// An MPISP image (the port's MpIspImage or RxMpIspImage, `length` bytes of it) into the
// controller's RAM through the port's controller object, back from any run mode; a failure
// records its sub error code only.
bool DownloadMpispImage(InitQvxDiskThread& worker, const uint8_t* image, int32_t length, int32_t packetBytes);

// The drive into its MPISP firmware. A drive that already runs its ISP firmware first has its
// drive information and erase counts saved, and the probe for a kept RDT result.
bool DownloadMPISP(InitQvxDiskThread& worker);
// The RX variant of the MPISP, then its RAM test and the seven data reads it is checked by.
bool DownloadRxMPISP(InitQvxDiskThread& worker);
// The port's ISP image finished for the drive's ROM and downloaded to the flash.
bool DownloadIsp(InitQvxDiskThread& worker);
// The info block built from the pretest's tables, saved and checked by its checksum.
bool WriteInfoBlock(InitQvxDiskThread& worker);
bool WriteMpInfo(InitQvxDiskThread& worker);
bool ResetDrive(InitQvxDiskThread& worker);
// The drive must run its ISP firmware after the reset.
bool CheckIspMode(InitQvxDiskThread& worker);
