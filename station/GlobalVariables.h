#pragma once
// The reset of the station's run-state globals when the main window is created.

// Zeroes the run flags, counts and modes, the light-switch row being edited, the configuration
// record, the five version texts and the start-up flag; with [OPTION] ReadRDTThenPowerOff allocates a zeroed RDT result
// memory, showing "RDT Result Memory Init Fail" when that fails (start-up goes on without it).
void InitGlobalVariables();
