// The command core of the controller classes: the status rule and result codes, what reaches
// the drive of a vendor command, the maker's control codes on each transport, Identify, the
// identity texts, the controller id, the bridge information word and the bridge power.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/QV5813RN.h"
#include "device/VendorCommandBuilders.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "tests/device/ControllerTestBench.h"

namespace {

using sim::FaultKind;
using sim::Layer;

class ControllerCoreTest : public device_test::ControllerBenchTest {
 protected:
  // Returns the fixture's one controller, bound anew. Every reference from an earlier call is the
  // same object and now talks to the newest disk, so a test must finish with one disk before it
  // binds the next. The log is cleared after Detect, so that entries found later come from the
  // test itself.
  QV5813RN& Bound(uint32_t disk) {
    EXPECT_TRUE(controller_.Detect(&Classified(disk))) << disk;
    Log().Clear();
    return controller_;
  }
  void FailNvme(uint8_t opcode, FaultKind kind, uint8_t sct = 0, uint8_t sc = 0) {
    sim::FaultRule rule;
    rule.layer = Layer::Nvme;
    rule.code = opcode;
    rule.kind = kind;
    rule.sct = sct;
    rule.sc = sc;
    Bench().Faults().Add(rule);
  }

  // Destroyed before the base fixture, whose devices it is bound to.
  QV5813RN controller_;
};

TEST_F(ControllerCoreTest, StatusOfAVendorReadGivesItsResultAndCopiesTheDataOnlyOnSuccess) {
  // What the drive answers and what the caller must see: the result code, and whether the reply
  // reached the buffer.
  struct Case {
    const char* what;
    FaultKind kind;
    uint8_t sct, sc;
    int result;
    bool copied;
  } cases[] = {
      {"success", FaultKind::BadData, 0, 0, kCommandSuccess, true},
      {"SCT 7 with SC C0h counts as success", FaultKind::NvmeStatus, 7, 0xC0, kCommandSuccess, true},
      {"SCT 7 with another SC", FaultKind::NvmeStatus, 7, 0x01, kCommandStatusError, false},
      {"SC C0h with SCT 0", FaultKind::NvmeStatus, 0, 0xC0, kCommandStatusError, false},
      {"invalid field", FaultKind::NvmeStatus, 0, 0x02, kCommandStatusError, false},
      {"the transport fails", FaultKind::Transport, 0, 0, kCommandTransportFailed, false},
  };
  for (uint32_t disk : {0u, 1u, 2u}) {
    for (const Case& c : cases) {
      // Binding comes before the fault is added, so that the commands of the detection do not use
      // it up.
      QV5813RN& controller = Bound(disk);
      Bench().Faults().Clear();
      FailNvme(0xC2, c.kind, c.sct, c.sc);
      // The fill value makes both outcomes visible: 00h means the reply was copied, 55h that the
      // caller's buffer was left alone.
      std::vector<uint8_t> block(2048, 0x55);
      EXPECT_EQ(controller.ReadFlashId(block.data(), 2048, 0), c.result) << disk << " " << c.what;
      // The success case reads all-zero data ("baddata"), the others leave the buffer.
      EXPECT_EQ(block[0], c.copied ? 0x00 : 0x55) << disk << " " << c.what;
      if (c.kind == FaultKind::NvmeStatus) {
        // The raw status is kept in every status case, also for SCT 7 with SC C0h, where the
        // result alone would hide that the drive sent anything but success.
        EXPECT_EQ(controller.LastStatusCodeType(), c.sct) << c.what;
        EXPECT_EQ(controller.LastStatusCode(), c.sc) << c.what;
      }
      // On the two disks that are not behind the bridge, a transport failure also leaves 7 as the
      // status code type. Only the result code tells it from a real SCT 7 status.
      if (c.kind == FaultKind::Transport && disk != 2) {
        EXPECT_EQ(controller.LastStatusCodeType(), 7) << c.what;
      }
      Bench().Faults().Clear();
    }
  }
}

TEST_F(ControllerCoreTest, BuffersAndLengthsThatDisagreeAreRefusedWithoutACommand) {
  QV5813RN& controller = Bound(0);
  uint8_t buffer[16];
  platform::NvmeCommand read = BuildVendorCommand(0xC2, 16, 0x87);
  // A buffer and its length must both be there or both be absent. The read without data and length
  // in the next test shows that the second form is allowed. The refusal comes before anything is
  // sent, which the empty log confirms.
  EXPECT_EQ(controller.SendVendorCommand(buffer, 0, read), kCommandBadArguments);
  EXPECT_EQ(controller.SendVendorCommand(nullptr, 16, read), kCommandBadArguments);
  EXPECT_EQ(controller.SendAdminCommand(nullptr, 16, read, true), kCommandBadArguments);
  EXPECT_EQ(controller.SendQvxCtrl(nullptr, 4, platform::QVX_CTRL_CONTROLLER_ID), kCommandBadArguments);
  EXPECT_EQ(Log().Size(), 0u);
}

TEST_F(ControllerCoreTest, AVendorCommandCarriesOnlyItsOpcodeNsidAndCdw10To15) {
  QV5813RN& controller = Bound(0);
  // The arguments after the length of 0 go to CDW12, CDW13 and CDW14, as the checks below show:
  // 7Fh, 11h and 22h.
  platform::NvmeCommand command = BuildVendorCommand(0xC0, 0, 0x7F, 0x11, 0x22);
  // The upper 16 bits of DW0 are the command id, so 1234h and opcode C0h arrive together as
  // 123400C0h.
  command.cdw0 |= 0x1234 << 16;  // a command id: DW0 goes as it is
  command.nsid = 0xFFFFFFFF;
  // These fields are filled so that their loss can be seen: they must arrive at the drive as 0.
  command.cdw2 = command.cdw3 = 0xDEAD;
  command.metadataPointer = 0xBEEF;
  command.cdw11 = 0x33;
  command.cdw15 = 0x44;
  // The drive rejects the command, which does not matter here, since the log keeps what arrived.
  EXPECT_EQ(controller.SendVendorCommand(nullptr, 0, command), kCommandStatusError);  // unknown to the drive
  auto sent = Log().Entries(Layer::Nvme);
  ASSERT_EQ(sent.size(), 1u);
  platform::NvmeCommand received = sent[0].Nvme();
  EXPECT_EQ(received.cdw0, 0x123400C0u);
  EXPECT_EQ(received.nsid, 0xFFFFFFFFu);
  EXPECT_EQ(received.cdw2 | received.cdw3, 0u);
  EXPECT_EQ(received.metadataPointer, 0u);
  EXPECT_EQ(received.cdw10, 0u);
  EXPECT_EQ(received.cdw11, 0x33u);
  EXPECT_EQ(received.cdw12, 0x7Fu);
  EXPECT_EQ(received.cdw13, 0x11u);
  EXPECT_EQ(received.cdw14, 0x22u);
  EXPECT_EQ(received.cdw15, 0x44u);
  EXPECT_EQ(sent[0].Detail("admin"), 1u);

  // The flash-ID read as built: C2h with the length in dwords and the argument in CDW13.
  std::vector<uint8_t> block(2048);
  Log().Clear();
  ASSERT_EQ(controller.ReadFlashId(block.data(), 2048, 1), kCommandSuccess);
  received = Log().Entries(Layer::Nvme)[0].Nvme();
  EXPECT_EQ(received.Opcode(), 0xC2);
  // The length travels in dwords: 2,048 / 4 = 512.
  EXPECT_EQ(received.cdw10, 512u);
  EXPECT_EQ(received.cdw12, 0x40u);
  EXPECT_EQ(received.cdw13, 1u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&block[496]), 6), "QV5813");
}

