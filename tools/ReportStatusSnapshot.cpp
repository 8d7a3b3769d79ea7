// Draws the report window of port 0 over a sample run summary and saves a picture of it, to look
// at the report as an operator sees it:
//   report_snapshot <picture.png> [result step sub-error call return-code [status text]]
// Codes are hexadecimal; result 1 shows the pass report, 2 (the default) the fail report. The
// sample drive has bad blocks on every die, two differing dies, channels 0 to 2 and an SLC speed
// table, so that every detail block has something to show. The window is drawn alone: a bare
// main window holds the port's status label with the status text.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/SystemIni.h"
#include "device/MessageBoxes.h"
#include "devinfo/TFM_ReportStatus.h"
#include "engine/PortRunSummary.h"
#include "toolkit/Application.h"
#include "toolkit/Layout.h"
#include "toolkit/TextControls.h"
#include "tools/WindowPicture.h"

namespace {

// The main window as the report window sees it: the status label of port 0.
class StatusLabelWindow : public toolkit::Form {
 public:
  StatusLabelWindow() : Form("TMainForm", BuiltInCode{}) {}
  toolkit::Label& LB_DeviceStatus1{Add<toolkit::Label>("LB_DeviceStatus1")};
};
StatusLabelWindow* MainWindow = nullptr;

uint8_t Code(int argc, char** argv, int index, uint8_t fallback) {
  return argc > index ? static_cast<uint8_t>(std::strtoul(argv[index], nullptr, 16)) : fallback;
}

PortRunSummary SampleSummary() {
  PortRunSummary summary{};
  summary.PretestBadCount = 38;
  summary.SpareBlockCount = 412;
  const uint8_t goodBlocks[] = {0x10, 0x0E, 0x40, 0x0F, 0x03, 0x00};  // 3600, 3904, 3
  std::memcpy(summary.StatusDetail, goodBlocks, sizeof goodBlocks);
  summary.StatusDetail[1 * 4 + 2] = 1;
  summary.DriveInfo[16] = 0x07;
  summary.DriveInfo[17] = 0x0F;
  summary.PlaneCount = 2;
  summary.SpeedRequirement = 40;
  summary.RdtFailFlags = 1 << 1 | 1 << 6;
  for (int channel = 0; channel < kSummaryChannels; ++channel) {
    for (int ce = 0; ce < kSummaryCes; ++ce) {
      const int die = channel * kSummaryCes + ce;
      summary.BadBlocksPerChCe[die] = 3 + die * 7 % 11;
      summary.BadBlocksPerPlane[die] = 1 + die % 5;
      summary.BadBlocksPerPlane[kSummaryDies + die] = 2 + die % 7;
      summary.ShallowEraseFixMap[channel * 32 + ce * 8] = static_cast<uint8_t>(1 + die % 3);
      uint8_t* grade = summary.GradeDieMap + channel * 64 + ce * 16;
      const uint8_t record[] = {0x12, 0x34, 0x56, 0x78, static_cast<uint8_t>(die)};
      std::memcpy(grade, record, sizeof record);
      const uint32_t speed = die == 5 ? 0 : 38 + die;
      std::memcpy(summary.SlcSpeedTable + channel * 128 + ce * 32, &speed, sizeof speed);
    }
  }
  return summary;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <picture.png> [result step sub-error call return-code [status text]]\n", argv[0]);
    return 2;
  }
  const std::string picture = argv[1];
  PortRunSummary summary = SampleSummary();
  summary.Result = Code(argc, argv, 2, 2);
  summary.MajorStepCode = Code(argc, argv, 3, 0x30);
  summary.SubErrorCode = Code(argc, argv, 4, 0x0D);
  summary.DllApiCode = Code(argc, argv, 5, 0x15);
  summary.DllReturnCode = Code(argc, argv, 6, 0x03);
  const std::string status = argc > 7 ? argv[7] : "Pretest Fail(30)/Scan Erase Bad Block Fail(0D/15.03)";

  toolkit::Application application(argc, argv);
  UseMessageBoxes();
  toolkit::SetLayoutFolder(STATION_PROGRAM_FOLDER "/ui/");
  bool failed = false;
  application.SetTestMode([&failed](const std::string& failure) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    failed = true;
  });

  application.CreateForm(MainWindow);
  application.CreateForm(FM_ReportStatus);
  MainWindow->LB_DeviceStatus1.SetCaption(status);
  SystemIniSetting.ShowBadBlockByPlane = 1;
  PortRunSummaries[0] = summary;
  FM_ReportStatus->SetReportPort(0);
  FM_ReportStatus->Show();
  for (int i = 0; i < 20; ++i) application.ProcessMessages();

  const bool saved = WindowPicture(FM_ReportStatus->Widget()).save(QString::fromStdString(picture));
  if (!saved) std::fprintf(stderr, "cannot save %s\n", picture.c_str());
  application.DestroyForms();
  return saved && !failed ? 0 : 1;
}
