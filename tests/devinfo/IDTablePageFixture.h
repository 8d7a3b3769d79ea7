#pragma once
// The fixture of the ID-table page's tests: a bench of drives scanned into the station's
// controller objects and mapped onto UI ports, and the page over a window made from the main
// window's layout, shown on the ID-table page so that the operator's clicks reach it, with the
// page's save controls and the flash-map panel over the same window.

#include <memory>
#include <string>
#include <vector>

#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/PlxDriver.h"
#include "device/PortMap.h"
#include "devinfo/FlashMapPanel.h"
#include "devinfo/IDTablePage.h"
#include "devinfo/IDTableSave.h"
#include "platform/DeviceIo.h"
#include "sim/Bench.h"
#include "sim/FaultInjector.h"
#include "sim/Machine.h"
#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/Application.h"
#include "toolkit/Containers.h"

namespace devinfo_test {

// Three drives of the served controller: an ordinary one, one still in its MPISP firmware, and
// one whose erase-count table has more entries than the display's table holds.
inline const char* const kThreeDriveBench = R"([Disk0]
Kind=NvmeMiniport
Serial=IDTABLE0000000000001
Model=QV5813 NVMe SSD 512GB
Firmware=QV10R01A
PowerOnHours=1234
[Disk1]
Kind=NvmeMiniport
Serial=IDTABLE0000000000002
RunMode=1
[Disk2]
Kind=NvmeMiniport
Serial=IDTABLE0000000000003
FlashBlocks=5000
BadBlocks=1,4999
)";

// A failing NVMe command of that opcode (internal error), the first `after` of them answered.
inline sim::FaultRule NvmeFault(uint32_t opcode, uint32_t after = 0) {
  sim::FaultRule rule;
  rule.layer = sim::Layer::Nvme;
  rule.code = opcode;
  rule.after = after;
  rule.kind = sim::FaultKind::NvmeStatus;
  rule.sct = 0;
  rule.sc = 0x06;  // internal error
  return rule;
}
inline constexpr uint32_t kVendorRead = 0xC2;

class IdTableWindow : public toolkit::Form {
 public:
  IdTableWindow() : Form("TMainForm") {}
};
inline IdTableWindow* Window = nullptr;

class IDTablePageTest : public test_support::ToolkitTest {
 protected:
  IDTablePageTest() {
    AppDir = Folder();
    toolkit::Application::Instance().CreateForm(Window);
    page_ = std::make_unique<IDTablePage>(*Window);
    save_ = std::make_unique<IDTableSave>(*Window, *page_);
    flashMap_ = std::make_unique<FlashMapPanel>(*Window);
    Window->Find<toolkit::PageControl>("PC_Main").SetActivePage(Window->Find<toolkit::TabSheet>("TS_IDTable"));
    Window->Show();
    toolkit::Application::Instance().ProcessMessages();
  }
  ~IDTablePageTest() override {
    flashMap_.reset();
    save_.reset();
    page_.reset();
    for (PortMapEntry& entry : PortMap) entry = {};
    for (QV5813RN& controller : ControllerObjects) controller.Detach();
    AspiDeviceList.ResetAll();
    BridgeSwitchInfos[0] = {};
    platform::InstallDeviceBackend(nullptr);
    AppDir.clear();
  }

  // Builds the bench and scans it: its drives take the controller objects in disk order.
  sim::Machine& UseBench(const std::string& description) {
    WriteFile("Bench.ini", description);
    machine_ = sim::LoadBench(InFolder("Bench.ini"));
    platform::InstallDeviceBackend(machine_);
    UsbBridgeMode = 0;
    ScanNvmeDevices(false);
    return *machine_;
  }
  // UI port p gets the drive of controller object `object`, or none for -1.
  static void MapPorts(const std::vector<int>& objects) {
    for (PortMapEntry& entry : PortMap) entry = {};
    int port = 0;
    for (int object : objects) PortMap[port++].Controller = object < 0 ? nullptr : &ControllerObjects[object];
  }

  IDTablePage& Page() { return *page_; }
  IDTableSave& Save() { return *save_; }
  FlashMapPanel& FlashMap() { return *flashMap_; }
  sim::Machine& Bench() { return *machine_; }

  // The list's rows.
  IdTableRows ListRows() {
    IdTableRows rows;
    toolkit::ListView& list = page_->ListView_IDTable;
    for (int row = 0; row < list.ItemCount(); ++row) {
      rows.push_back({list.ItemCaption(row), list.SubItemCount(row) > 0 ? list.SubItem(row, 0) : "(none)"});
    }
    return rows;
  }

 private:
  std::unique_ptr<IDTablePage> page_;
  std::unique_ptr<IDTableSave> save_;
  std::unique_ptr<FlashMapPanel> flashMap_;
  std::shared_ptr<sim::Machine> machine_;
};

}  // namespace devinfo_test
