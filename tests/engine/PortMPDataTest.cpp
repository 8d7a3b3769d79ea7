/*
 * Fills a port's MP data with PreparePortMPData and checks the outcome byte by byte in the port's
 * context, its MPInfoBlock and the ISP image. A test sets options_, config_ and page_, calls
 * LoadRunFiles once and then Prepare for one or more ports. Contexts and barcode tables are
 * globals that outlive a test, so the fixture resets what it relies on. The ports of one test
 * share page_, whose start serial can move on with a Prepare, so the order of these calls matters.
 * In the block, light-switch data lies below 0x1000 and the MP info area from there up.
 */
#include "engine/PortMPData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "device/MessageFunctions.h"
#include "engine/BarcodeInput.h"
#include "engine/VendorLibraries.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "platform/Random.h"
#include "tests/engine/SampleRunFolder.h"

namespace {

using ::testing::ElementsAre;
namespace layout = sample_images;

class PortMPDataTest : public test_support::SampleRunFolderTest {
 protected:
  // Sets a configuration that prepares without a message, so a test changes only the values it is
  // about. The serial length of 6 matches the six characters of the start serial and its mask.
  PortMPDataTest() {
    config_.ProgramISP = 1;
    config_.SerialLength = 6;
    platform::CopyToField(config_.FlashPartNum, test_support::kSampleFlashPart);
    platform::CopyToField(config_.IEEE, "0A1B2C");
    platform::CopyToField(config_.EUI64, "0011223344556677");
    page_.SerialStart = "AB0009";
    page_.SerialMask = "AB####";
    page_.ModelName = "QV Model 512";
    // One ID has the 0x prefix and the other has none, and the four between them stay empty, so a
    // single check of the area covers all three forms.
    page_.PciIds[0] = "0x1A2B";
    page_.PciIds[5] = "5813";
    // The contexts keep their contents from test to test. Clearing the serial matters most,
    // because one serial rule leaves the text as it finds it.
    for (int port = 0; port < kUiPortCount; ++port) {
      PortMPContext& context = PortMPContexts[port];
      std::memset(context.SerialText, 0, sizeof context.SerialText);
      context.UiPortIndex = static_cast<uint32_t>(port);
      context.PortMapEntry = &PortMap[port];
      context.PortRunSettings = PortRunSettings{};
      context.PortRunSettings.FlashPartName = test_support::kSampleFlashPart;
    }
    ClearBarcodeInput();
  }
  ~PortMPDataTest() override { ClearBarcodeInput(); }

  // Must run before the first Prepare, which works on the files loaded here. The 0 is the number
  // of operator messages expected, so a load that complains fails the test.
  void LoadRunFiles() {
    Use(options_, config_);
    OkEachMessage(0, [&] { ASSERT_TRUE(LoadMPFiles(*store_, inputs_, ShowOperatorMessage)); });
  }
  // Passes the options and configuration on again at each call, so a test can change config_
  // between two ports without loading the files again.
  bool Prepare(int port) {
    Use(options_, config_);
    return PreparePortMPData(PortMPContexts[port], *store_, config_, options_, page_, ShowOperatorMessage);
  }
  // Takes exactly `length` characters, NULs included, so a comparison also sees what follows a
  // serial that is shorter than its field.
  static std::string Serial(int port, size_t length = 6) { return std::string(PortMPContexts[port].SerialText, length); }
  static Bytes BlockPart(int port, size_t from, size_t count) { return Part(PortMPContexts[port].MPInfoBlock, from, count); }

