#pragma once
// The main window. Its components come from ui/TMainForm.json. Its pages and panels are classes
// of their own over the components they use, which the window composes and wires together; the
// window itself keeps the components of the station control, its life cycle (creation, first
// and later shows, close) and the page change of PC_Main.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigList.h"
#include "config/FlashSelection.h"
#include "config/LightSwitchPage.h"
#include "config/ParameterEditLock.h"
#include "config/ParameterPage.h"
#include "config/PsidPanel.h"
#include "config/SerialNumberFields.h"
#include "config/SettingsDialogButtons.h"
#include "devinfo/FlashMapPanel.h"
#include "devinfo/IDTablePage.h"
#include "devinfo/IDTableSave.h"
#include "devinfo/RDTPage.h"
#include "engine/DriveFormatting.h"
#include "engine/LoadMPFiles.h"
#include "engine/MPFileStore.h"
#include "engine/MPInfoBlock.h"
#include "engine/PortMPContext.h"
#include "station/OperatorPage.h"
#include "station/PortPanels.h"
#include "station/SerialLink.h"
#include "station/StationScan.h"
#include "station/TcpLink.h"
#include "station/WindowPortDisplay.h"
#include "toolkit/Buttons.h"
#include "toolkit/Containers.h"
#include "toolkit/Form.h"
#include "toolkit/Indicators.h"
#include "toolkit/ListControls.h"
#include "toolkit/Menus.h"
#include "toolkit/TextControls.h"
#include "toolkit/Timer.h"

// A drive of the run's end formatting: the identity by which the rescan after the power cycle
// finds it again, and the pass line of its worker's flow.
struct RunDriveToFormat {
  int port;
  RunDriveIdentity identity;
  std::string passLine;
};

class TMainForm : public toolkit::Form {
 public:
  // The client width as designed, and with the debug section shown (Ctrl+Shift+D).
  static constexpr int kDesignedClientWidth = 1192;
  static constexpr int kDebugClientWidth = 1330;

  TMainForm();
  // Ends the serial link's thread first, while everything its last text may reach still exists.
  ~TMainForm() override;

#define COMPONENT(Kind, Name) toolkit::Kind& Name{Find<toolkit::Kind>(#Name)}
  // The window: menu, header, status line, port strip and pages.
  COMPONENT(MainMenu, MainMenu1);
  COMPONENT(MenuItem, MI_ErrorCodeDefine);
  COMPONENT(MenuItem, MI_About);
  COMPONENT(MenuItem, MI_Version);
  COMPONENT(Panel, PL_Header);
  COMPONENT(Label, Label_ConfigList);
  COMPONENT(CheckBox, CB_EnableLog);
  COMPONENT(CheckBox, CB_DoNotPowerOff);
  COMPONENT(CheckBox, CheckBox_RepeatMP);
  COMPONENT(CheckBox, CheckBox_SupportInboxDiver);
  COMPONENT(CheckBox, CheckBox_EraseSysBlock);
  COMPONENT(CheckBox, CheckBox_OnlyCheckIfSameGrade);
  COMPONENT(CheckBox, CheckBox_ClearSmart);
  COMPONENT(Button, Button_ShowBarcodeInput);
  COMPONENT(Edit, Edit_InitialCardTime);
  COMPONENT(Label, Label_Beta);
  COMPONENT(Label, LB_UnlockReadOnly);
  COMPONENT(Panel, PL_FormBase);
  COMPONENT(StatusBar, SB_Status);
  COMPONENT(Panel, PL_Status1);
  COMPONENT(Label, LB_Status1);
  COMPONENT(Panel, PL_Status2);
  COMPONENT(Label, LB_Status2);
  COMPONENT(Panel, PL_Status3);
  COMPONENT(Panel, PL_Device);
  COMPONENT(Label, Label3);  // no caption: its double click splits the shown drive's namespaces
  COMPONENT(PageControl, PC_Main);
  COMPONENT(TabSheet, TS_MultiDevice);
  COMPONENT(TabSheet, TS_IDTable);
  COMPONENT(TabSheet, TS_RDT);
  COMPONENT(TabSheet, TS_LightSwitch);
  COMPONENT(TabSheet, TS_OrvelKMB);
  COMPONENT(GroupBox, GroupBox_TesterDebugSection);
  COMPONENT(Button, Button_GetMPInfo);
  COMPONENT(Button, Button_GetMPS);
  COMPONENT(Label, Label_MPS);
  COMPONENT(GroupBox, GroupBox_OneSlot447Tester);
  COMPONENT(Timer, TM_SystemInit);
  COMPONENT(Timer, TM_ClearStatus);
  // Armed by the finish prompt's choice; its handler takes the choice up 250 ms later, or once a
  // sequence that holds the window (SequenceHold) is done.
  COMPONENT(Timer, TM_DeviceChangeDialog);
  COMPONENT(Timer, TM_WaitInitializeCardFinish);  // polls the run's workers every 100 ms
  COMPONENT(Timer, TM_InitialCardSpendTime);      // counts the run's seconds
  COMPONENT(Timer, TM_FailTimeOut);               // the run's time limit, one shot

