#pragma once
// The main flow's read-back compares over the port's controller: after the MP info block was
// written, and again (with both info-block copies) once the drive restarted in its ISP
// firmware. A failure records its error code alone (the reads go through the device layer) and
// leaves each differing read-back under the port's failed dumps.

class InitQvxDiskThread;

// The stored MP info page against the port's MP info block.
bool CompareMPInfoData(InitQvxDiskThread& worker);
// Status "Read MPInfo/Info Block Compare" at 89 %; the MP info page, then, when it matched, both
// info-block copies of the size the info-block step left.
bool CheckMPInfoAndInfoBlockData(InitQvxDiskThread& worker);