  __SYSTEM_INI options_{};
  _TestProcedureStruct config_;
  MPInfoPageSettings page_;
};

// Serial numbers of twelve ports prepared in port order, by each rule.
TEST_F(PortMPDataTest, SerialNumbersOfTwelvePortsByRule) {
  LoadRunFiles();
  // "20 Bytes" advances the start serial once per port while the ISP or RDT is programmed.
  config_.SNRULE = 0;
  for (int port = 0; port < kUiPortCount; ++port) ASSERT_TRUE(Prepare(port));
  // Checks in a second loop, after all twelve ports are prepared, so a later port that overwrote
  // an earlier one's data would show.
  for (int port = 0; port < kUiPortCount; ++port) {
    EXPECT_EQ(Serial(port), platform::Format("AB%04d", 9 + port));
    // The same six characters are padded to 20 bytes in two ways: with spaces in the light-switch
    // half, with NULs in the MP info area.
    EXPECT_EQ(BlockPart(port, 0x10C, 20), Text(platform::Format("AB%04d", 9 + port) + std::string(14, ' ')));
    EXPECT_EQ(BlockPart(port, 0x1200, 20), Text(platform::Format("AB%04d", 9 + port) + std::string(14, '\0')));
  }
  // Twelve ports from AB0009 use AB0009 to AB0020, which leaves AB0021 for the next one.
  EXPECT_EQ(page_.SerialStart, "AB0021");

  config_.ProgramISP = 0;
  ASSERT_TRUE(Prepare(0));
  ASSERT_TRUE(Prepare(1));
  EXPECT_EQ(Serial(1), "AB0021") << "nothing programmed: not advanced";
  // Programming the RDT alone is enough to advance: this port moves the start from AB0021 to
  // AB0022.
  config_.ProgramRDT = 1;
  ASSERT_TRUE(Prepare(2));
  EXPECT_EQ(page_.SerialStart, "AB0022");
  config_.ProgramRDT = 0;

  // "No Increase" gives every port the same serial, whatever is programmed.
  config_.SNRULE = 1;
  config_.ProgramISP = 1;
  for (int port = 0; port < kUiPortCount; ++port) ASSERT_TRUE(Prepare(port));
  for (int port = 0; port < kUiPortCount; ++port) EXPECT_EQ(Serial(port), "AB0022");
  EXPECT_EQ(page_.SerialStart, "AB0022");

  // "Keep SN" takes the serial the port's label showed, NULs after a shorter one.
  config_.SNRULE = 2;
  // The label serials, such as XYZ100, have six characters. A length of 8 therefore leaves two
  // bytes that must be NUL.
  config_.SerialLength = 8;
  for (int port = 0; port < kUiPortCount; ++port) {
    platform::CopyToField(PortMPContexts[port].PortRunSettings.LabelSerialText, platform::Format("XYZ%d", 100 + port));
    ASSERT_TRUE(Prepare(port));
    EXPECT_EQ(Serial(port, 8), platform::Format("XYZ%d", 100 + port) + std::string(2, '\0'));
  }

  // "Random SN": capital letters and digits, different on every port.
  config_.SNRULE = 3;
  config_.SerialLength = 10;
  // A fixed seed, so that the check for twelve different serials does not depend on the moment of
  // the run.
  platform::SeedRandom(24);
  std::set<std::string> serials;
  for (int port = 0; port < kUiPortCount; ++port) {
    ASSERT_TRUE(Prepare(port));
    const std::string serial = Serial(port, 10);
    EXPECT_TRUE(std::all_of(serial.begin(), serial.end(), [](char c) { return std::isupper(c) || std::isdigit(c); }))
        << serial;
    serials.insert(serial);
  }
  // A set drops duplicates, so a size of 12 means that no two ports share a serial.
  EXPECT_EQ(serials.size(), 12u);

  // Any other rule keeps what the port had.
  config_.SNRULE = 9;
  const std::string kept = Serial(5, 10);
  ASSERT_TRUE(Prepare(5));
  EXPECT_EQ(Serial(5, 10), kept);
}

// One port's light-switch identity and MP info area, field by field, with barcode entry done.
TEST_F(PortMPDataTest, IdentityAndMPInfoAreaOfABarcodedPort) {
  options_.EnablePPID = options_.ShowSupportPSID = options_.ShowGUID = options_.CheckB1xMix = 1;
  config_.KeepRDTResult = 1;
  config_.MSIDInfo = "MSID-TEXT";
  // Copies four bytes so that the terminating NUL comes along with the three digits.
  std::memcpy(config_.MinProgSpeed, "120", 4);
  LoadRunFiles();
  platform::CopyToField(PretestDllVersionText, "PTEST-1.2");
  platform::CopyToField(ToolVersionText, "V1.23.45-TOOL");
  page_.GuidText = "00112233445566778899AABBCCDDEEFF";
  page_.FwRevision = "REV9";
  page_.PsidText = "not read with barcodes";
  const int port = 3;
  // The serial barcode has 19 characters, so the 20-byte comparison below ends on its NUL. The
  // PSID has 32 and fills its field to the last byte.
  platform::CopyToField(BarcodeSN[port], "BARCODE-SERIAL-0003");
  platform::CopyToField(BarcodePPID[port], "PPID-0003");
  platform::CopyToField(BarcodePSID[port], "PSID0123456789ABCDEFGHIJKLMNOPQR");
  // This flag makes Prepare take the barcode texts. With it set, the page's PSID text above must
  // not turn up anywhere.
  BarcodeInputDone = true;
  ASSERT_TRUE(Prepare(port));
  const PortMPContext& c = PortMPContexts[port];

  // The context keeps the whole barcode although SerialLength is 6. Only the light-switch field is
  // cut to that length, which gives BARCOD.
  EXPECT_EQ(std::string(c.SerialText, 20), std::string("BARCODE-SERIAL-0003") + '\0');
  EXPECT_EQ(std::string(c.PpidText, 10), std::string("PPID-0003") + '\0');
  EXPECT_EQ(std::string(c.PsidText, 32), "PSID0123456789ABCDEFGHIJKLMNOPQR");
  EXPECT_EQ(std::string(c.ModelText, 40), "QV Model 512" + std::string(28, ' '));
  EXPECT_EQ(std::string(c.FwRevisionText), "REV9    ");
  EXPECT_EQ(std::string(c.FirmwareNameText, 8), "Q0100B16");
  EXPECT_EQ(std::string(c.SpeedRequirementText), "120");
  EXPECT_EQ(page_.SerialStart, "AB0009") << "barcodes do not advance the page's serial";

  // Light-switch half.
  EXPECT_EQ(BlockPart(port, 0x008, 8), Text("REV9    "));
  EXPECT_EQ(BlockPart(port, 0x10C, 20), Text("BARCOD" + std::string(14, ' '))) << "SerialLength bytes over the spaces";
  EXPECT_EQ(BlockPart(port, 0x128, 40), Text("QV Model 512" + std::string(28, ' ')));
  EXPECT_EQ(BlockPart(port, 0x290, 16), Part(c.GuidBytes, 0, 16));
  EXPECT_THAT(Part(c.GuidBytes, 0, 3), ElementsAre(0x00, 0x11, 0x22));
  EXPECT_EQ(BlockPart(port, 0x4C0, 32), Part(reinterpret_cast<const uint8_t*>(c.PpidText), 0, 32));

  // MP info area.
  const uint8_t* b = c.MPInfoBlock;
  EXPECT_EQ(b[0x1010], 1);
  EXPECT_EQ(b[0x1012], 1);
  EXPECT_EQ(BlockPart(port, 0x10C0, 72), Part(reinterpret_cast<const uint8_t*>(config_.FlashPartNum), 0, 72));
  EXPECT_EQ(BlockPart(port, 0x1200, 20), Part(reinterpret_cast<const uint8_t*>(c.SerialText), 0, 20));
  EXPECT_EQ(BlockPart(port, 0x1220, 40), Text("QV Model 512" + std::string(28, ' ')));
  // IEEE and EUI64 are stored with their last byte first: 0A1B2C becomes 2C 1B 0A. The GUID, in
  // contrast, keeps the order of its text.
  EXPECT_THAT(BlockPart(port, 0x1250, 3), ElementsAre(0x2C, 0x1B, 0x0A));
  EXPECT_THAT(BlockPart(port, 0x1260, 8), ElementsAre(0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00));
  EXPECT_EQ(BlockPart(port, 0x1270, 8), Text("REV9    "));
  // Each ID is a 16-bit hexadecimal number stored low byte first, so ID 0 gives 2B 1A. ID 5 lands
  // at byte 10 as 13 58, and the empty IDs between them give zeros.
  EXPECT_THAT(BlockPart(port, 0x1280, 12), ElementsAre(0x2B, 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0x13, 0x58));
  EXPECT_EQ(BlockPart(port, 0x1290, 9), Text("PPID-0003"));
  EXPECT_EQ(BlockPart(port, 0x12B0, 64), Part(c.GuidBytes, 0, 64));
  EXPECT_EQ(BlockPart(port, 0x1300, 16), Part(reinterpret_cast<const uint8_t*>(MpIspVersionText), 0, 16));
  EXPECT_EQ(BlockPart(port, 0x1310, 16), Part(reinterpret_cast<const uint8_t*>(BootIspA1VersionText), 0, 16));
  EXPECT_EQ(BlockPart(port, 0x1320, 16), Part(reinterpret_cast<const uint8_t*>(BootIspA2VersionText), 0, 16));
  EXPECT_EQ(BlockPart(port, 0x1330, 16), Part(reinterpret_cast<const uint8_t*>(PretestDllVersionText), 0, 16));
  // The field holds 8 bytes, so the version text is cut before "-TOOL".
  EXPECT_EQ(BlockPart(port, 0x1340, 8), Text("V1.23.45"));
  // The size is written as decimal text in KB: 655,360 / 1024 = 640.
  EXPECT_EQ(BlockPart(port, 0x1348, 3), Text("640")) << "A0000h bytes";
  EXPECT_EQ(BlockPart(port, 0x134C, 3), Text("128"));
  EXPECT_EQ(BlockPart(port, 0x13D0, 16), Text("MSID-TEXT       "));
  // The area holds the PSID XORed with a fixed mask, so applying the same mask again gives the
  // plain text back.
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(b[0x13E0 + i], BarcodePSID[port][i] ^ mpinfo::kPsidScrambleMask) << i;
  EXPECT_EQ(BlockPart(port, 0x1400, 0x400), Part(c.DriveSettingTable, 0, 0x400));
  // The light-switch half went back into the ISP image, 64 KB before the end of core 0.
  EXPECT_EQ(Part(c.IspImage, layout::kCore1Size + layout::kCore0Size - 0x10000, 4096), BlockPart(port, 0, 4096));
}

TEST_F(PortMPDataTest, RevisionFromTheImageAndPsidFromThePageWithoutBarcodes) {
  options_.ShowSupportPSID = 1;
  LoadRunFiles();
  // A revision of nothing but blanks counts as none, and the name found in the firmware image
  // takes its place.
  page_.FwRevision = "  ";
  page_.PsidText = "PAGE-PSID";
  // The barcode flag is still clear, so the context takes the page's PSID while the area takes
  // this table entry. The two are meant to differ here.
  platform::CopyToField(BarcodePSID[0], "STALE");  // not cleared after an earlier entry
  ASSERT_TRUE(Prepare(0));
  const PortMPContext& c = PortMPContexts[0];
  EXPECT_EQ(std::string(c.FwRevisionText), "Q0100B16");
  EXPECT_EQ(BlockPart(0, 0x1270, 8), Text("Q0100B16"));
  EXPECT_EQ(std::string(c.PsidText, 32), "PAGE-PSID" + std::string(23, ' '));
  EXPECT_EQ(c.MPInfoBlock[0x13E0], 'S' ^ mpinfo::kPsidScrambleMask) << "the area takes the barcode table";

  ClearBarcodeInput();
  ASSERT_TRUE(Prepare(0));
  EXPECT_EQ(c.MPInfoBlock[0x13E0], ' ' ^ mpinfo::kPsidScrambleMask) << "blanked at the end of the run that used it";
}

// A PSID and PPID station without a batch writes the blanks the tables hold from start-up on:
// 32 scrambled blanks as the PSID, 32 blanks as the PPID text.
TEST_F(PortMPDataTest, WithoutABatchThePsidAndPpidFieldsHoldBlanks) {
  options_.ShowSupportPSID = 1;
  options_.EnablePPID = 1;
  LoadRunFiles();
  ClearBarcodeInput();
  ASSERT_TRUE(Prepare(0));
  // The blanks are scrambled like any other PSID, so the field holds 32 equal bytes that are not
  // spaces. The PPID below is stored unscrambled.
  EXPECT_EQ(BlockPart(0, 0x13E0, 32), std::vector<uint8_t>(32, ' ' ^ mpinfo::kPsidScrambleMask));
  EXPECT_EQ(BlockPart(0, 0x1290, 32), Text(std::string(32, ' ')));
}

TEST_F(PortMPDataTest, RdtLoopAboveLimitSkipsOnlyThatPort) {
  config_.ProgramRDT = 1;
  // 200 is refused and 127 further down is accepted, while the TLC loop stays at 5, so the SLC
  // count alone decides.
  config_.SLCLoop = 200;
  config_.TLCLoop = 5;
  LoadRunFiles();
  std::vector<std::string> shown = OkEachMessage(1, [&] { EXPECT_FALSE(Prepare(0)); });
  EXPECT_THAT(shown, ElementsAre("SLC/TLC RDT Loop was wrong, Please check the RDT setting"));
  config_.SLCLoop = 127;
  // Another port is prepared after the refusal, which shows that one port's refusal leaves the
  // others usable.
  EXPECT_TRUE(Prepare(1));
  // With the RDT programmed, the block stays out of the ISP image.
  EXPECT_NE(Part(PortMPContexts[1].IspImage, layout::kCore1Size + layout::kCore0Size - 0x10000, 4096),
            BlockPart(1, 0, 4096));
}

TEST_F(PortMPDataTest, ConfigurationRefusalsSkipThePortWithTheirMessage) {
  options_.FWAuthentication = 1;
  config_.EnableFWAuth = 1;
  LoadRunFiles();
  // The authentication offsets have not been set yet, and that is what the port is refused for.
  const std::vector<std::string> shown = OkEachMessage(1, [&] { EXPECT_FALSE(Prepare(0)); });
  EXPECT_THAT(shown[0], ::testing::HasSubstr("[FWAuth]"));

  // Offsets 0 to 31 put the 32 digest bytes side by side at the start of the block, which leaves
  // bytes 32 to 255 untouched for the check below.
  for (uint8_t i = 0; i < 32; ++i) config_.FWAuthenticationOffset[i] = i;
  ASSERT_TRUE(Prepare(0));
  const PortMPContext& c = PortMPContexts[0];
  EXPECT_EQ(BlockPart(0, 0x11E0, 32), Part(config_.FWAuthenticationOffset, 0, 32));
  // The authentication block after the image holds the 256 values with the digest at 0-31.
  const size_t total = static_cast<size_t>(c.IspTotalLength);
  // 256 - 32 = 224 bytes remain, and a repeated value among them would make the set smaller.
  std::set<uint8_t> values(c.IspImage + total + 32, c.IspImage + total + 256);
  EXPECT_EQ(values.size(), 224u);
}

}  // namespace
