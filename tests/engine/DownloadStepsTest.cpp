// The firmware and info-block steps on the bench: the whole chain from a blank drive to its ISP
// firmware, a drive that already runs its ISP firmware, each library call failing on one port
// while the others pass, the MPISP download failing at a packet, the RX variant's reads and
// dumps, the stop checks, the info block's memory and the two layouts of its entries.

#include "engine/DownloadSteps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/TestProcedure.h"
#include "engine/DllEntryPoints.h"
#include "engine/InfoBlockInputs.h"
#include "engine/MPInfoLayout.h"
#include "engine/ReadBackSteps.h"
#include "engine/StepCodes.h"
#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "sim/FaultInjector.h"
#include "tests/engine/WorkerBench.h"
#include "tests/support/OutOfMemory.h"

namespace {

using engine_test::MiniportDrives;
using test_support::EntryFault;

using Step = bool (*)(InitQvxDiskThread&);

// Core 0 gets the rest of the ISP image, 65,836 bytes, so the 300 odd bytes fall to it and both
// the whole image and core 0 end in a partial sector.
constexpr int32_t kCore1Length = 0x10000;
constexpr int32_t kIspLength = 0x20000 + 300;  // a partial last sector
// Two full packets make 32,768 bytes and the third carries the remaining 7,232.
constexpr int32_t kMpIspLength = 40000;        // three packets of 16 KB

// Runs single steps of the download chain on up to three simulated drives. UsePorts gives each
// port its worker, context and images; RunStep then runs a step for one port. The tests look at
// the port's failure codes, the library calls recorded for it, the state of its simulated drive
// and its dump files. Loops over cases call NextCase before UsePorts, so that a case starts from a
// new set of drives.
class DownloadStepsTest : public engine_test::WorkerStepBenchTest {
 protected:

  // Ports 0 to count-1 with their work memory, images and a parameter table that asks for a
  // 1 KB bitmap per bad-block status.
  void UsePorts(int count, const std::string& keys = "") {
    // Looped tests come through here once per case, so libraries loaded for an earlier case are
    // released before the drives are replaced.
    FreeVendorLibraries();
    UseDrives(MiniportDrives(count, keys));
    ForceDirectories(AppDir + "File For Linux Tool");
    for (int port = 0; port < count; ++port) {
      workers_[port] = MakeWorker(port);
      PortMPContext& context = PortMPContexts[port];
      ASSERT_TRUE(InitMemory(context, SystemIniSetting));
      std::snprintf(context.SerialText, sizeof context.SerialText, "DRIVE%d", port + 1);
      for (size_t i = 0; i < kMpIspImageSize; ++i) {
        // The two images repeat with different periods, and neither period divides a packet or a
        // 2,048-byte block. Blocks taken from a wrong offset therefore differ from the expected
        // ones: in the RX image, block 1 starts with 120 and block 2 with 240.
        context.MpIspImage[i] = static_cast<uint8_t>(i % 251);
        context.RxMpIspImage[i] = static_cast<uint8_t>(i % 241);
      }
      context.MpIspLength = kMpIspLength;
      context.RxMpIspLength = 3 * 0x8000;
      context.IspCore1Length = kCore1Length;
      context.IspCore0Length = kIspLength - kCore1Length;
      context.IspTotalLength = kIspLength;
      // A start that is not zero, so that a stored page left empty could not pass for the block
      // that was written.
      std::memset(context.MPInfoBlock, 0xA5, 16);
      context.ParamTable[0x32] = 8;  // 8 x 64 bytes
      context.SeedTableLength = 4096;
    }
  }
  // The last call of the entry; its arguments as they were passed.
  MakerCallRecord LastCall(const std::string& entry) const {
    // The search covers the calls of any port, unlike CallsOf, and a later match replaces an
    // earlier one. An entry that was never called is reported as a failed expectation, and the
    // caller gets an empty record.
    MakerCallRecord found{};
    for (const MakerCallRecord& call : pretest_.Calls()) {
      if (entry == call.entry) found = call;
    }
    EXPECT_EQ(entry, found.entry);
    return found;
  }
  // The port number in the name keeps apart the dumps of ports that run the same step.
  std::string DumpPath(int port, const std::string& name) const {
    return TestResultFolder + "/Port" + std::to_string(port) + "_" + name;
  }
  // Port 0's drive is disk 1, so the simulated PHYSICALDRIVE2 in the fault rules belongs to port
  // 1.
  sim::NvmeDrive& Simulated(int port) { return *Bench().NvmeDriveOfDisk(port + 1); }
};

// The steps run in the order of the chain on one context, and later ones use what earlier ones
// left: the drive's run mode, the worker's InfoBlockSectors and the MP info block. They cannot be
// reordered or run alone with these expectations.
TEST_F(DownloadStepsTest, BlankDriveToItsIspFirmware) {
  UsePorts(1, "RunMode=0\n");
  PortMPContext& context = PortMPContexts[0];
  InitQvxDiskThread& worker = *workers_[0];
  context.EnableDebugLog = 1;
  context.KeepRDTResult = 1;
  // Created before the first step, so that the trace holds the calls from DownloadMPISP on.
  worker.CreateTraceFile();

  ASSERT_TRUE(RunStep(DownloadMPISP, 0));
  EXPECT_EQ(Simulated(0).RunMode(), kRunModeMpisp);
  EXPECT_TRUE(worker.RdtResultFromSysBlock) << "a drive outside its ISP firmware follows KeepRDTResult";
  // The firmware packets do not go through a library entry, so only the run-mode checks before and
  // after the download are recorded.
  EXPECT_EQ(CallsOf(0), (std::vector<std::string>{"QvxPtestCheckRunMode", "QvxPtestCheckRunMode"}));

  ASSERT_TRUE(RunStep(DownloadIsp, 0));
  // 131,372 bytes hold 256 whole sectors; the last 300 bytes are dropped by the division.
  EXPECT_EQ(LastCall("QvxPtestDownloadIsp").arguments[2], kIspLength / 512u) << "the partial sector is not sent";

  ASSERT_TRUE(RunStep(WriteInfoBlock, 0));
  const MakerCallRecord size = LastCall("QvxPtestCalculateInfoBlockBufSize");
  EXPECT_EQ(size.argumentCount, 18u);
  EXPECT_EQ(size.arguments[7], 1u) << "B: 8 x 64 bytes in one sector";
  EXPECT_EQ(size.arguments[14], 320u) << "R";
  // Core 0's 65,836 bytes count as 128 sectors, again without the partial one.
  EXPECT_EQ(size.arguments[15], (kIspLength - kCore1Length) / 512u);
  EXPECT_EQ(LastCall("QvxPtestGenInfoBlockBuf").argumentCount, 29u);
  // Without this check a step that built nothing would pass the next comparison, as zero sectors
  // equal an empty block.
  ASSERT_GT(worker.InfoBlockSectors, 0u);
  EXPECT_EQ(Simulated(0).InfoBlock().size(), worker.InfoBlockSectors * 512u);
  // WriteInfoBlock puts this code into the context's MP info block, so WriteMpInfo has to come
  // after it to store a block that includes it.
  EXPECT_NE(context.MPInfoBlock[mpinfo::kDataTypeCode.offset], 0) << "the data types' code in the MP info block";
  EXPECT_EQ(platform::FileSize(DumpPath(0, "InfoBlockBuf_new.bin")), worker.InfoBlockSectors * 512);
  for (const char* name : {"upInfoDataType.bin", "upParamTableBuf_BeforeWriteInfoBlock.bin", "InfoBlockBuf.bin",
                           "upParamTableBuf_AfterWriteInfoBlock.bin"}) {
    EXPECT_TRUE(platform::FileExists(DumpPath(0, name))) << name;
  }
  EXPECT_EQ(platform::FileSize(AppDir + "File For Linux Tool/ParameterTable.bin"), 1024);

  ASSERT_TRUE(RunStep(WriteMpInfo, 0));
  EXPECT_EQ(platform::FileSize(DumpPath(0, "MPInfo_new.bin")), 0x2000);
  // Compares the drive's page with the context's block, so it can only pass after WriteMpInfo and
  // while the block is unchanged.
  ASSERT_TRUE(RunStep(CompareMPInfoData, 0)) << "the stored MP info page holds the block written";
  ASSERT_TRUE(RunStep(ResetDrive, 0));
  // The drive was still in its MPISP mode after the first download; the reset comes before this
  // check so that the drive can start the ISP firmware.
  ASSERT_TRUE(RunStep(CheckIspMode, 0));
  EXPECT_EQ(Simulated(0).RunMode(), kRunModeIsp);
  // The bitwise OR is zero only if both codes are zero.
  EXPECT_EQ(context.SubErrorCode | context.DllApiCode, 0);

  // ReadFile takes a path below the test's folder, so the folder's part of the full path is cut
  // off.
  const std::string trace = ReadFile(worker.TracePath.substr(Folder().size()));
  // The first entry spans two trace lines: it also demands that the run-mode check directly
  // follows the download's line, one level deeper.
  for (const char* line :
       {"       <3>DownloadMPISPBySmallPacket()\r\n       <4>QvxPtestCheckRunMode()\r\n",
        "       <1>QvxPtestDownloadIsp()\r\n", "       <2>QvxPtestGenInfoBlockBuf()\r\n",
        "       <4>QvxPtestCompareInfoCheckSum()\r\n", "       <1>QvxPtestWriteMpInfo()\r\n",
        "       <1>QvxPtestResetDrive()\r\n"}) {
    EXPECT_NE(trace.find(line), std::string::npos) << line;
  }
  // The list must match as a whole. WriteInfoBlock shows three of the texts, and CompareMPInfoData
  // adds none.
  EXPECT_EQ(display_.StatusTexts(0), (std::vector<std::string>{"Download MPISP", "Download Isp", "Calculate Info Block Buf Size",
                                                 "Gen Info Block Buf", "Save Info Block", "Write MpInfo",
                                                 "Reset Drive", "Check ISP Mode"}));
}

// A drive that starts in its ISP firmware still holds data that the download would replace, so its
// drive info, erase counts and MP info are read and dumped first. The closing run-mode check then
// confirms the MPISP mode, as it does for a blank drive.
TEST_F(DownloadStepsTest, DriveInItsIspFirmwareIsSavedFirst) {
  UsePorts(1, "RunMode=2\n");
  PortMPContext& context = PortMPContexts[0];
  context.PretestOption = 3;
  context.CheckRDTResult = 1;
  ASSERT_TRUE(RunStep(DownloadMPISP, 0));
  EXPECT_EQ(CallsOf(0), (std::vector<std::string>{"QvxPtestCheckRunMode", "QvxPtestReadDriveInfo",
                                                  "QvxDataInVendorCmdReadGlobEraseCnt",
                                                  "QvxDataInVendorCmdReadDriveInfo", "QvxNVMePassThrough",
                                                  "QvxPtestCheckRunMode"}));
  EXPECT_EQ(platform::FileSize(DumpPath(0, "DumpDriveInfo.bin")), 0x400);
  EXPECT_EQ(platform::FileSize(DumpPath(0, "DumpGlobEraseCnt.bin")), 0x200);
  EXPECT_EQ(platform::FileSize(DumpPath(0, "DumpMPInfo.bin")), 0x2000);
  EXPECT_FALSE(workers_[0]->RdtResultFound) << "no MP info block that keeps an RDT result";
  // Not the RDT firmware: the pretest does not look for an RDT result.
  EXPECT_EQ(platform::LoadLe32(context.DriveSettingTable, 0x68), 1u);
  // Of the value 3 only the lowest bit is taken away; the other option stays on.
  EXPECT_EQ(context.PretestOption, 2u);
  EXPECT_EQ(context.CheckRDTResult, 0);
  EXPECT_EQ(Simulated(0).RunMode(), kRunModeMpisp);
}

// Runs each step on three ports with the failure on the middle one. Port 0 shows that the step
// works, port 1 must record the failing call, and port 2 shows that the failure left nothing
// behind that another port would trip over.
TEST_F(DownloadStepsTest, EachCallFailingOnOnePortWhileTheOthersPass) {
  struct Case {
    const char* name;
    Step step;
    const char* keys;  // the drives' state before the step
    const char* entry;
    // The number of matching calls that pass before the failing one: 3 lets three RX data reads
    // through and fails the fourth. It also separates the run-mode check before the download from
    // the one after it, which have different error codes.
    uint32_t after;
    uint8_t error, api;
  } cases[] = {
      {"run mode", DownloadMPISP, "", "QvxPtestCheckRunMode", 0, kErrorCheckRunMode, kApiCheckRunMode},
      {"drive info", DownloadMPISP, "RunMode=2\n", "QvxPtestReadDriveInfo", 0, kErrorReadDriveInfo, kApiReadDriveInfo},
      {"erase counts", DownloadMPISP, "RunMode=2\n", "QvxDataInVendorCmdReadGlobEraseCnt", 0, kErrorReadGlobEraseCount,
       kApiReadGlobEraseCount},
      {"run mode after the download", DownloadMPISP, "", "QvxPtestCheckRunMode", 1, kErrorNotMpispMode,
       kApiCheckRunMode},
      {"RX run mode", DownloadRxMPISP, "", "QvxPtestCheckRunMode", 0, kErrorNotMpispMode, kApiCheckRunMode},
      {"RX RAM write", DownloadRxMPISP, "", "QvxDataOutVendorCmdWriteRam", 0, kErrorWriteRam, kApiWriteRam},
      {"RX first RAM read", DownloadRxMPISP, "", "QvxDataInVendorCmdReadRam", 0, kErrorReadRam, kApiReadRam},
      {"RX second RAM read", DownloadRxMPISP, "", "QvxDataInVendorCmdReadRam", 1, kErrorReadRam, kApiReadRam},
      {"RX data read 4", DownloadRxMPISP, "", "QvxNVMePassThrough", 3, kErrorRxMpispFunctionTest,
       kApiNvmePassThrough},
      {"ISP download", DownloadIsp, "RunMode=1\n", "QvxPtestDownloadIsp", 0, kErrorDownloadIsp, kApiDownloadIsp},
      {"info block size", WriteInfoBlock, "", "QvxPtestCalculateInfoBlockBufSize", 0, kErrorCalculateInfoBlockSize,
       kApiCalculateInfoBlockSize},
      {"info block", WriteInfoBlock, "", "QvxPtestGenInfoBlockBuf", 0, kErrorGenInfoBlock, kApiGenInfoBlock},
      {"info block save", WriteInfoBlock, "", "QvxPtestSaveInfoBlock", 0, kErrorSaveInfoBlock, kApiSaveInfoBlock},
      {"info checksum", WriteInfoBlock, "", "QvxPtestCompareInfoCheckSum", 0, kErrorCompareInfoChecksum,
       kApiCompareInfoChecksum},
      {"MP info", WriteMpInfo, "", "QvxPtestWriteMpInfo", 0, kErrorWriteMpInfo, kApiWriteMpInfo},
      {"reset", ResetDrive, "", "QvxPtestResetDrive", 0, kErrorResetCpu, kApiResetDrive},
      {"ISP mode", CheckIspMode, "RunMode=2\n", "QvxPtestCheckRunMode", 0, kErrorNotIspMode, kApiCheckRunMode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextCase();
    UsePorts(3, c.keys);
    // The calculations take no slot: their fault stands only while port 1 runs.
    const bool calculation = std::string(c.entry).find("InfoBlockBuf") != std::string::npos;
    // The fault fails one call only. A step that tried the call again would succeed, so the false
    // result below also shows that these calls are not retried.
    const MakerFaultRule fault = EntryFault(c.entry, calculation ? -1 : 1, kMakerFaultFail, 0x44, 0x55, 0, c.after, 1);
    if (!calculation) pretest_.AddFault(fault);
    EXPECT_TRUE(RunStep(c.step, 0));
    // For a calculation the fault matches any port, so it is added only after port 0 has passed
    // and is cleared before port 2 runs.
    if (calculation) pretest_.AddFault(fault);
    EXPECT_FALSE(RunStep(c.step, 1));
    // Kept before port 2's step adds its own calls to the record.
    const std::vector<std::string> failedCalls = CallsOf(1);
    pretest_.ClearFaults();
    EXPECT_TRUE(RunStep(c.step, 2));

    const PortMPContext& failed = PortMPContexts[1];
    EXPECT_EQ(failed.SubErrorCode, c.error);
    EXPECT_EQ(failed.DllApiCode, c.api);
    // The fault's two values must arrive unchanged in the port's record, which proves that the
    // recorded failure is the injected one.
    EXPECT_EQ(failed.DllStatus, 0x44);
    EXPECT_EQ(failed.DllReturnCode, 0x55);
    for (int port : {0, 2}) {
      EXPECT_EQ(PortMPContexts[port].SubErrorCode | PortMPContexts[port].DllApiCode, 0) << port;
    }
    ASSERT_FALSE(failedCalls.empty());
    EXPECT_EQ(failedCalls.back(), c.entry) << "nothing is called after the failing call";
  }
}

// Checks the RX download's RAM addresses and then its seven reads of 2,048 bytes, block k being
// compared with the RX image at k x 2,048. Port 1 repeats the step with a failure in the middle of
// the reads.
TEST_F(DownloadStepsTest, RxMpispReadsAndDumpsItsSevenDataBlocks) {
  UsePorts(2);
  ASSERT_TRUE(RunStep(DownloadRxMPISP, 0));
  EXPECT_EQ(Simulated(0).RunMode(), kRunModeMpisp);
  const MakerCallRecord write = LastCall("QvxDataOutVendorCmdWriteRam");
  EXPECT_EQ(write.arguments[2], 128u);
  EXPECT_EQ(write.arguments[3], 0x40040000u);
  // The last RAM read starts 0x8000 bytes above the address of the last write.
  EXPECT_EQ(LastCall("QvxDataInVendorCmdReadRam").arguments[3], 0x40048000u);
  for (int k = 0; k < 7; ++k) {
    const std::string path = DumpPath(0, "RX_MPISP_Data" + std::to_string(k) + ".bin");
    const std::string data = ReadFile(path.substr(Folder().size()));
    ASSERT_EQ(data.size(), 2048u) << k;
    EXPECT_EQ(std::memcmp(data.data(), PortMPContexts[0].RxMpIspImage + k * 2048, 2048), 0) << k;
  }
  // The fourth read fails: the three before it keep their dumps.
  pretest_.AddFault(EntryFault("QvxNVMePassThrough", 1, kMakerFaultFail, 0, 0, 0, 3, 1));
  EXPECT_FALSE(RunStep(DownloadRxMPISP, 1));
  for (int k = 0; k < 7; ++k) {
    // Blocks 0 to 2 exist and 3 to 6 do not, so a block is dumped as soon as it is read and not
    // after the whole series.
    EXPECT_EQ(platform::FileExists(DumpPath(1, "RX_MPISP_Data" + std::to_string(k) + ".bin")), k < 3) << k;
  }
}

// Fails the download at its first and at its last packet. In both cases the drive must stay in its
// starting mode, and the other two ports must finish.
TEST_F(DownloadStepsTest, MpispDownloadFailingAtAPacketOnOnePort) {
  for (uint32_t packet : {1u, 3u}) {
    SCOPED_TRACE(packet);
    NextCase();
    UsePorts(3, "RunMode=0\n");
    Bench().Faults().Add(sim::FaultRule{.device = "PHYSICALDRIVE2", .layer = sim::Layer::Nvme, .code = 0xC1,
                                        .after = packet - 1, .kind = sim::FaultKind::NvmeStatus, .sc = 4});
    for (int port : {0, 1, 2}) EXPECT_EQ(RunStep(DownloadMPISP, port), port != 1) << port;
    EXPECT_EQ(PortMPContexts[1].SubErrorCode, kErrorMpispDownload);
    EXPECT_EQ(PortMPContexts[1].DllApiCode, 0) << "a device-layer download records no library call";
    EXPECT_EQ(Simulated(1).RunMode(), 0);
    EXPECT_EQ(CallsOf(1), std::vector<std::string>{"QvxPtestCheckRunMode"}) << "no run-mode check after it";
    for (int port : {0, 2}) EXPECT_EQ(Simulated(port).RunMode(), kRunModeMpisp);
  }
  // A drive that cannot leave its ISP firmware, and one whose flash id cannot be read.
  struct Case {
    const char* keys;
    uint8_t code;
    uint32_t after;
    uint8_t error;
  } cases[] = {{"RunMode=2\n", 0xC0, 0, kErrorForceRom}, {"RunMode=0\n", 0xC2, 2, kErrorReadFlashId}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    NextCase();
    UsePorts(1, c.keys);
    // The run-mode check and the light-switch read pass before the flash-ID read.
    Bench().Faults().Add(sim::FaultRule{.device = "PHYSICALDRIVE1", .layer = sim::Layer::Nvme, .code = c.code,
                                        .after = c.after, .kind = sim::FaultKind::NvmeStatus, .sc = 2});
    EXPECT_FALSE(RunStep(DownloadMPISP, 0));
    EXPECT_EQ(PortMPContexts[0].SubErrorCode, c.error);
  }
}

// The request is set before the step starts, yet four of the five steps still make their library
// call: they look at the request after the work and then return false although the call passed.
// WriteInfoBlock looks first and calls nothing.
TEST_F(DownloadStepsTest, StopRequestEndsEachStepAfterItsWork) {
  struct Case {
    const char* name;
    Step step;
    const char* keys;
    const char* call;  // the last call made, or none
  } cases[] = {
      {"ISP download", DownloadIsp, "RunMode=1\n", "QvxPtestDownloadIsp"},
      {"info block", WriteInfoBlock, "", nullptr},  // stopped before any work
      {"MP info", WriteMpInfo, "", "QvxPtestWriteMpInfo"},
      {"reset", ResetDrive, "", "QvxPtestResetDrive"},
      {"ISP mode", CheckIspMode, "RunMode=2\n", "QvxPtestCheckRunMode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextCase();
    UsePorts(1, c.keys);
    workers_[0]->StopRequest = true;
    EXPECT_FALSE(RunStep(c.step, 0));
    // The stop replaces the step code, so the port shows a stop request and not a failure of the
    // step it was in.
    EXPECT_EQ(PortMPContexts[0].MajorStepCode, kStepStopRequest);
    EXPECT_EQ(PortMPContexts[0].SubErrorCode, kErrorStopRequest);
    const std::vector<std::string> calls = CallsOf(0);
    if (c.call) {
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls.back(), c.call);
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

TEST_F(DownloadStepsTest, InfoBlockWithoutMemoryAndInTheHalvard2Layout) {
  UsePorts(1);
  {
    // The inner scope limits the failing allocations to this one step; the cases after it allocate
    // normally again.
    const test_support::ScopedOutOfMemory outOfMemory(64 * 1024);  // the info block, not its data types
    EXPECT_FALSE(RunStep(WriteInfoBlock, 0));
  }
  EXPECT_EQ(PortMPContexts[0].SubErrorCode, kErrorAllocInfoBlockMemory);
  EXPECT_EQ(PortMPContexts[0].DllApiCode, 0);
  // The block's size is calculated before its memory is requested, so that call is the last one
  // and nothing is generated.
  EXPECT_EQ(CallsOf(0).back(), "QvxPtestCalculateInfoBlockBufSize");

  NextCase();
  SystemIniSetting.Halvard2 = 1;
  UsePorts(1);
  WriteFile("System.ini", "[OPTION]\r\nHalvard2=1\r\n");  // the library's own layout
  // The library is initialised after System.ini is written, so that its layout agrees with the
  // Halvard2 setting the engine uses.
  ASSERT_EQ(DllEntryPoints.dll_QVXInitHXPtestDll(), 1);
  PortMPContexts[0].Halvard = 1;
  ASSERT_TRUE(RunStep(WriteInfoBlock, 0)) << "the block counts the seeds it is built with";
  const MakerCallRecord size = LastCall("QvxPtestCalculateInfoBlockBufSize");
  EXPECT_EQ(size.argumentCount, 19u);
  // The seeds' size goes to the calculation here and to the generation below. Both must be 0x4000,
  // or the buffer would be sized for other data than it is filled with.
  EXPECT_EQ(size.arguments[6], 0x4000u);
  const MakerCallRecord generated = LastCall("QvxPtestGenInfoBlockBuf");
  // This layout passes two arguments more than the 29 of the other one, and its size calculation
  // one more than 18.
  EXPECT_EQ(generated.argumentCount, 31u);
  EXPECT_EQ(generated.arguments[9], 0x4000u) << "the seeds with their bad counts";
  EXPECT_EQ(generated.arguments[25], 0x20u) << "the bad-block list's sectors";

  // A parameter table that asks for more bitmap sectors than the status buffers hold.
  NextCase();
  UsePorts(1);
  PortMPContexts[0].ParamTable[0x32] = 0x00;
  // The two bytes form a little-endian count: 0x1100 is 4,352, and 4,352 x 64 = 278,528 bytes make
  // 544 sectors, against one sector for the usual count of 8.
  PortMPContexts[0].ParamTable[0x33] = 0x11;  // 4352 x 64 bytes: 544 sectors
  EXPECT_FALSE(RunStep(WriteInfoBlock, 0));
  // The error code is the one a failed size calculation gives, but DllApiCode stays 0 and no call
  // is recorded: the engine refuses the count itself before it asks the library.
  EXPECT_EQ(PortMPContexts[0].SubErrorCode, kErrorCalculateInfoBlockSize);
  EXPECT_EQ(PortMPContexts[0].DllApiCode, 0);
  EXPECT_TRUE(CallsOf(0).empty());
}

}  // namespace
