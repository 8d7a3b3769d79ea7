#pragma once
// The main production flow of a port, run when no special run mode is set: the opening (trace
// file, failure record reset), the steps in their table, and the closing sequence that runs on
// every outcome (drive information, final display, status-table dump, work memory freed, end
// time, the port's line in the result file of the automatic run).

#include <string>

class InitQvxDiskThread;

bool InitCardFlow(InitQvxDiskThread& worker);

// The result file of the Halvard mode's automatic run, "InitCardResult.log" in the program
// folder: one line "Port<n>:Success" or "Port<n>:Fail" for each port's main flow, in the order
// they end. The run start clears it.
std::string AutoRunResultPath();
void ClearAutoRunResult();