  // Main page.
  COMPONENT(Button, BTN_MultiDeviceStart);
  COMPONENT(Label, LB_Status_PassFailCount);
  COMPONENT(GroupBox, GroupBox_PCIeTesterPower);
  COMPONENT(Button, BTN_PowerOn);
  COMPONENT(Button, BTN_PowerOff);
  COMPONENT(GroupBox, GroupBox_OneSlotPower);

  // RDT page.
  COMPONENT(GroupBox, GroupBox_PCIeTesterPowerRDTPage);
  COMPONENT(Button, Button_PowerOffRDTPage);
  COMPONENT(ComboBox, CMB_RdtSortType);
  COMPONENT(CheckBox, CheckBox_RDTResultSaveAll);
  COMPONENT(Button, Button_ShowRDTResult);
  COMPONENT(Button, Button_SaveRDTResult);
  COMPONENT(Button, Button_OneButtonRDTResult);

  // Fixture power, stop and restart, and the special-run buttons (station/FixturePower.cpp,
  // station/FixtureEndurance.cpp, station/OneSlotPower.cpp, station/RunStopRestart.cpp).
  COMPONENT(Button, Button_OneSlot447PowerOn);
  COMPONENT(Button, Button_OneSlot447PowerOff);
  COMPONENT(Button, BTN_Restart);
  COMPONENT(Button, BTN_Stop);
  COMPONENT(Button, Button_QC);
  COMPONENT(Button, Button_FFU);
  COMPONENT(Button, Button_TestTester);
  COMPONENT(Button, Button_TestRDTPowerOnOff);
  COMPONENT(CheckBox, CheckBox_StopTestTester);
  COMPONENT(Button, Button_PowerOnRDTPage);
  COMPONENT(Button, BTN_InitSystemHdd);
  COMPONENT(Button, BTN_DbgPowerOn);
  COMPONENT(Button, BTN_DbgPowerOff);
  COMPONENT(Button, BTN_cmdHwRescan);
  COMPONENT(Button, BTN_cmdHwUpdate);
  COMPONENT(Button, BTN_cmdDiskUpdate);
  COMPONENT(Button, BTN_PciReload);
  COMPONENT(Button, BTN_UpdatePci);
  COMPONENT(Button, BTN_RestorePci);
  COMPONENT(Button, BTN_StopNvmeDrv);
  COMPONENT(Button, BTN_ResumeNvmeDrv);
  COMPONENT(Button, Button_StopNVMeDriver);
  COMPONENT(Button, Button_PowerOffOneSlot447);
  COMPONENT(Button, Button_PowerOnOneSlot447);
  COMPONENT(Button, Button_ResumeNVMe);

#undef COMPONENT

