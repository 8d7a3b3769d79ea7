#pragma once
// The pretest step of the main flow. With the drive under its MPISP firmware, the pretest
// library reads the drive's ROM, system block and old bad blocks, tests its SRAM and flash
// connections, builds the channel/CE map and the parameter table, sets the card mode, checks an
// RDT result left by a burn-in, scans or takes over the bad blocks, sets the system and boundary
// blocks, builds the address tables and sets the disk capacity. The first failure ends the step
// with its codes in the port's failure record; a failure once the old info block was read and
// before it was rebuilt can write the old info block and MP info back.

class InitQvxDiskThread;

// True = pass; called with MajorStepCode 30h already written.
bool DoPretest(InitQvxDiskThread& worker);
