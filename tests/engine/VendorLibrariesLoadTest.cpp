// Loading the maker's libraries from the program folder: each failure's one error, the quiet
// drive scan after a successful load, and loads that count references.

#include <filesystem>
#include <memory>
#include <vector>

#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "device/OperatorMessage.h"
#include "engine/DllEntryPoints.h"
#include "engine/VendorLibraries.h"
#include "engine/VendorLibraryScan.h"
#include "maker/MakerTestEntries.h"
#include "platform/DeviceIo.h"
#include "sim/Bench.h"
#include "tests/support/StandInLibraries.h"
#include "tests/support/toolkit/ToolkitTest.h"

namespace {

class VendorLibrariesLoadTest : public test_support::ToolkitTest {
 protected:
  VendorLibrariesLoadTest() : pretest_(kPretestLibraryName), command_(kCommandLibraryName) {
    SystemIniSetting = __SYSTEM_INI{};
    AppDir = test_support::BuiltProgramFolder();
  }
  ~VendorLibrariesLoadTest() override {
    FreeVendorLibraries();
    platform::InstallDeviceBackend(nullptr);
    AppDir.clear();
  }
  void UseBench(const std::string& description) {
    WriteFile("Bench.ini", description);
    machine_ = sim::LoadBench(InFolder("Bench.ini"));
    platform::InstallDeviceBackend(machine_);
  }
  // A program folder of the test's own holding only the pretest library.
  void UseFolderWithPretestLibraryOnly() {
    std::filesystem::create_directories(InFolder("HXPretestDll"));
    // The names are joined without a separator, so the built folder's path has to end with one.
    std::filesystem::create_symlink(test_support::BuiltProgramFolder() + kPretestLibraryName,
                                    InFolder(kPretestLibraryName));
    AppDir = Folder();
  }
  // Loads; what the load told the operator.
  std::vector<OperatorMessage> Load(bool expected) {
    std::vector<OperatorMessage> told;
    // The return value is checked here, so callers look only at the messages; an empty list means
    // the operator was told nothing.
    EXPECT_EQ(LoadVendorLibraries([&told](const OperatorMessage& message) { told.push_back(message); }), expected);
    return told;
  }

  test_support::StandInLibrary pretest_;
  test_support::StandInLibrary command_;
  std::shared_ptr<sim::Machine> machine_;
};

TEST_F(VendorLibrariesLoadTest, LoadBindsInitialisesAndScansQuietly) {
  UseBench("[Disk1]\nKind=NvmeMiniport\nControllerId=0x020000\n[Disk2]\nKind=NvmeMiniport\nControllerId=0x030000\n");
  EXPECT_TRUE(Load(true).empty());
  EXPECT_TRUE(PretestDllHandle && CommandDllHandle);
  EXPECT_NE(DllEntryPoints.dll_QvxPtestResetDrive, nullptr);
  EXPECT_NE(DllEntryPoints.dll_GetPhysicalId, nullptr);
  // The whole list is compared, so one extra or missing call into the library fails the test.
  EXPECT_EQ(pretest_.CalledEntries(), (std::vector<std::string>{"QVXGetHXPtestDllVersion", "QVXInitHXPtestDll",
                                                                 "QvxNVMeClosePCIeDrive", "QvxNVMeOpenPCIeDrive"}));
  // Each name appears twice, matching the two drives on the bench.
  EXPECT_EQ(command_.CalledEntries(), (std::vector<std::string>{"GetPhysicalId", "GetPhysicalId",
                                                                 "NVMePassThruVendorIOCTL", "NVMePassThruVendorIOCTL"}));
  EXPECT_EQ(DriveHandleInfo.count, 2);
  // For ControllerId 0x020000 byte 0 is 0x00 and byte 2 is 0x02, giving 0x00 | 0x02 << 8 = 0x0200.
  EXPECT_EQ(DllDeviceIdTable[0], 0x0200u);  // byte 0 | byte 2 << 8
  EXPECT_EQ(DllDeviceIdTable[1], 0x0300u);
}

TEST_F(VendorLibrariesLoadTest, NoDriveIsNoFailureOfTheLoad) {
  UseBench("[Disk0]\nKind=SystemDisk\n");
  EXPECT_TRUE(Load(true).empty());
  EXPECT_EQ(DriveHandleInfo.count, 0);
}

TEST_F(VendorLibrariesLoadTest, EachFailureShowsOneMessage) {
  UseBench("[Disk0]\nKind=SystemDisk\n");
  // This case has to come first: the test's folder holds no library until
  // UseFolderWithPretestLibraryOnly links one into it.
  AppDir = Folder();
  EXPECT_EQ(Load(false), std::vector{ErrorMessage("Load DLL fail,Error Code=126")});

  pretest_.AddFault(test_support::EntryFault("QVXInitHXPtestDll", -1, kMakerFaultFail));
  AppDir = test_support::BuiltProgramFolder();
  EXPECT_EQ(Load(false), std::vector{ErrorMessage("Init HXPtest fail,Error Code=0")});
  // The fault would otherwise stay active in the next load, where the missing second library is to
  // be the only failure.
  pretest_.ClearFaults();

  UseFolderWithPretestLibraryOnly();
  EXPECT_EQ(Load(false), std::vector{ErrorMessage("Load QV5810RN DLL fail,Error Code=126")});
  EXPECT_TRUE(PretestDllHandle) << "a library loaded before the failure stays loaded";
  EXPECT_FALSE(CommandDllHandle);
}

TEST_F(VendorLibrariesLoadTest, EveryLoadKeepsTheLibraryUntilItIsFreed) {
  UseBench("[Disk1]\nKind=NvmeMiniport\n");
  EXPECT_TRUE(Load(true).empty());
  EXPECT_TRUE(Load(true).empty());
  // One free balances one of the two loads. It clears both handles, but the addresses in
  // DllEntryPoints stay usable because the remaining reference keeps the libraries mapped.
  FreeVendorLibraries();
  EXPECT_FALSE(PretestDllHandle);
  EXPECT_FALSE(CommandDllHandle);
  // The first load is not freed yet: the entries bound by the second still work.
  EXPECT_EQ(DllEntryPoints.dll_QVXInitHXPtestDll(), 1);
  uint8_t status[16] = {};
  // Opening again finds the bench's single drive, so the library does real work here and not just
  // a trivial return.
  EXPECT_EQ(DllEntryPoints.dll_QvxNVMeOpenPCIeDrive(DriveHandleInfo.slots, &DriveHandleInfo.count, status), 1);
  EXPECT_EQ(DriveHandleInfo.count, 1);
}

}  // namespace