TEST_F(ControllerCoreTest, ControlCodesOnEachTransport) {
  // The maker's miniport carries the code and its answer.
  QV5813RN& miniport = Bound(0);
  uint8_t answer[4] = {};
  EXPECT_EQ(miniport.SendQvxCtrl(answer, 4, platform::QVX_CTRL_CONTROLLER_ID), kCommandSuccess);
  EXPECT_EQ(platform::LoadLe32(answer), 0x00A51234u);
  // The answer is stored low byte first as 34h, 12h, A5h, 00h. Byte 2 becomes the high part and
  // byte 0 the low part of the id, so A5h and 34h give A534h and 12h is dropped.
  EXPECT_EQ(miniport.GetControllerId(), 0xA534u);  // bytes 0 and 2
  auto controls = Log().Entries(Layer::MiniportControl);
  // One request from SendQvxCtrl and one from GetControllerId, which asks the miniport again and
  // does not reuse the answer above.
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].text, "QvxCtrl ");
  // With 0 as its count the rule hits both calls below, and it stays until the faults are cleared.
  Bench().Faults().Add(
      sim::FaultRule{.device = "", .layer = Layer::MiniportControl, .code = std::nullopt, .after = 0, .times = 0});
  EXPECT_EQ(miniport.SendQvxCtrl(answer, 4, platform::QVX_CTRL_STOP_DRIVER), kCommandTransportFailed);
  EXPECT_EQ(miniport.GetControllerId(), 0u);  // a failed code leaves the id 0
  Bench().Faults().Clear();

  // The system NVMe driver answers the controller id with the location code (as the scan
  // records it), and nothing else.
  QV5813RN& inbox = Bound(1);
  // The code is stored low byte first as E2h, 00h, 05h. The two-byte request gets E2h and 00h, and
  // the id is again made of bytes 2 and 0, which gives 05E2h.
  inbox.BoundDevice()->SetLocationCode(0x0500E2);
  uint8_t two[2] = {};
  EXPECT_EQ(inbox.SendQvxCtrl(two, 2, platform::QVX_CTRL_CONTROLLER_ID), kCommandSuccess);
  EXPECT_EQ(two[0], 0xE2);
  EXPECT_EQ(two[1], 0x00);
  EXPECT_EQ(inbox.GetControllerId(), 0x05E2u);
  uint8_t untouched[4] = {9, 9, 9, 9};
  // A code this driver does not answer still returns success but leaves the buffer as it was.
  // Success alone therefore does not mean there is an answer, and a caller should fill its buffer
  // beforehand.
  EXPECT_EQ(inbox.SendQvxCtrl(untouched, 4, platform::QVX_CTRL_MAX_PAYLOAD_SIZE), kCommandSuccess);
  EXPECT_EQ(untouched[0], 9);
  // The id was taken from the location code kept in the device, so nothing was sent on any layer.
  EXPECT_EQ(Log().Size(), 0u);

  // Behind the bridge the controller id is the bridge information word.
  QV5813RN& bridge = Bound(2);
  EXPECT_EQ(bridge.GetControllerId(), 0xC7020403u);
  EXPECT_EQ(bridge.SendQvxCtrl(nullptr, 0, platform::QVX_CTRL_RESUME_DRIVER), kCommandSuccess);
}