  // The pages and panels, in the order their handlers are bound.
  ParameterPage parameterPage{*this};
  SettingsDialogButtons settingsDialogButtons{*this};
  SerialNumberFields serialNumberFields{*this};
  FlashSelection flashSelection{*this, MPFileStore.FlashRecord};
  ParameterEditLock editLock{*this, parameterPage};
  LightSwitchPage lightSwitchPage{*this};
  ConfigList configList{*this, parameterPage, lightSwitchPage};
  PsidPanel psidPanel{*this};
  // The port rows and the station's drive scan.
  PortPanels portPanels{*this};
  StationScan stationScan{*this, portPanels};
  // The ID-table page and the port strip's device-information buttons.
  IDTablePage idTablePage{*this};
  IDTableSave idTableSave{*this, idTablePage};
  FlashMapPanel flashMapPanel{*this};
  // The RDT page and the parameter page's mag-table chooser.
  RDTPage rdtPage{*this};
  // How the run's workers show their ports (station/WindowPortDisplay.h).
  WindowPortDisplay portDisplay{PC_Main, TS_MultiDevice};
  // The line computer's serial link, the line server's TCP link and the customer operator page.
  SerialLink serialLink{*this, stationScan};
  TcpLink tcpLink{*this};
  OperatorPage operatorPage{*this, serialLink};

  // Fills the station options from System.ini (config/SystemIni.h) and, when the file was read,
  // shows the two options that change the window: LB_UnlockReadOnly with UnLockReadOnly, and the
  // caption " CID(Lightswitch) Setting " of GroupBox_CID without ShowModifyISPCID.
  void ReadSystemIni();

  // Reads "/s <configuration> [/noClose]" from the command line (station/CommandLine.cpp).
  void GetCommandLineParameter();

  // Life cycle: creation after the constructor, every show (the first one sets the station up,
  // station/MainFormShow.cpp), the one-shot start-up timer, and the close path
  // (station/MainFormClose.cpp).
  void FormCreate(toolkit::Component& Sender);
  void FormShow(toolkit::Component& Sender);
  void TM_SystemInitTimer(toolkit::Component& Sender);
  // A close asked while the station is busy (its first show; a run from its start to the last
  // step of its end; the halt wait and the endurance loops, which then end at once) waits: a
  // run is asked to stop, as at its time limit, and the close follows once nothing is busy.
  void FormCloseQuery(toolkit::Component& Sender, bool& CanClose);
  void FormClose(toolkit::Component& Sender, toolkit::CloseAction& Action);
  bool CloseRequested() const { return closeRequested_; }
  // Before the first show has finished and while the station is busy as above, the line
  // computer's scan and run start are refused.
  bool StationBusy() const;

  // A main-thread sequence that a close waits for, from construction to destruction.
  class CloseHold {
   public:
    explicit CloseHold(TMainForm& form);
    ~CloseHold();
    CloseHold(const CloseHold&) = delete;
    CloseHold& operator=(const CloseHold&) = delete;

   private:
    TMainForm& form_;
  };

  // The line computer's texts from the serial link's thread, and the close that "CLOSE_AP" (or
  // the end of what a close waited for) posts.
  void Dispatch(toolkit::Message& Message) override;

  // The station options applied once the libraries are bound (station/MainStationOptions.cpp):
  // the controls each option shows or hides and the run-mode boxes ticked, then the pages (the
  // operator page first in KMBMPMode, the clear-SMART tool layout), then the two-line caption.
  void DependSystemIniToUpdateUIorOption();
  void InitPageShowOrHideOption();
  void ClearSmartToolInit();
  void InitClearSmartCaption();
  // The check boxes that keep one option each and its key in System.ini; of the three run
  // modes (clear SMART, erase system block, only check same grade) the one ticked last stays.
  void CB_EnableLogClick(toolkit::Component& Sender);
  void CB_DoNotPowerOffClick(toolkit::Component& Sender);
  void CheckBox_ClearSmartClick(toolkit::Component& Sender);
  void CheckBox_SupportInboxDiverClick(toolkit::Component& Sender);
  void CheckBox_EraseSysBlockClick(toolkit::Component& Sender);
  void CheckBox_OnlyCheckIfSameGradeClick(toolkit::Component& Sender);

