/*
 * Exercises the flash selection: choosing a part loads its database line into
 * MPFileStore.FlashRecord, and "Auto" reads a drive's flash id and lists the parts that carry it.
 * The fixture gives each test its own copy of the sample database; the tests of "Auto" also put
 * simulated drives behind the device layer. Their order is fixed: ScanBench binds the drives to
 * ControllerObjects, MapPorts links those objects to UI ports, and PressAuto then works on the
 * ports. These tables and the installed backend are globals, so the destructor clears them for the
 * next test.
 */
#include "config/FlashSelection.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "device/DriveScan.h"
#include "device/PortMap.h"
#include "engine/MPFileStore.h"
#include "platform/DeviceIo.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "sim/Bench.h"
#include "tests/config/MainWindowPagesTest.h"
#include "toolkit/ModalAnswers.h"
#include "toolkit/Operator.h"

namespace {

using platform::FieldText;
using toolkit::Operator;

// Drives of the served controller with the flash parts of the sample database, one that names
// its flash id in its drive information, one with a part the database lacks, and one whose
// medium reports no capacity.
const char* const kFlashBench = R"([Disk1]
Kind=NvmeMiniport
Serial=B16A
FlashId=2C,C4,08,32,A6,00
[Disk2]
Kind=NvmeMiniport
Serial=HYNIX
FlashId=AD,5A,18,03,20,00
[Disk3]
Kind=NvmeMiniport
Serial=BICS4
FlashId=98,3E,99,B3,7A,F2
FlashIdInDriveInfo=1
[Disk4]
Kind=UsbNvmeBridge
Serial=B27A
FlashId=2C,C3,08,32,E6,00
FlashIdInDriveInfo=1
[Disk5]
Kind=NvmeMiniport
Serial=UNKNOWN
FlashId=11,22,33,44,55,66
[Disk6]
Kind=NvmeMiniport
Serial=NOCAPACITY
FlashId=AD,5A,18,03,20,00
Capacity=0
)";