TEST_F(ControllerCoreTest, BridgeInformationWordOnAndOffATesterHub) {
  QV5813RN& onTester = Bound(2);
  uint32_t word = 0;
  ASSERT_TRUE(onTester.GetBridgeInfo(&word));
  EXPECT_EQ(word, 0xC7020403u);  // bit 31, GPIO bits 0-6 of C7h, hub 2, 4 ports, port 3
  EXPECT_EQ(onTester.BoundDevice()->GetLocationCode(), 0xC7u);  // the bridge's dword
  // A GPIO reply without "GPIO" leaves bits 24-30 clear.
  Bench().Faults().Add(sim::FaultRule{.device = "", .layer = Layer::Gpio, .code = 6, .kind = FaultKind::BadData});
  ASSERT_TRUE(onTester.GetBridgeInfo(&word));
  EXPECT_EQ(word, 0x80020403u);

  QV5813RN off;
  StorageDevice& plain = Classified(9);
  UsbDiskInfo info{};
  // These three values make up the lower bytes: port 2 in the lowest, 16 ports as 10h above it,
  // hub 1 above that. Off a tester hub the top byte is FFh, which gives FF011002h.
  info.port = 2;
  info.portCount = 16;
  info.hub = 1;
  plain.SetUsbInfo(info);
  ASSERT_TRUE(off.Detect(&plain));
  ASSERT_TRUE(off.GetBridgeInfo(&word));
  EXPECT_EQ(word, 0xFF011002u);

  QV5813RN unbound;
  EXPECT_FALSE(unbound.GetBridgeInfo(&word));
}

