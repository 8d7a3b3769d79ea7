#pragma once
// The drive-setting table: 6144 bytes of flash and production parameters of 32-bit
// little-endian words, of which the first 2048 bytes come from the template
// DriveSetting/DriveSettingTable.bin and are the only part written out. The build completes a
// copy of the template from the chosen part's flash record, the configuration and the station
// options; in the production mode the automatic drive setting then adjusts a port's copy to the
// state in which its drive is found. Words that neither touches keep the template's value.

#include <cstdint>
#include <span>
#include <string>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "engine/MPFileStore.h"

class QV5813RN;
struct PortMPContext;

using DriveSettingTableBytes = std::span<uint8_t, kDriveSettingTableSize>;

// Completes the table in place (a copy of the store's template) from the store's flash record,
// the configuration and the options, and writes its first 2048 bytes to
// AppDir + "DriveSetting/DriveSettingTable_modify.bin" (the write's result is not looked at).
// The core sector counts of the two-channel firmware come from the store's loaded ISP lengths.
// False, with the reason in `refusal` and nothing written, when the Brevik mode meets a flash
// record whose word 0x38 is 0 (the ratio it divides by).
bool BuildDriveSettingTable(DriveSettingTableBytes table, const RunFileStore& store, _TestProcedureStruct config,
                            const __SYSTEM_INI& options, std::string& refusal);

// The state the drive is found in: 0 when its flash-ID block cannot be read or its run mode
// (byte 4) is not the ISP mode, else 2, and 4 when it also runs the RDT firmware (by its
// drive-information block). A null controller gives 0.
enum AutoDriveSettingMode : int { kAutoDriveNormal = 0, kAutoDriveIsp = 2, kAutoDriveRdt = 4 };
int DetectAutoDriveSetting(QV5813RN* controller);

// Adjusts a port's table to the detected state; the RDT state also sets the port's pretest
// option to 3. With [OPTION] SaveProductionModeBin writes the table's first 2048 bytes to
// AppDir + "DriveSetting/DriveSettingTable_Auto_Port<uiPort>.bin".
void ApplyAutoDriveSetting(QV5813RN* controller, int uiPort, uint32_t& pretestOption, DriveSettingTableBytes table,
                           const __SYSTEM_INI& options);
// The same for a port's context: the controller of its port-map entry (none without one), its
// UI port index and its pretest option.
void ApplyAutoDriveSetting(PortMPContext& context, DriveSettingTableBytes table, const __SYSTEM_INI& options);