  // Clears LB_Status1 once, 2000 ms after a status was shown.
  void TM_ClearStatusTimer(toolkit::Component& Sender);

  // After every rescan of the drives: refills the port lists of the information pages.
  void DiskArrayInit();

  // Page change of PC_Main (station/MainPageChange.cpp).
  void PC_MainChange(toolkit::Component& Sender);

  // The hidden shortcuts with Ctrl and Shift held (station/MainShortcuts.cpp).
  void FormKeyDown(toolkit::Component& Sender, uint16_t& Key, toolkit::ShiftState Shift);

  // The about box, and the barcode entry that fills the engine's barcode tables for the next run
  // (BarcodeInputDone when the operator finished it; station/MainDialogs.cpp).
  void MI_AboutClick(toolkit::Component& Sender);
  // The error-code reference window (station/MainDialogs.cpp).
  void MI_ErrorCodeDefineClick(toolkit::Component& Sender);
  void Button_ShowBarcodeInputClick(toolkit::Component& Sender);

  // The repeat-run switch, and the debug group's probe of each detected drive's maximum payload
  // size (station/MainRunTools.cpp).
  void CheckBox_RepeatMPClick(toolkit::Component& Sender);
  void ShowMaxPayloadSize();
  void Button_GetMPSClick(toolkit::Component& Sender);

  // The working area, disabled around long operations.
  void DisableFormBase();
  void EnableFormBase();
  // The working area held disabled, from construction to destruction, whatever the sequences
  // inside ask of it; then as the last of them left it (as it was, when none asked).
  class FormBaseHold {
   public:
    explicit FormBaseHold(TMainForm& form);
    ~FormBaseHold();
    FormBaseHold(const FormBaseHold&) = delete;
    FormBaseHold& operator=(const FormBaseHold&) = delete;

   private:
    TMainForm& form_;
  };
  // A sequence that switches drives on or off, or starts a run: a close and the line computer's
  // commands wait for it, and the working area takes no input until it is done, so that nothing
  // starts or rescans under its waits.
  struct SequenceHold {
    explicit SequenceHold(TMainForm& form) : close(form), input(form) {}
    CloseHold close;
    FormBaseHold input;
  };

  // The window title and MI_Version from the options and the bound pretest library's version
  // (station/MainTitle.cpp); after a successful library load.
  void ChangeMPTitleDependOnOption();

  // The Linux tool's file set (station/MainLinuxFileSet.cpp): the parameter page's settings as
  // the run files and the MP info block take them; the set written from them (1 when every
  // file was written); and the "Gen Linux Bin" button, which reloads the chosen flash part
  // first and tells "Gen Linux Bin Success!" only for a whole set.
  RunFileInputs RunFileInputsFromPage();
  MPInfoPageSettings MPInfoPageSettingsFromPage();
  int SaveFileForLinuxBin(toolkit::Component& Sender);
  void Button_GenLinuxFileClick(toolkit::Component& Sender);

  // The format group's "Start" (the drive of port 0 formatted with a free letter, then the
  // driver installer restarted and the drives rescanned) and "Format" check box, and the split of
  // the drive of each port of CurrentPortMask by CMB_SlcNsPercentage (station/MainDriveFormat.cpp).
  void BTN_FormatDiskClick(toolkit::Component& Sender);
  void CB_FormatClick(toolkit::Component& Sender);
  void Label3DblClick(toolkit::Component& Sender);

  // The run start (station/RunStart.cpp): checks the run may start, loads the run files and
  // the libraries' drive list, prepares every selected port with a drive and has the engine
  // start their workers together; or refuses with BTN_MultiDeviceStart enabled again.
  void BTN_MultiDeviceStartClick(toolkit::Component& Sender);
  // The page's settings that a port's run takes (its label's serial among them).
  PortRunSettings PortRunSettingsFromPage(int port);