// Read in binary mode, so line ends reach the copy unchanged. A file that cannot be opened gives
// an empty string here, not an error.
std::string SampleDatabase() {
  std::ifstream file(std::string(STATION_BUILT_PROGRAM_FOLDER) + "FlashDB/Flash.SET", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class FlashSelectionTest : public test_support::MainWindowPagesTest {
 protected:
  // The database is written anew for every test, so a test may replace or delete it without
  // affecting the others.
  FlashSelectionTest() {
    WriteFile("FlashDB/Flash.SET", SampleDatabase());
    InitParameterPage();
    ShowPage(Pages().parameterPage.TS_Parameter);
  }
  // Port entries point at controller objects, so they are cleared before the objects are detached.
  // The backend is removed last; machine_ is still alive while this body runs.
  ~FlashSelectionTest() override {
    for (PortMapEntry& entry : PortMap) entry = {};
    for (QV5813RN& controller : ControllerObjects) controller.Detach();
    AspiDeviceList.ResetAll();
    platform::InstallDeviceBackend(nullptr);
  }

  // Scans the bench; its drives take the controller objects in disk order.
  void ScanBench(const std::string& description) {
    WriteFile("Bench.ini", description);
    machine_ = sim::LoadBench(InFolder("Bench.ini"));
    // The backend has to be installed before the scan, or the scan would not see the simulated
    // drives.
    platform::InstallDeviceBackend(machine_);
    UsbBridgeMode = 0;
    bound_ = ScanNvmeDevices(false);
  }
  sim::Machine& Bench() { return *machine_; }
  // The sub-commands of the vendor reads (C2h) the drives received.
  std::vector<uint32_t> VendorReads() {
    // Gives the sub-commands in log order, which lets a test check the sequence of reads. The log
    // also covers earlier activity, so a test clears it before the action it wants to observe.
    std::vector<uint32_t> subCommands;
    for (const sim::LogEntry& entry : machine_->Log().Entries(sim::Layer::Nvme, 0xC2)) {
      subCommands.push_back(entry.Nvme().cdw12);
    }
    return subCommands;
  }
  // UI port p gets the drive of controller object `object`, or none for -1.
  void MapPorts(std::initializer_list<int> objects) {
    // Clearing the whole map first leaves every port beyond the list without a drive; an empty
    // list therefore unmaps all ports. Object numbers start at 0 and the bench's disks at 1, so
    // object 5 is Disk6. The list must not be longer than PortMap.
    for (PortMapEntry& entry : PortMap) entry = {};
    int port = 0;
    for (int object : objects) PortMap[port++].Controller = object < 0 ? nullptr : &ControllerObjects[object];
  }
  // The flash list's entries.
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    for (int i = 0; i < Pages().flashSelection.CMB_FlashList.ItemCount(); ++i)
      entries.push_back(Pages().flashSelection.CMB_FlashList.Item(i));
    return entries;
  }
  // Presses "Auto" and answers its one message with OK; gives the message.
  std::string PressAuto() {
    // The assertion sits in a lambda because a failing ASSERT returns without a value, which this
    // string function could not do. Without a message the result is an empty string, so the
    // caller's comparison fails instead of front() being called on an empty list.
    const auto told =
        OkEachMessage(1, [&] { ASSERT_TRUE(Operator::Click(Pages().flashSelection.BTN_AutoSelectFlash)); });
    return told.empty() ? std::string() : told.front();
  }

  // Kept so that tests can reach the bench's log and fault rules after the scan.
  std::shared_ptr<sim::Machine> machine_;
  int bound_ = 0;
};

TEST_F(FlashSelectionTest, ChosenPartIsLoadedFromTheDatabaseIntoTheRunFlashRecord) {
  // A reference, so the checks after the second choice see the newly loaded record and not a copy
  // of the first.
  const FlashRecord& record = MPFileStore.FlashRecord;
  for (uint8_t byte : std::span(reinterpret_cast<const uint8_t*>(&MPFileStore), sizeof MPFileStore)) {
    ASSERT_EQ(byte, 0) << "the store is zeroed when the main window is created";
  }
  Pages().flashSelection.CMB_FlashList.SetItems({"B16A_TLC_512Gb", "Hynix_V4_512Gb"});
  ASSERT_TRUE(Operator::Choose(Pages().flashSelection.CMB_FlashList, 0));
  EXPECT_EQ(FieldText(record.PartName), "B16A_TLC_512Gb");
  EXPECT_EQ(FieldText(record.SectionName), "QV5813RN-DataBase-V1.00");
  // The database line: 2C,C4,08,32,A6,00,2,2,16,4,1,1207296,2304,30,... with hexadecimal
  // fields 13 (30h), 18 (80h) and 49 to 68, decimal ones such as 11, 12 and 29.
  const std::array<int32_t, 6> id = {0x2C, 0xC4, 0x08, 0x32, 0xA6, 0x00};
  for (size_t k = 0; k < id.size(); ++k) EXPECT_EQ(record.Fields[k], id[k]) << k;
  EXPECT_EQ(record.Fields[6], 2);
  EXPECT_EQ(record.Fields[11], 1207296);
  EXPECT_EQ(record.Fields[12], 2304);
  EXPECT_EQ(record.Fields[13], 0x30);
  EXPECT_EQ(record.Fields[18], 0x80);
  EXPECT_EQ(record.Fields[29], 1200);
  EXPECT_EQ(record.Fields[49], 0x40);
  EXPECT_EQ(record.Fields[68], 0x21);

  ASSERT_TRUE(Operator::Choose(Pages().flashSelection.CMB_FlashList, 1));
  EXPECT_EQ(FieldText(record.PartName), "Hynix_V4_512Gb");
  EXPECT_EQ(record.Fields[0], 0xAD);
  EXPECT_EQ(record.Fields[11], 474624);
  EXPECT_EQ(record.Fields[49], 0xD7);
  // Two loads have passed by now, and neither may have spilled from the fields into the reserved
  // bytes.
  for (uint8_t byte : record.Reserved) EXPECT_EQ(byte, 0);
}

TEST_F(FlashSelectionTest, PartMissingFromTheDatabaseIsToldAndTheRecordKeepsItsFields) {
  Pages().flashSelection.CMB_FlashList.SetItems({"Hynix_V4_512Gb", "Micron_Unlisted"});
  // A listed part is loaded first so that the record holds recognisable fields. After the failed
  // choice only the part name has changed; Fields[0] is still AD, the first id byte of the Hynix
  // part.
  ASSERT_TRUE(Operator::Choose(Pages().flashSelection.CMB_FlashList, 0));
  const auto told = OkEachMessage(1, [&] { ASSERT_TRUE(Operator::Choose(Pages().flashSelection.CMB_FlashList, 1)); });
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told.front(), "Can't find flash information for Micron_Unlisted at " + InFolder("FlashDB/Flash.SET") +
                              " file");
  EXPECT_EQ(FieldText(MPFileStore.FlashRecord.PartName), "Micron_Unlisted");
  EXPECT_EQ(MPFileStore.FlashRecord.Fields[0], 0xAD);

  // With nothing selected the part name is empty, which the database does not list either.
  Pages().flashSelection.CMB_FlashList.SetItemIndex(-1);
  // The change handler is called directly, since there is no entry to choose for an empty
  // selection. The empty name leaves two blanks between "for" and "at" in the message.
  const auto empty =
      OkEachMessage(1, [&] { Pages().flashSelection.CMB_FlashListChange(Pages().flashSelection.CMB_FlashList); });
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty.front(), "Can't find flash information for  at " + InFolder("FlashDB/Flash.SET") + " file");
  EXPECT_EQ(FieldText(MPFileStore.FlashRecord.PartName), "");
  EXPECT_EQ(MPFileStore.FlashRecord.Fields[0], 0xAD);
}

