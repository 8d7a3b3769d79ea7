#pragma once
// The main production flow of a port, run when no special run mode is set: the opening (trace
// file, failure record reset), the steps in their table, and the closing sequence that runs on
// every outcome (drive information, final display, status-table dump, work memory freed, end
// time, result file of the automatic run).

class InitQvxDiskThread;

bool InitCardFlow(InitQvxDiskThread& worker);