  // The run timers (station/RunTimers.cpp): the elapsed-time display, started with the run and
  // stopped with its end, and the run's time limit, armed by the run start.
  void InitialCardSpendTimeHandle(bool start);
  void TM_InitialCardSpendTimeTimer(toolkit::Component& Sender);
  void FailTimeOutInit();
  void TM_FailTimeOutTimer(toolkit::Component& Sender);

  // Run completion (station/RunCompletion.cpp): the wait timer's poll, which ends a production
  // run or an RDT read once no worker runs; the cut-off of workers that do not end; the count
  // label; and the run start's reset of the cut-off.
  void TM_WaitInitializeCardFinishTimer(toolkit::Component& Sender);
  void NormalMPFinishHandle();
  void ReadRDTResultFinishHandle();
  void SomePortWhileOneErrorHandling();
  void UpdatePassFailCountLabel();
  void ResetSomePortErrorState();

  // The RDT page's read run (station/RdtReadRun.cpp): the fixture-power part of its start; a
  // start that ended before any worker ran, so that the next start is a production run again;
  // the start that found no drive; and the window's part of its end, once every port's result
  // is stored, with the result of the port of interest shown (-1: none).
  void MarkRdtReadRunPowerOff();
  void AbandonRdtReadRunStart();
  void ScanNoDriveReadRDTErrorHandiling();
  void ShowRdtReadRunEnd(int portOfInterest);
  // The port buttons reset and the main page's fixture power controls shown.
  void ShowFixturePowerControls();
  // The drivers stopped and the fixture switched off at a read's end (with its device list kept
  // unless the stop option's power-off is pending), then the power controls offered.
  void PowerOffFixtureAfterRdtRead();

  // Fixture power (station/FixturePower.cpp): the main page's power buttons, dispatched to the
  // USB-bridge, inbox-driver or default method; the methods themselves; whether the fixture's
  // populated and linked slots differ (then a full power cycle is needed); the RDT page's power
  // buttons.
  void BTN_PowerOffClick(toolkit::Component& Sender);
  void BTN_PowerOnClick(toolkit::Component& Sender);
  void Win7Method_TesterPowerOff();
  void Win7Method_TesterPowerOn();
  void Win7Method_SimpleTesterPowerOn();
  void Full_TesterPowerOff();
  void TesterPowerOffNoUpdateDeviceList();
  void NoTimerMethod_FullTesterPowerOn();
  int CheckTesterSlotMaskMismatch();
  void Button_PowerOffRDTPageClick(toolkit::Component& Sender);
  void Button_PowerOnRDTPageClick(toolkit::Component& Sender);
  // The fixture endurance loops (station/FixtureEndurance.cpp).
  void Button_TestTesterClick(toolkit::Component& Sender);
  void Button_TestRDTPowerOnOffClick(toolkit::Component& Sender);
  void CheckBox_StopTestTesterClick(toolkit::Component& Sender);

  // One-slot power boards and USB-bridge power (station/OneSlotPower.cpp).
  void PowerOffOneSlot447Tester();
  void PowerOnOneSlot447Tester();
  void Button_OneSlot447PowerOnClick(toolkit::Component& Sender);
  void Button_OneSlot447PowerOffClick(toolkit::Component& Sender);
  void Button_PowerOffOneSlot447Click(toolkit::Component& Sender);
  void Button_PowerOnOneSlot447Click(toolkit::Component& Sender);
  void Button_StopNVMeDriverClick(toolkit::Component& Sender);
  void Button_ResumeNVMeClick(toolkit::Component& Sender);
  void USBBridgeTesterPowerOff();
  void USBBridgeTesterPowerOn();

  // Stop, restart and the other starters of a run (station/RunStopRestart.cpp).
  void BTN_RestartClick(toolkit::Component& Sender);
  void BTN_StopClick(toolkit::Component& Sender);
  void NormalStopButton(toolkit::Component& Sender);
  void DeviceChangeStopButton(toolkit::Component& Sender);
  void TM_DeviceChangeDialogTimer(toolkit::Component& Sender);
  void Button_QCClick(toolkit::Component& Sender);
  void Button_FFUClick(toolkit::Component& Sender);

