// What reaches the drive of every controller command: opcode, NSID, CDW10 to CDW15 and data
// length as the simulated controller received them, read from the command log, against the
// values of the command's definition; and the code-download plan, built without a drive.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "device/AdminCommandBuilders.h"
#include "device/NamespaceCommands.h"
#include "device/VendorCommandBuilders.h"
#include "tests/device/CommandTestBench.h"

namespace {

using sim::Layer;

// One command as the simulated controller logs it. The rows fill it by position, so reordering the
// members would silently change the meaning of the table: {0xC1, 0, 250, 0, 0x88, 0, 0, 0, 1000}
// is opcode C1h with CDW10 = 250, CDW12 = 88h and 1,000 bytes of data.
struct Sent {
  uint8_t opcode;
  uint32_t nsid, cdw10, cdw11, cdw12, cdw13, cdw14, cdw15;
  // In bytes, while CDW10 of the C1h and C2h rows holds the same length in dwords: 1,000 bytes go
  // with 250.
  uint32_t dataLength;
};

struct Row {
  const char* what;
  // Takes the controller as an argument because the rows are built before the drive is bound.
  // Lambdas that capture the buffer hold references, so the buffer must outlive the loop.
  std::function<int(QV5813RN&)> send;
  // The namespace functions report success as a truth value, so their rows turn it into 0 or 1 to
  // fit the same comparison.
  int result;
  // The commands in the order sent. They are expected even where the call fails: the read of a
  // block that does not exist still reaches the drive.
  std::vector<Sent> sent;
};

class CommandEncodingTest : public device_test::CommandBenchTest {};

// A packet of 32 sectors holds 32 x 512 = 16,384 bytes, so 40,000 bytes go as two full packets and
// a rest of 7,232, rounded up to 15 sectors or 7,680 bytes. CDW13 carries the start sectors 0, 32
// and 64, and the last packet adds bit 31, giving 0x80000040. Bit 31 of CDW12 marks the packet
// form; the 1,000-byte image fits in less than one packet and goes as a single command without
// either bit.
TEST_F(CommandEncodingTest, EveryCommandReachesTheDriveAsDefined) {
  // Sized for the largest transfer, the log page of 0x40004 bytes. That is 65,537 dwords, sent as
  // the count minus one, 0x10000, whose low half (0) goes to CDW10 and high half (1) to CDW11. It
  // also covers the rounded end of the 40,000-byte download, at 40,448.
  std::vector<uint8_t> buffer(0x40004);
  auto data = [&buffer] { return buffer.data(); };
  IdentifyNamespace create = BuildNamespaceCreateData(1000, true);
  // The NSID that stands for all namespaces.
  const uint32_t all = 0xFFFFFFFF;
  // In this order on one drive: the return to ROM comes before the code downloads, the eFuse
  // download before its programming, the detach before the attach.
  const Row rows[] = {
      {"ForceRom(false)", [](QV5813RN& c) { return c.ForceRom(false); }, 0, {{0xC0, 0, 0, 0, 0x01, 0, 0, 0, 0}}},
      {"ForceRom(true)", [](QV5813RN& c) { return c.ForceRom(true); }, 0, {{0xC0, 0, 0, 0, 0x01, 1, 0, 0, 0}}},
      {"DownloadMpisp of 1,000 bytes, 32-sector packets",
       [&](QV5813RN& c) { return c.DownloadMpisp(data(), 1000, 32, 0); },
       0,
       {{0xC1, 0, 250, 0, 0x88, 0, 0, 0, 1000}}},
      {"ForceRom(true) again", [](QV5813RN& c) { return c.ForceRom(true); }, 0, {{0xC0, 0, 0, 0, 0x01, 1, 0, 0, 0}}},
      {"DownloadMpisp of 40,000 bytes, 32-sector packets",
       [&](QV5813RN& c) { return c.DownloadMpisp(data(), 40000, 32, 0); },
       0,
       {{0xC1, 0, 4096, 0, 0x80000088, 0, 0, 0, 16384},
        {0xC1, 0, 4096, 0, 0x80000088, 32, 0, 0, 16384},
        {0xC1, 0, 1920, 0, 0x80000088, 0x80000040, 0, 0, 7680}}},
      {"ForceRom(true) before the final download", [](QV5813RN& c) { return c.ForceRom(true); }, 0,
       {{0xC0, 0, 0, 0, 0x01, 1, 0, 0, 0}}},
      {"VendorWriteChunked, final, from sector 0", [&](QV5813RN& c) { return c.VendorWriteChunked(data(), 1024, 1, 0, true); },
       0,
       {{0xC1, 0, 128, 0, 0x80000088, 0, 0, 0, 512}, {0xC1, 0, 128, 0, 0x80000088, 0x80000001, 1, 0, 512}}},
      {"WriteProductionFlag", [](QV5813RN& c) { return c.WriteProductionFlag(); }, 0,
       {{0xC0, 0, 0, 0, 0x07, 0, 0, 0, 0}}},
      {"DownloadEfuse", [&](QV5813RN& c) { return c.DownloadEfuse(data(), 1024); }, 0,
       {{0xC1, 0, 256, 0, 0x85, 0, 0, 0, 1024}}},
      {"WriteEfuse", [](QV5813RN& c) { return c.WriteEfuse(); }, 0, {{0xC0, 0, 0, 0, 0x0C, 0, 0, 0, 0}}},
      {"SetPsidMsid", [&](QV5813RN& c) { return c.SetPsidMsid(data(), 512); }, 0,
       {{0xC1, 0, 128, 0, 0xCC, 0, 0, 0, 512}}},
      {"ClearSmart", [](QV5813RN& c) { return c.ClearSmart(); }, 0, {{0xC0, 0, 0, 0, 0x0E, 0, 0, 0, 0}}},
      {"ReadFlashId(argument 1)", [&](QV5813RN& c) { return c.ReadFlashId(data(), 2048, 1); }, 0,
       {{0xC2, 0, 512, 0, 0x40, 1, 0, 0, 2048}}},
      {"ReadDriveInfo(1024)", [&](QV5813RN& c) { return c.ReadDriveInfo(data(), 1024); }, 0,
       {{0xC2, 0, 256, 0, 0x87, 0, 0, 0, 1024}}},
      {"ReadDriveInfo(4096)", [&](QV5813RN& c) { return c.ReadDriveInfo(data(), 4096); }, 0,
       {{0xC2, 0, 1024, 0, 0x87, 0, 0, 0, 4096}}},
      {"ReadGlobalEraseCount", [&](QV5813RN& c) { return c.ReadGlobalEraseCount(data(), 8192); }, 0,
       {{0xC2, 0, 2048, 0, 0x53, 0, 0, 0, 8192}}},
      {"ReadLightSwitch", [&](QV5813RN& c) { return c.ReadLightSwitch(data(), 8192); }, 0,
       {{0xC2, 0, 2048, 0, 0x58, 0, 0, 0, 8192}}},
      {"ReadPcieConfig", [&](QV5813RN& c) { return c.ReadPcieConfig(data(), 512); }, 0,
       {{0xC2, 0, 128, 0, 0x90, 0, 0, 0, 512}}},
      {"ReadFlashPage of the MP info", [&](QV5813RN& c) { return c.ReadFlashPage(data(), 8192, 0, 0, 2, 0, 0, 0, 0x81); },
       0,
       {{0xC2, 0, 2048, 0, 0x814E, 0, 2, 0, 8192}}},
      {"ReadFlashPage with every field (block and page cut to 16 bits; no such block)",
       [&](QV5813RN& c) { return c.ReadFlashPage(data(), 1024, 0x12345, 0x10003, 1, 0x0A, 0x0B, 0x0C, 0x81); },
       kCommandStatusError,
       {{0xC2, 0, 256, 0, 0x814E, 0x00032345, 0x0C0B0A01, 0, 1024}}},
      {"FormatNvm(1)", [](QV5813RN& c) { return c.FormatNvm(1); }, 0, {{0x80, 1, 0, 0, 0, 0, 0, 0, 0}}},
      {"ReadLogPage(02h, 512)", [&](QV5813RN& c) { return c.ReadLogPage(data(), 0x02, 512, all); }, 0,
       {{0x02, all, 0x007F0002, 0, 0, 0, 0, 0, 512}}},
      {"ReadLogPage(C6h, 1024)", [&](QV5813RN& c) { return c.ReadLogPage(data(), 0xC6, 1024, all); }, 0,
       {{0x02, all, 0x00FF00C6, 0, 0, 0, 0, 0, 1024}}},
      {"GetLogPage with LSP and offset", [&](QV5813RN& c) { return c.GetLogPage(data(), 0xC6, 3, 512, all, 512, 1); },
       0,
       {{0x02, all, 0x007F03C6, 0, 512, 1, 0, 0, 512}}},
      {"GetLogPage of more than 65,536 dwords", [&](QV5813RN& c) { return c.GetLogPage(data(), 0xC6, 0, 0x40004, all, 0, 0); },
       0,
       {{0x02, all, 0x000000C6, 1, 0, 0, 0, 0, 0x40004}}},
      {"FirmwareImageDownload of 32 KB at 64 KB",
       [&](QV5813RN& c) { return c.FirmwareImageDownload(data(), 32768, 65536); },
       0,
       {{0x11, 0, 0x1FFF, 0x4000, 0, 0, 0, 0, 32768}}},
      {"CommitFirmware(3, 1)", [](QV5813RN& c) { return c.CommitFirmware(3, 1); }, 0,
       {{0x10, 0, 0x19, 0, 0, 0, 0, 0, 0}}},
      {"FirmwareCommit(2, 1, boot partition)", [](QV5813RN& c) { return c.FirmwareCommit(2, 1, true); }, 0,
       {{0x10, 0, 0x80000011, 0, 0, 0, 0, 0, 0}}},
      {"NVMeFormatAllNamespaces", [](QV5813RN& c) { return NVMeFormatAllNamespaces(&c) ? 0 : 1; }, 0,
       {{0x80, all, 0, 0, 0, 0, 0, 0, 0}}},
      {"NVMeDetachNamespace(1)", [](QV5813RN& c) { return NVMeDetachNamespace(&c, 1) ? 0 : 1; }, 0,
       {{0x15, 1, 1, 0, 0, 0, 0, 0, 4096}}},
      {"NVMeAttachNamespace(1)", [](QV5813RN& c) { return NVMeAttachNamespace(&c, 1) ? 0 : 1; }, 0,
       {{0x15, 1, 0, 0, 0, 0, 0, 0, 4096}}},
      {"NVMeDeleteAllNamespaces", [](QV5813RN& c) { return NVMeDeleteAllNamespaces(&c) ? 0 : 1; }, 0,
       {{0x0D, all, 1, 0, 0, 0, 0, 0, 4096}}},
      {"NVMeVendorCommandC0(50)", [](QV5813RN& c) { return NVMeVendorCommandC0(&c, 50) ? 0 : 1; }, 0,
       {{0xC0, 0, 50, 0, 0, 0, 0, 0, 0}}},
      {"NVMeCreateNamespace(2)",
       [&](QV5813RN& c) { return NVMeCreateNamespace(&c, 2, &create, sizeof create) ? 0 : 1; },
       0,
       {{0x0D, 2, 0, 0, 0, 0, 0, 0, 4096}}},
  };
  QV5813RN& controller = Bound(device_test::kMiniportDisk);
  for (const Row& row : rows) {
    // Leaves only the commands of this row in the log; those of binding and of earlier rows would
    // spoil the count.
    Log().Clear();
    EXPECT_EQ(row.send(controller), row.result) << row.what;
    std::vector<sim::LogEntry> received = Log().Entries(Layer::Nvme);
    // Asserted, since the loop below indexes row.sent by the number of commands received.
    ASSERT_EQ(received.size(), row.sent.size()) << row.what;
    for (size_t i = 0; i < received.size(); ++i) {
      platform::NvmeCommand command = received[i].Nvme();
      const Sent& expected = row.sent[i];
      SCOPED_TRACE(testing::Message() << row.what << ", command " << i);
      // Compares the whole dword with an 8-bit opcode, so the upper 24 bits of CDW0 must be zero
      // too.
      EXPECT_EQ(command.cdw0, expected.opcode);
      EXPECT_EQ(command.nsid, expected.nsid);
      // Log pages carry the dword count minus one in the upper half: 512 bytes are 128 dwords, so
      // 7Fh, which with LSP 3 and page C6h makes 0x007F03C6. A firmware commit packs its first
      // argument above the low three bits: (3, 1) gives 3 x 8 + 1 = 0x19.
      EXPECT_EQ(command.cdw10, expected.cdw10);
      EXPECT_EQ(command.cdw11, expected.cdw11);
      EXPECT_EQ(command.cdw12, expected.cdw12);
      // For a flash page read, the page sits above the block, each cut to 16 bits: block 0x12345
      // and page 0x10003 give 0x00032345.
      EXPECT_EQ(command.cdw13, expected.cdw13);
      // The same read packs four bytes here, lowest first: 1, 0A, 0B and 0C become 0x0C0B0A01.
      EXPECT_EQ(command.cdw14, expected.cdw14);
      EXPECT_EQ(command.cdw15, expected.cdw15);
      EXPECT_EQ(received[i].dataLength, expected.dataLength);
      EXPECT_EQ(received[i].Detail("admin"), 1u);
    }
  }
}

// The start sector is added to each packet's position: 32,768 bytes from sector 100 go out at
// sectors 100 and 132, the second with bit 31 set as the last.
TEST(CodeDownloadPlanTest, PacketsCoverTheImageAndReachOnlyTheLastSectorPastIt) {
  struct Case {
    uint32_t length, packetSectors, startSector;
    // Parallel lists with one entry for each expected packet.
    std::vector<uint32_t> offsets, lengths, cdw13;
  } cases[] = {
      {1000, 32, 7, {0}, {1000}, {0}},  // one command; the start sector is not sent
      {40000, 32, 0, {0, 16384, 32768}, {16384, 16384, 7680}, {0, 32, 0x80000040}},
      {32768, 32, 100, {0, 16384}, {16384, 16384}, {100, 0x80000000 | 132}},  // a whole last packet
      {16384, 32, 0, {0}, {16384}, {0x80000000}},  // a packet as large as the image: packet form
      {4000, 0, 0, {0}, {0}, {0}},                 // no packet size: one empty packet
  };
  for (const Case& c : cases) {
    std::vector<CodeDownloadPacket> plan = PlanCodeDownload(0xC1, c.length, c.packetSectors, c.startSector, false);
    ASSERT_EQ(plan.size(), c.offsets.size()) << c.length;
    for (size_t i = 0; i < plan.size(); ++i) {
      EXPECT_EQ(plan[i].offset, c.offsets[i]) << c.length << " packet " << i;
      EXPECT_EQ(plan[i].length, c.lengths[i]) << c.length << " packet " << i;
      EXPECT_EQ(plan[i].command.cdw13, c.cdw13[i]) << c.length << " packet " << i;
      // The dword count follows the rounded length: 7,680 / 4 = 1,920 for the last packet of
      // 40,000 bytes, not 7,232 / 4 = 1,808.
      EXPECT_EQ(plan[i].command.cdw10, c.lengths[i] / 4) << c.length << " packet " << i;
      // Zero in the last packet as well; the final download in the drive test above carries 1
      // there.
      EXPECT_EQ(plan[i].command.cdw14, 0u);
    }
  }
  // An image of length zero gives no packet at all, whereas 4,000 bytes with a packet size of zero
  // still give one empty packet.
  EXPECT_TRUE(PlanCodeDownload(0xC1, 0, 0, 0, true).empty());
}

}  // namespace
