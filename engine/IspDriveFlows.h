#pragma once
// Flows for drives that already run their ISP firmware: the clearing of the SMART data. The flow
// first reads the flash-ID block and refuses a drive in another run mode without any further
// command; it ends with the port's result text and records its failures as sub error codes only.

class InitQvxDiskThread;

// SMART cleared and namespace 1 formatted, on a firmware that supports it; true = pass.
bool ClearSmartFlow(InitQvxDiskThread& worker);
