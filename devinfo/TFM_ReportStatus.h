#pragma once
// The report window of one port: the port's status text as the main window shows it, and a
// plain-text report of its last run, rebuilt from the port's run summary at every show. A passed
// port shows its block summary, a failed port its failure in words. It reads the summary and
// the main window's status label of the port, and changes nothing.

#include <cstdint>

#include "toolkit/Form.h"
#include "toolkit/TextControls.h"

class TFM_ReportStatus : public toolkit::Form {
 public:
  TFM_ReportStatus();

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  COMPONENT(Label, Label_Status);
  COMPONENT(Edit, Edit_Status);
  COMPONENT(Label, Label_Information);
  COMPONENT(Memo, Memo_Information);
#undef COMPONENT

  // The UI port (0 to 11) of the next report.
  uint32_t ReportPort = 0;

  void SetReportPort(int port);
  void FormShow(toolkit::Component& Sender);
  // Escape closes the window (it has no button to press).
  void FormKeyDown(toolkit::Component& Sender, uint16_t& Key, toolkit::ShiftState Shift);
  // The failed step, its sub error with their detail blocks and the failed library call.
  void BuildFailReport();
  // Pretest bad and spare blocks, good block summary and the bad block tables.
  void BuildPassReport();
};

inline TFM_ReportStatus* FM_ReportStatus = nullptr;
