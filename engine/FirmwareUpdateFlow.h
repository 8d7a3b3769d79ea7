#pragma once
// The firmware update through the standard NVMe commands: the port's ISP image (core 1, then
// core 0) downloaded in pieces of 32 KB and committed to slot 1 with immediate activation. The
// flow shows its progress as status lines and ends with the last of them; a failure records
// step and error codes that name the failing command, so the run's end reports it as a failure.

class InitQvxDiskThread;

bool FirmwareUpdateFlow(InitQvxDiskThread& worker);
// The port's ISP image as the run loaded it (its total length), piece after piece at its byte
// offset; true when the drive took every piece (an empty image sends nothing). The first piece
// refused ends the download. A last piece that is not whole dwords is sent zero-padded to them;
// an image longer than the port's buffer is refused before anything is sent.
bool DownloadFirmwareImage(InitQvxDiskThread& worker);
// Firmware Commit, action 3 (replace slot 1 and activate it at once); true when the drive took it.
bool CommitFirmwareImage(InitQvxDiskThread& worker);
