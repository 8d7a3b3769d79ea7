#pragma once
// Small queries of the system that the power sequences use: how many NVMe disks and NVMe
// controllers are present, waiting until the controllers have gone, whether the system is
// Windows 10, and having the system re-enumerate its devices.

#include <cstdint>

// Present disks whose friendly name begins with "NVMe "; 0 when the disks cannot be listed.
int CountNvmeDisks();
// Present PCI devices whose description contains "NVM Express"; 0 when they cannot be listed.
int CountNvmExpressControllers();
// Counts the NVMe controllers every 20 ms (Delay keeps the windows alive) until at most
// maxCount are present: true when that happened within timeoutMs; false at once for a
// time-out of 0 or less.
bool WaitNvmeControllerCount(int maxCount, int timeoutMs);
bool IsWindows10();
// Re-enumerates the device tree from its root, so that drives that came or went are found.
bool RescanDevices();
