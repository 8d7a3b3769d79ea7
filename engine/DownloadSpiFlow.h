#pragma once
// The programming of the drive's SPI ROM: the drive brought into its MPISP firmware as the main
// flow's first download does, then the port's 64 KB SPI image handed to the pretest library.
// The flow ends with its last status line and the status-table dump. Its failures carry a step
// code (the MPISP download, or the download step for the SPI programming), so the run's end
// reports them as failures.

class InitQvxDiskThread;

bool DownloadSpiFlow(InitQvxDiskThread& worker);
// The SPI image as 128 sectors; a refusal records the call's number and the library's status,
// no sub error code.
bool ProgramSpiRom(InitQvxDiskThread& worker);