TEST_F(ControllerCoreTest, BridgePowerSwitchesTheDriveAndWaits) {
  QV5813RN& bridge = Bound(2);
  sim::NvmeDrive* drive = Bench().NvmeDriveOfDisk(2);
  uint32_t start = platform::GetTickCount();
  ASSERT_TRUE(bridge.BridgePowerOff(true, 500));
  EXPECT_GE(platform::GetTickCount() - start, 500u);
  EXPECT_FALSE(drive->Powered());
  auto gpio = Log().Entries(Layer::Gpio);
  // Switching the power takes two GPIO requests in this order: code 5, then code 2, whose value 0
  // means off.
  ASSERT_EQ(gpio.size(), 2u);
  EXPECT_EQ(gpio[0].code, 5u);
  EXPECT_EQ(gpio[1].code, 2u);
  EXPECT_EQ(gpio[1].Detail("value"), 0u);

  start = platform::GetTickCount();
  ASSERT_TRUE(bridge.BridgePowerOn(0));
  // The wait is part of the call, so the drive has had its time to start when BridgePowerOn
  // returns. The time is measured on the platform clock.
  EXPECT_GE(platform::GetTickCount() - start, 5000u);  // 0 waits 5 seconds
  EXPECT_TRUE(drive->Powered());

  // The fault hits code 2, the request that does the switching.
  Bench().Faults().Add(sim::FaultRule{.device = "", .layer = Layer::Gpio, .code = 2});
  start = platform::GetTickCount();
  EXPECT_FALSE(bridge.BridgePowerOn(0));
  EXPECT_LT(platform::GetTickCount() - start, 1000u);  // no wait after a failed switch
}

TEST_F(ControllerCoreTest, IdentifyFillsTheIdentityTextsAndHasNoC0hException) {
  QV5813RN& controller = Bound(0);
  // The buffers are filled with x, so that each check also shows where writing stopped. The three
  // calls differ in this: the model text ends with a zero, while serial and firmware revision fill
  // exactly the length asked for.
  char model[64];
  std::memset(model, 'x', sizeof model);
  controller.GetModelNumber(model, 40);
  EXPECT_EQ(std::string(model), "QV5813 Miniport Drive With A Model Text");  // 39 characters
  char serial[24];
  std::memset(serial, 'x', sizeof serial);
  controller.GetSerialNumber(serial, 20);
  // Read with a fixed length, as there is no terminator to stop at.
  EXPECT_EQ(std::string(serial, 20), "MINI000000000000000A");
  EXPECT_EQ(serial[20], 'x');  // no terminator
  char firmware[16];
  std::memset(firmware, 'x', sizeof firmware);
  controller.GetFirmwareRevision(firmware, 8);
  // The ninth character is the fill, so exactly 8 bytes were written.
  EXPECT_EQ(std::string(firmware, 9), "FW5813MNx");

  std::vector<uint8_t> identify(4096);
  // For a vendor command this status would count as success. Identify is a standard admin command
  // and has to fail on it.
  FailNvme(0x06, FaultKind::NvmeStatus, 7, 0xC0);
  EXPECT_FALSE(controller.ReadIdentify(identify.data(), 0, true));
  EXPECT_FALSE(controller.ReadIdentify(nullptr, 0, true));
  Bench().Faults().Clear();
  // With namespace 1 and false, CDW10 is 0, which asks for the namespace data. The last log entry
  // is checked because the failed attempt above was logged too.
  ASSERT_TRUE(controller.ReadIdentify(identify.data(), 1, false));
  auto identifies = Log().Entries(Layer::Nvme, 0x06);
  EXPECT_EQ(identifies.back().Nvme().nsid, 1u);
  EXPECT_EQ(identifies.back().Nvme().cdw10, 0u);
}

}  // namespace
