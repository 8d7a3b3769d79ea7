#pragma once
// Kernel-driver services through the service control manager, and the question which build of
// a carried program the system runs. Every call opens the manager and the service with full
// access and closes both on every path; each returns true on success.

#include <string_view>

// True only when the system's WOW64 query exists and reports the process as a 32-bit program on
// a 64-bit system.
bool IsWow64();
// Deletes an old service of the name first, then creates a kernel-driver service with the
// driver file as its image, demand start (system start without the demand flag) and normal
// error control.
bool CreateDriverService(std::string_view driverPath, bool demand, std::string_view name);
// A service that already runs counts as started.
bool StartDriverService(std::string_view name);
// Sends the stop control; true when it was accepted.
bool StopService(std::string_view name);
// Sends the stop control (its answer does not matter), reads the configuration and deletes the
// service only when it is a demand-start one.
bool DeleteDriverService(std::string_view name);
