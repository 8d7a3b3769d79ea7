#pragma once
// The erase of a drive's system blocks, so that it falls back to its ROM: the drive brought into
// its MPISP firmware, the pretest library's view of the flash prepared with the pretest's own
// calls, physical blocks 0 to 19 erased on every flash unit that the drive information names,
// then a reset after which the drive must answer in ROM mode. A drive that passes shows its
// device lines; the flow ends with the port's result text.

class InitQvxDiskThread;

// True = pass; the drive then needs every download again.
bool EraseSystemBlockFlow(InitQvxDiskThread& worker);
