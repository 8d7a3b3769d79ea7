#pragma once
// The per-port preparation of a run: before a port's worker is created, the run start copies
// the run files of the store into the port's context, completes the port's drive-setting table,
// gives the port its identity (serial number, PSID, PPID, GUID, model, firmware revision), fills
// its MP info block, embeds the light-switch block into its ISP image and, with firmware
// authentication, adds the authentication block. Ports are prepared one after the other in
// port order on the main thread, so serial numbers that advance are given out in port order.

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/OperatorMessage.h"
#include "engine/MPFileStore.h"
#include "engine/MPInfoBlock.h"
#include "engine/PortMPContext.h"

// Prepares the port with the store MPFileStore and copies of MPParameter and SystemIniSetting
// taken now. `page` holds the parameter page's texts; the "20 Bytes" serial rule advances its
// SerialStart, which the caller shows in EDT_SNStart again.
bool PreparePortMPJob(PortMPContext& context, MPInfoPageSettings& page, const OperatorMessageSink& tell);

// The preparation. The serial rule is the configuration's SNRULE: 0 "20 Bytes" (SerialStart,
// advanced with ProgramISP or ProgramRDT), 1 "No Increase", 2 "Keep SN" (the port's label
// serial of its run settings), 3 "Random SN"; any other value keeps the port's serial. The
// serial's length is SerialLengthInUse(). While BarcodeInputDone is set the barcode tables give
// the serial, PPID and PSID instead. False after telling an error, and the port gets no worker:
// with ProgramRDT an SLC or TLC RDT loop above 127, a drive-setting table or authentication
// block that cannot be built, or an ISP image whose layout cannot hold what goes into it.
bool PreparePortMPData(PortMPContext& context, const RunFileStore& store, const _TestProcedureStruct& config,
                       const __SYSTEM_INI& options, MPInfoPageSettings& page, const OperatorMessageSink& tell);