 private:
  // The first show's set-up of the configuration, fixture boards, contexts and mutexes.
  void InitialiseOnFirstShow();
  // The power controls when the PCIe-switch fixture is not ready.
  void SetUpPowerControlsWithoutFixture();
  // Each port's context and its controls, found by name.
  void SetUpPortMPContexts();
  // The header controls that an option of System.ini shows on the main and operator pages.
  void ShowOptionDependentControls();
  // Shows or hides the named controls.
  void ShowControls(bool shown, std::initializer_list<const char*> names);
  // The window closes and the program ends, or, while the station is busy, they follow.
  void CloseAndTerminate();
  // True when a close has to wait (then it is remembered), or runs already.
  bool CloseMustWait();
  // A close has waited its bound for the run's workers to stop: the run is to be cut off.
  bool CloseOverdue() const;
  // A run under way or a sequence holding the close.
  bool CloseWaits() const;
  // Workers started and the run's end not yet done.
  bool RunUnderWay() const;
  // The run start's refusal: the Start button enabled again, an RDT read run given up; the trace
  // says why.
  void RefuseRunStart(std::string_view why);
  // A run start that ends before it disabled the Start button: an RDT read run given up; the
  // trace says why.
  void GiveUpRunStart(std::string_view why);
  // The configuration's run time limit in seconds, its text read as a decimal number.
  static int64_t FailTimeOutSeconds();
  // The parameter page into MPParameter and the chosen configuration's file written; a file
  // that cannot be written is told in a message.
  void SaveConfigurationAfterRun();
  // The file system of the parameter page's format group: FAT32, NTFS, else exFAT.
  int32_t ChosenFormatFileSystem();
  // The run's end formatting, with the format box ticked on a station without USB bridges, of
  // the drives whose workers finished the run. Each drive is taken with what the formatting needs
  // of the context its worker used, while that context is still there (a worker left behind takes
  // it along, to be freed once the worker ends) and the drive still on: none when the run's end
  // formats nothing (a closing station formats nothing either) or the port's entry holds no drive.
  std::optional<RunDriveToFormat> DriveToFormatAfterRun(int port, const PortMPContext& workerContext);
  // The fixture power-cycled and the drives that the rescan finds again as themselves formatted;
  // the drives that passed show their pass line, the others keep their failure line.
  void FormatDrivesAfterRun(const std::vector<RunDriveToFormat>& drives);
  // The finished run's drives switched off the way the station powers them, unless the operator
  // keeps them on; the port buttons reset.
  void PowerOffAfterRun();
  // What offers the next run: the finish prompt, or the restart and stop buttons.
  void ShowNextRunControls();
  // Two zero sectors at LBA 0 of each selected drive with a volume letter, when the run
  // programs the ISP or compares copies; true when a drive was written.
  bool ClearBootSectorsOfSelectedDrives();
  // Each selected port with a drive copied its options and settings, prepared, and given its
  // worker; then all workers resumed.
  void StartPortWorkers();
  // The start controls shown for the next run: LB_Status1 cleared, the power buttons and their
  // group shown, BTN_FixPort by [OPTION] FixPortEnable.
  void ShowStartControls();
  // The power-on sequence of a stop or restart: indicators, slots, then the drivers restored.
  void RunTesterPowerOnSequence();
  // What the last run's end or the operator's Power Off switched off, by the way the station
  // powers its drives; None once a power-on has brought them back. InboxFixture: the fixture of
  // a station on the system's own NVMe driver, which its own power-on brings back.
  enum class DrivesLeftOff { None, Drivers, Fixture, InboxFixture, Bridges, OneSlotBoards };
  // The record made by the operator's Power Off: a start or a scan that switches the drives back
  // on then leaves the window as the Power On would. Called after the record is noted.
  void NoteOperatorPowerOff();
  // The record of drives left off cleared, after a power-on that brought them back.
  void ForgetDrivesLeftOff();
  // A run start while a run's end or the operator's Power Off has left the drives off: they are
  // switched back on (SwitchOnDrivesLeftOff) and rescanned keeping the run's selection. Nothing
  // when no power-off is left over.
  void BringBackDrivesLeftOff();
  // What the record of drives left off names switched back on as a restart switches it on, with
  // its waits, the system's devices re-enumerated and the record cleared; then `rescan`, and the
  // controls as the Power On leaves them when the operator's Power Off had made the record. Only
  // `rescan` when the record names nothing.
  void SwitchOnDrivesLeftOff(const std::function<void()>& rescan);
  // The scan that the operator or the line computer asks for: what the last run's end or the
  // operator's Power Off left switched off is switched back on first, so that the rescan finds
  // its drives; the window takes no input until the rescan is done, and is then as the Power On
  // leaves it when the operator's Power Off had switched the drives off. Drivers that were only
  // stopped are left to the rescan, which resumes the driver of each drive that does not answer.
  void ScanSwitchingOnDrivesLeftOff(const std::function<void()>& rescan);
  // The controls that the Power On of the way the station powers its drives leaves.
  void ShowControlsOfPowerOn(DrivesLeftOff poweredOn);
  // The fixture switched off, as the record names it: on the system's own NVMe driver its own
  // power-on brings it back.
  static DrivesLeftOff FixtureLeftOff();
  // Noted before a power-off that stops the drivers and switches the fixture off when it is ready.
  void NoteDriversStoppedAndFixtureOff();
  // Noted before a power-off of the fixture that leaves its drivers alone; a fixture that is not
  // ready is not switched, so nothing is noted then.
  void NoteFixtureOffWhenReady();
  // The end of a run or an RDT read on the system NVMe driver: the fixture switched off and the
  // system's devices re-enumerated; noted when the fixture was ready.
  void SwitchInboxDriverFixtureOff();
  // "Rescan target device": the system re-enumerates its devices, 500 ms, the drives scanned,
  // mapped and drawn.
  void RescanTargetDevices();
  // After a power-on of the main page's default or USB-bridge method: Power On disabled, the port
  // strip, the start and power controls and the working area enabled.
  void ShowPoweredOnControls();
  // After the one-slot group's power-on: its Power On disabled, its Power Off and Start enabled.
  void ShowOneSlotPoweredOnControls();
  // A power-off that leaves the port map as it is: the controls that would start another
  // sequence disabled, the port strip and rows emptied around the switching, the power-on
  // buttons enabled.
  void PowerOffWithoutRescan(void (*switchOff)());
  // The inbox-driver power-off; without `updateDeviceList` the port rows and the RDT page's
  // power buttons are left as they are.
  void InboxDriverPowerOff(bool updateDeviceList);
  // One wait of the inbox-driver power-on: until `count` reaches `target` or the shared budget
  // of seconds runs out, the count-down shown once a second.
  void WaitForPowerOnCount(int& budgetSeconds, int target, const char* what, int (*count)());
  // Wires the power, stop and restart handlers to their controls.
  void BindFixturePowerHandlers();

  DrivesLeftOff drivesLeftOff_ = DrivesLeftOff::None;
  bool drivesLeftOffByOperator_ = false;  // the record was made by the operator's Power Off
  int closeHolds_ = 0;
  int formBaseHolds_ = 0;
  bool formBaseEnabled_ = true;  // as the sequences asked, while the working area is held
  bool closeRequested_ = false;
  uint32_t closeRequestedAt_ = 0;  // the station tick of the first close that had to wait
  bool closing_ = false;
};

// The one main window: set by its creation (Application::CreateForm) before the constructor
// body runs, valid until the program ends.
inline TMainForm* MainForm = nullptr;

// Set by FormCreate when the maker's libraries could not be loaded: the first show closes the
// program. Set once the first show has set the station up.
inline uint8_t StartupFailed = 0;
inline uint8_t FirstShowDone = 0;
