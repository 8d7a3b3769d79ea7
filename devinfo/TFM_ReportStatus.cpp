/*
 * Builds the report of one port from its entry in PortRunSummaries each time the window is shown.
 * SetReportPort picks the port, and FormShow then chooses the pass or the fail report by the
 * summary's result. The report texts come from shared append functions that add to one string,
 * which replaces the memo's text in one step.
 */
#include "devinfo/TFM_ReportStatus.h"

#include <string>

#include "config/SystemIni.h"
#include "device/PortMap.h"
#include "device/TesterBoards.h"
#include "devinfo/DllErrorDescriptions.h"
#include "devinfo/ReportDetailBlocks.h"
#include "devinfo/StepErrorTexts.h"
#include "engine/PortRunSummary.h"
#include "platform/Format.h"
#include "toolkit/KeyCodes.h"
#include "toolkit/Application.h"

namespace {

// The caption of the port's status label on the main window; empty without one.
std::string StatusLabelCaption(int port) {
  const toolkit::Form* mainWindow = toolkit::Application::Instance().MainForm();
  if (mainWindow == nullptr) return "";
  // Label names count from 1, so port 0 looks for LB_DeviceStatus1. The cast gives null both for a
  // missing component and for one that is not a label.
  const auto* label =
      dynamic_cast<const toolkit::Label*>(mainWindow->FindComponent(platform::Format("LB_DeviceStatus%d", port + 1)));
  return label != nullptr ? label->Caption() : "";
}

}  // namespace

TFM_ReportStatus::TFM_ReportStatus() : Form("TFM_ReportStatus") {
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
  OnKeyDown = [this](toolkit::Component& sender, uint16_t& key, toolkit::ShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
}

void TFM_ReportStatus::FormKeyDown(toolkit::Component&, uint16_t& Key, toolkit::ShiftState) {
  if (Key != toolkit::VK_ESCAPE) return;
  // Clears the key to mark it as handled, so that it is not processed further after the close.
  Key = 0;
  Close();
}

void TFM_ReportStatus::SetReportPort(int port) {
  // A number out of range is ignored and the earlier port stays. FormShow uses ReportPort as an
  // array index without a test, so code that sets the field directly must keep to the same range.
  if (port >= 0 && port < kUiPortCount) ReportPort = static_cast<uint32_t>(port);
}

void TFM_ReportStatus::FormShow(toolkit::Component&) {
  Memo_Information.Clear();
  // The port as its label on the main window numbers it.
  SetCaption(platform::Format("[ Port - %d ]", ShownPortNumber(int(ReportPort))));
  const std::string status = StatusLabelCaption(int(ReportPort));
  switch (PortRunSummaries[ReportPort].Result) {
    // A ready port has no report, so the memo stays empty as cleared above.
    case kSummaryReady: Edit_Status.SetText("Ready"); break;
    case kSummaryPass:
      Edit_Status.SetText(status);
      BuildPassReport();
      break;
    case kSummaryFail:
      Edit_Status.SetText(status);
      BuildFailReport();
      break;
    default: break;
  }
  toolkit::Application::Instance().ProcessMessages();
}

void TFM_ReportStatus::BuildFailReport() {
  const PortRunSummary& summary = PortRunSummaries[ReportPort];
  std::string text;
  // Has to come first: it replaces the text, while the two calls after it append.
  AppendStepFailText(summary, text);
  AppendSubErrorText(summary, text);
  AppendDllErrorDescription(summary, text);
  Memo_Information.SetText(text);
}

void TFM_ReportStatus::BuildPassReport() {
  const PortRunSummary& summary = PortRunSummaries[ReportPort];
  std::string text;
  AppendPretestBadSummary(summary, text);
  AppendGoodBlockSummary(summary, text);
  AppendBadBlockMap(summary, text, SystemIniSetting.ShowBadBlockByPlane != 0);
  Memo_Information.SetText(text);
}
