#pragma once
// Flows for drives that already run their ISP firmware: the QC-only check and the clearing of
// the SMART data. Both first read the flash-ID block and refuse a drive in another run mode
// without any further command; both end with the port's result text and record their failures
// as sub error codes only. Neither allocates work memory.

class InitQvxDiskThread;

// The QC procedure alone; true = pass.
bool QcOnlyFlow(InitQvxDiskThread& worker);

// SMART cleared and namespace 1 formatted, on a firmware that supports it; true = pass.
bool ClearSmartFlow(InitQvxDiskThread& worker);