TEST_F(FlashSelectionTest, AutoChoiceFindsThePartOfEachSimulatedDrive) {
  ScanBench(kFlashBench);
  // All six drives are bound, including the one without a capacity; passing that one over is left
  // to the automatic choice.
  ASSERT_EQ(bound_, 6);
  struct Case {
    int object;
    const char* part;  // null: the database has no such part
  } cases[] = {
      {0, "B16A_TLC_512Gb"},       // flash-ID block entries (C2h, 40h)
      {1, "Hynix_V4_512Gb"},       //
      {2, "Toshiba_bics4_512Gb"},  // "QV5813P": drive information (C2h, 87h)
      {3, "B27A_TLC_512Gb"},       // the same behind the USB-NVMe bridge
      {4, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    MapPorts({c.object});
    // Without this the log would also hold the vendor reads of the scan and of the earlier cases.
    Bench().Log().Clear();
    const std::string told = PressAuto();
    // Objects 2 and 3 are Disk3 and Disk4, which the bench marks with FlashIdInDriveInfo=1. Each
    // drive is asked with 40h first, and these two need 87h as a second read.
    const bool inDriveInfo = c.object == 2 || c.object == 3;
    const std::vector<uint32_t> reads = inDriveInfo ? std::vector<uint32_t>{0x40, 0x87} : std::vector<uint32_t>{0x40};
    EXPECT_EQ(VendorReads(), reads);
    if (c.part == nullptr) {
      EXPECT_EQ(told, "No Flash found! Please Check Flash ID or Flash Database!");
      // The previous case left one part in the list, so an empty list shows that a search without
      // a match clears it.
      EXPECT_TRUE(Entries().empty());
      continue;
    }
    EXPECT_EQ(told, "1 flash(es) match, Please select your flash!");
    EXPECT_EQ(Entries(), std::vector<std::string>{c.part});
    // Even a single match is not selected for the user: the list drops open, and the record is
    // loaded only by the choice below.
    EXPECT_EQ(Pages().flashSelection.CMB_FlashList.ItemIndex(), -1);
    EXPECT_TRUE(Pages().flashSelection.CMB_FlashList.DroppedDown());
    ASSERT_TRUE(Operator::Choose(Pages().flashSelection.CMB_FlashList, 0));
    EXPECT_FALSE(Pages().flashSelection.CMB_FlashList.DroppedDown());
    EXPECT_EQ(FieldText(MPFileStore.FlashRecord.PartName), c.part);
  }
}

TEST_F(FlashSelectionTest, AutoChoiceReadsTheFlashIdOfTheFirstDriveWithACapacity) {
  ScanBench(kFlashBench);
  // Port 0 holds no drive, port 1 one without a capacity, port 2 the Hynix drive, port 3 the
  // B16A drive: the Hynix part is found.
  MapPorts({-1, 5, 1, 0});
  EXPECT_EQ(PressAuto(), "1 flash(es) match, Please select your flash!");
  EXPECT_EQ(Entries(), std::vector<std::string>{"Hynix_V4_512Gb"});

  // A drive that no longer reports itself detected is passed over too.
  ControllerObjects[1].Detach();
  EXPECT_EQ(PressAuto(), "1 flash(es) match, Please select your flash!");
  EXPECT_EQ(Entries(), std::vector<std::string>{"B16A_TLC_512Gb"});

  // A drive without a capacity and an empty port together give the same message as no mapping at
  // all.
  MapPorts({5, -1});
  EXPECT_EQ(PressAuto(), "No device selected");
  MapPorts({});
  EXPECT_EQ(PressAuto(), "No device selected");
}

TEST_F(FlashSelectionTest, AutoChoiceTellsAFailedReadAndAMissingDatabase) {
  ScanBench(kFlashBench);
  MapPorts({0});
  // The rule matches the vendor read C2h by its code, so the first read of the flash id already
  // fails.
  sim::FaultRule refused;
  refused.layer = sim::Layer::Nvme;
  refused.code = 0xC2;
  refused.kind = sim::FaultKind::NvmeStatus;
  refused.sc = 0x06;
  Bench().Faults().Add(refused);
  EXPECT_EQ(PressAuto(), "Can't read flash ID form target device!");

  // A failed drive-information read leaves the flash id zero, which no part has.
  MapPorts({2});
  sim::FaultRule noDriveInfo = refused;
  noDriveInfo.after = 1;  // the flash-ID read passes
  Bench().Faults().Add(noDriveInfo);
  EXPECT_EQ(PressAuto(), "No Flash found! Please Check Flash ID or Flash Database!");

  MapPorts({0});
  // The marker entry must survive. "Auto" has to notice the missing file before it searches,
  // because SearchFlashDataBase by itself empties the list even without a database.
  Pages().flashSelection.CMB_FlashList.SetItems({"kept"});
  platform::DeleteFile(InFolder("FlashDB/Flash.SET"));
  EXPECT_EQ(PressAuto(), "Flash database Flash.set not found!");
  EXPECT_EQ(Entries(), std::vector<std::string>{"kept"});
}

// The search over databases of its own: the first line, the index lists, parts without data.
TEST_F(FlashSelectionTest, SearchListsTheMatchingPartsInDatabaseOrder) {
  const std::array<uint8_t, kFlashIdCompared> b16a = {0x2C, 0xC4, 0x08, 0x32, 0xA6, 0x00};
  const std::array<uint8_t, kFlashIdCompared> zero{};
  // The A keys form the normal index and the B keys the beta index, each ended by [END]. The part
  // lines vary on purpose: commas or blanks between bytes, with or without a seventh field, one id
  // that differs in its last byte, and NoData with no line at all.
  const std::string parts =
      "A0=First\nA1=Second\nA2=Third\nA3=Other\nA4=NoData\nA5=[END]\nA6=AfterEnd\n"
      "B0=Third\nB1=[END]\n"
      "First=2C,C4,08,32,A6,00,1\nSecond=2C C4 08 32 A6 00 2\nThird=2C,C4,08,32,A6,00\n"
      "Other=2C,C4,08,32,A6,01\nAfterEnd=2C,C4,08,32,A6,00\n";
  // In the prefix case the X is the 17th character after the bracket, so that first line is still
  // accepted, while QV5810 differs at the sixth. The case with [END] at A1 keeps the data lines
  // but brings its own index: searching for "First=" skips "A0=First", where no equals sign
  // follows the name.
  struct Case {
    const char* what;
    std::string database;  // empty: no file
    bool beta;
    const std::array<uint8_t, kFlashIdCompared>& id;
    std::vector<std::string> found;
  } cases[] = {
      {"three parts of one id in database order, none after [END]", "[QV5813RN-DataBase-T1]\n" + parts, false, b16a,
       {"First", "Second", "Third"}},
      {"the beta list alone", "[QV5813RN-DataBase-T1]\n" + parts, true, b16a, {"Third"}},
      {"a part without data matches the zero id only", "[QV5813RN-DataBase-T1]\n" + parts, false, zero, {"NoData"}},
      {"16 characters of the prefix are compared", "[QV5813RN-DataBasX-T1]\n" + parts, false, b16a,
       {"First", "Second", "Third"}},
      {"a first line of another database", "[QV5810-DataBase-T1]\n" + parts, false, b16a, {}},
      {"a first line without its bracket", "[QV5813RN-DataBase-T1\n" + parts, false, b16a, {}},
      {"an [END] at A1", "[QV5813RN-DataBase-T1]\nA0=First\nA1=[END]\nA2=Second\n" + parts.substr(parts.find("First=")),
       false, b16a, {"First"}},
      {"no database", "", false, b16a, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The setting is global and is written in every round, so the beta case does not carry over
    // into the next one.
    SystemIniSetting.UseBetaDataBase = c.beta ? 1 : 0;
    // Removes the file of the previous case, which the case without a database would otherwise
    // still find.
    platform::DeleteFile(InFolder("FlashDB/Flash.SET"));
    if (!c.database.empty()) WriteFile("FlashDB/Flash.SET", c.database);
    // A selected leftover entry shows that every search, successful or not, clears both the list
    // and the selection.
    Pages().flashSelection.CMB_FlashList.SetItems({"left over"});
    Pages().flashSelection.CMB_FlashList.SetItemIndex(0);
    EXPECT_EQ(Pages().flashSelection.SearchFlashDataBase(c.id), static_cast<int>(c.found.size()));
    EXPECT_EQ(Entries(), c.found);
    EXPECT_EQ(Pages().flashSelection.CMB_FlashList.ItemIndex(), -1);
  }
}

TEST_F(FlashSelectionTest, AutoChoiceTellsHowManyPartsMatch) {
  WriteFile("FlashDB/Flash.SET",
            "[QV5813RN-DataBase-T2]\nA0=P1\nA1=P2\nA2=P3\nP1=AD,5A,18,03,20,00\nP2=AD,5A,18,03,20,00,9\n"
            "P3=AD 5A 18 03 20 00\n");
  ScanBench(kFlashBench);
  MapPorts({1});
  EXPECT_EQ(PressAuto(), "3 flash(es) match, Please select your flash!");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"P1", "P2", "P3"}));
  ASSERT_TRUE(Operator::Choose(Pages().flashSelection.CMB_FlashList, 1));
  EXPECT_EQ(FieldText(MPFileStore.FlashRecord.PartName), "P2");
  EXPECT_EQ(FieldText(MPFileStore.FlashRecord.SectionName), "QV5813RN-DataBase-T2");
  // Field 6 is the first value after the six id bytes. Only P2 has one, so the 9 proves that the
  // chosen line was loaded and not another with the same id.
  EXPECT_EQ(MPFileStore.FlashRecord.Fields[6], 9);
}

}  // namespace
