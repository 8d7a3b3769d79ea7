// Moves the product configuration record between MPParameter and the parameter page. One table
// binds each control to its record field and conversion; showing walks it from top to bottom,
// and the order of its rows is the order in which the controls' handlers run. Taking the page
// back reads the same rows (reading changes nothing, so its order does not matter).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "config/OptionTests.h"
#include "config/ParameterLists.h"
#include "config/ParameterPage.h"
#include "config/SerialNumberMask.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/TextHelpers.h"
#include "platform/FixedText.h"
#include "platform/Format.h"

namespace {

using Options = __SYSTEM_INI;
using option_tests::EitherOdtOption;
using option_tests::HalvardWithoutBrevik;
using option_tests::When;

enum class Kind {
  Check,             // ticked exactly when the field is not 0; stored as 1 or 0
  Index,             // the selected position; kept while the operator has not chosen one (below)
  Text,              // a fixed text field of `width` bytes, kept NUL-terminated
  FullText,          // a fixed text field that a text of its full width fills without terminator
  Decimal,           // a signed number as decimal text; parsed up to the first non-digit, 0 without one
  UnsignedDecimal,   // shown as a signed number; at most 4 leading digits, FFFFFFFFh without one
  Position,          // a track bar's position
  PageOnly,          // a check box taken into the record but never set from it
  FlashList,         // the configured part as the list's only item
  SerialLength,      // SNINDEX, also SerialLength; showing runs the list's change handler
  CapacityMethod,    // showing rebuilds the disk-size list for the method
  SlcNsPercentage,   // list positions 0 to 6 for 0, 10, ..., 50 and 100 percent; kept likewise
  FormatFileSystem,  // one byte: 0 FAT32, 1 NTFS, 2 exFAT, from three radio buttons
  CopyCompareRange,  // 0 by percentage, 1 by megabytes, from two radio buttons
};

using OptionTest = bool (*)(const Options&);


// A control whose option is off: for page-only gates showing still sets it; for gates on both
// sides neither direction touches it. Taking the page back then stores `value`, or leaves the
// field as it is.
struct Gate {
  OptionTest open = nullptr;
  bool bothSides = false;
  bool untouched = false;
  int32_t value = 0;
};

constexpr Gate StoreWhen(OptionTest open, int32_t value) { return {open, false, false, value}; }
constexpr Gate KeepUnless(OptionTest open) { return {open, false, true, 0}; }
constexpr Gate BothStore(OptionTest open, int32_t value) { return {open, true, false, value}; }
constexpr Gate BothKeep(OptionTest open) { return {open, true, true, 0}; }

struct Binding {
  const char* control;  // a family's name pattern ("CB_CH%d") for `count` controls
  size_t offset;        // of the field (a family's first element) in TestProcedureFields
  size_t width;         // of the field, or of one element
  Kind kind;
  Gate gate{};
  int count = 1;
};

#define FIELD(name) offsetof(TestProcedureFields, name), sizeof(TestProcedureFields::name)
#define ELEMENTS(name) offsetof(TestProcedureFields, name), sizeof(TestProcedureFields::name[0])

constexpr Gate kHalvard = BothKeep(&When<&Options::Halvard>);
constexpr Gate kEfuseSecurity = BothStore(&When<&Options::ShowEfuseSecurity>, 0);

// The rows in the order in which showing sets them.
const Binding kBindings[] = {
    // Page top.
    {"CMB_FlashList", FIELD(FlashPartNum), Kind::FlashList},
    {"Edit_FailTimeOut", FIELD(FailTimeOut), Kind::Text},
    // Select Test Procedure.
    {"CB_DoPretest", FIELD(DoPretest), Kind::Check},
    {"ComboBox_PretestOption", FIELD(PretestOption), Kind::Index},
    {"CB_DisableTranAdj", FIELD(DisableTranAdj), Kind::Check},
    {"ComboBox_FormFactor", FIELD(FormFactor), Kind::Index},
    {"ComboBox_FlashClock", FIELD(FlashClock), Kind::Index},
    {"CB_ChCeMap", FIELD(EnableChCeMap), Kind::Check},
    {"CB_CH%d", ELEMENTS(CHSelect), Kind::Check, {}, 4},
    {"CB_CE%d", ELEMENTS(CESelect), Kind::Check, {}, 4},
    {"ComboBox_ScanBadCount", FIELD(ScanBadCount), Kind::Index},
    {"CB_ManualDriving", FIELD(ManualDriving), Kind::Check},
    {"CheckBox_TestWritePerformance", FIELD(TestWritePerformance), Kind::PageOnly},
    {"Edit_WritePerformanceRequire", FIELD(MinProgSpeed), Kind::Text},
    {"CheckBox_EnableE2E", FIELD(EnableEndToEnd), Kind::Check},
    {"CheckBox_KeepRDTResult", FIELD(KeepRDTResult), Kind::Check},
    {"CheckBox_Enable4KChunk", FIELD(Enable4KChunk), Kind::Check},
    {"CheckBox_WholeCardSLC", FIELD(EnableWholeCardSLC), Kind::Check},
    {"CheckBox_DisableODT", FIELD(DisableODT), Kind::Check, StoreWhen(&EitherOdtOption, 0)},
    {"CB_ProgramIsp", FIELD(ProgramISP), Kind::Check},
    {"CB_DownloadSPI", FIELD(DownloadSPI), Kind::Check},
    {"CB_RDT", FIELD(ProgramRDT), Kind::Check},
    {"CB_ChkRDTMode", FIELD(CheckRDTResult), Kind::Check},
    {"CheckBox_QC", FIELD(DoQC), Kind::Check},
    {"CheckBox_DoCopyCompare", FIELD(DoCopyCompare), Kind::Check},
    {"CheckBox_CheckPCIeLane", FIELD(CheckPCIeLane), Kind::Check},
    {"CB_CheckTProg", FIELD(CheckTProg), Kind::Check},
    {"CB_SlcTProgSorting", FIELD(SlcTProgSorting), Kind::Check},
    {"CB_TlcTProgSorting", FIELD(TlcTProgSorting), Kind::Check},
    {"EDT_SlcTprog", FIELD(SLCTProgTime), Kind::Decimal},
    {"EDT_TlcTprog", FIELD(TLCTProgTime), Kind::Decimal},
    {"CB_SlcNsPercentage", FIELD(SlcNsPercentageCheck), Kind::Check},
    {"CMB_SlcNsPercentage", FIELD(SlcNsPercentage), Kind::SlcNsPercentage},
    {"CheckBox_DownloadRXMPISP", FIELD(DownloadRXMPISP), Kind::Check},
    // Identify/Solid State Disk.
    {"EDT_ModelName", FIELD(ModelName), Kind::FullText},
    {"CMB_UpdateSN", FIELD(SNRULE), Kind::Index},
    {"EDT_SNStart", FIELD(SERIALBEGIN), Kind::Text},
    {"EDT_SNEnd", FIELD(SERIALEND), Kind::Text},
    {"EDT_SNMask", FIELD(SERIALMASK), Kind::Text},
    {"ComboBox_SNLength", FIELD(SNINDEX), Kind::SerialLength},
    {"CheckBox_AutoDateMask", FIELD(EnableAutoDateMask), Kind::Check},
    {"Edit_MaskStartPos", FIELD(MaskStartPos), Kind::Text},
    {"Edit_MaskEndPos", FIELD(MaskEndPos), Kind::Text},
    {"Edit_HexChar", FIELD(HexChar), Kind::Text},
    {"Edit_FWRevision", FIELD(FWRevision), Kind::Text},
    {"ComboBox_CapacityMethod", FIELD(CapacityMethod), Kind::CapacityMethod},
    {"ComboBox_DiskSize", FIELD(DiskSizeIndex), Kind::Index},
    {"Edit_ManualCapacitySectors", FIELD(ManualSize), Kind::Text},
    {"CB_InternalIntv", FIELD(EnableInternalIntlv), Kind::Check},
    {"ComboBox_InternalIntv", FIELD(InternalIntlvIndex), Kind::Index},
    {"CB_ExternalIntv", FIELD(EnableExternalIntlv), Kind::Check},
    {"ComboBox_ExternalIntv", FIELD(ExternalIntlvIndex), Kind::Index},
    {"ComboBox_SpareRatio", FIELD(SpareRatioIndex), Kind::Index},
    {"ComboBox_PCIeSpeed", FIELD(PCIeSpeedIndex), Kind::Index},
    {"ComboBox_PCIeLane", FIELD(PCIeLaneIndex), Kind::Index},
    {"Edit_IEEE", FIELD(IEEE), Kind::Text},
    {"Edit_EUI64", FIELD(EUI64), Kind::Text},
    {"EDT_Guid", FIELD(GUID), Kind::Text},
    // Format Disk Setting.
    {"CB_Format", FIELD(FormatSet), Kind::Check},
    {"RB_FAT32", FIELD(FormatFS), Kind::FormatFileSystem},
    // CID.
    {"CB_EnThermalThrottle", FIELD(EnThermalThrottle), Kind::Check},
    {"CB_OutputUART", FIELD(EnOutputUART), Kind::Check},
    {"ComboBox_ASPMSupport", FIELD(ASPMSupport), Kind::Index},
    {"CB_ASPM_L11Support", FIELD(ASPM_L1_1), Kind::Check},
    {"CB_ASPM_L12Support", FIELD(ASPM_L1_2), Kind::Check},
    {"CheckBox_KeepCID", FIELD(FFUKeepCID), Kind::Check},
    {"Edit_PciVID", FIELD(PCIVendorID), Kind::Text},
    {"Edit_PciDID", FIELD(PCIDeviceID), Kind::Text},
    {"Edit_PciSSVID", FIELD(PCISubsystemVendorID), Kind::Text},
    {"Edit_PciSSID", FIELD(PCISubSystemID), Kind::Text},
    {"CheckBox_PreCR", FIELD(EnPreCR), Kind::Check, StoreWhen(&When<&Options::ShowPreCR>, 0)},
    {"ComboBox_PS0SysClock", FIELD(PS0SysClock), Kind::Index},
    {"ComboBox_PS0LDPCClock", FIELD(PS0LDPCClock), Kind::Index},
    {"ComboBox_PS0FlashClock", FIELD(PS0FlashClock), Kind::Index},
    {"ComboBox_MT1", FIELD(MT1), Kind::Index},
    {"ComboBox_MT2", FIELD(MT2), Kind::Index},
    {"ComboBox_MT3", FIELD(MT3), Kind::Index},
    {"ComboBox_NPSS", FIELD(NPSS), Kind::Index, StoreWhen(&When<&Options::EnModifyNPSS>, 0)},
    {"CheckBox_ModifyISPCID", FIELD(ModifyISPCID), Kind::Check, StoreWhen(&When<&Options::ShowModifyISPCID>, 1)},
    {"CheckBox_DisableHMB", FIELD(DisableHMB), Kind::Check, StoreWhen(&When<&Options::ShowDisableHMB>, 0)},
    {"CheckBox_EnableNameSpace", FIELD(MultiNameSpace), Kind::Check,
     StoreWhen(&When<&Options::ShowMultiNameSpace>, 0)},
    {"Edit_NVMeVID", FIELD(NVMeVendorID), Kind::Text},
    {"Edit_NVMeSSVID", FIELD(NVMeSSVID), Kind::Text},
    {"CheckBox_ModifyVDT", FIELD(ModifyVDT), Kind::Check, StoreWhen(&When<&Options::ShowModifyVDT>, 0)},
    {"CheckBox_ClockPowerManagement", FIELD(ClockPowerManagement), Kind::Check},
    {"ComboBox_SmartTemperature", FIELD(SmartTemperatureOption), Kind::Index,
     KeepUnless(&When<&Options::ShowSmartTemperature>)},
    {"Edit_SmartTemperatureValue", FIELD(SmartTemperatureValue), Kind::Text,
     KeepUnless(&When<&Options::ShowSmartTemperature>)},
    {"CheckBox_WatchDog", FIELD(WatchDog), Kind::Check, kHalvard},
    {"CheckBox_BackgroundGC", FIELD(BackgroundGC), Kind::Check, kHalvard},
    {"CheckBox_CacheRead", FIELD(CacheRead), Kind::Check, kHalvard},
    {"CheckBox_CacheProgram", FIELD(CacheProgram), Kind::Check, kHalvard},
    {"CheckBox_ReadScrub", FIELD(ReadScrub), Kind::Check, kHalvard},
    // The ASIC shutdown list has items only in the Halvard mode without Brevik; with Brevik the
    // list is empty and hidden, and the stored level stays as the file has it.
    {"ComboBox_ASIC_Level_SD", FIELD(AsicShutdown), Kind::Index, BothKeep(&HalvardWithoutBrevik)},
    {"ComboBox_OEMSecurity", FIELD(Security), Kind::Index, BothStore(&When<&Options::ShowSecurity>, 0)},
    {"CheckBox_SupportRPMB", FIELD(SupportRPMB), Kind::Check, BothStore(&When<&Options::ShowSupportRPMB>, 0)},
    {"CB_EnableAPSTA", FIELD(EnableAPSTA), Kind::Check, BothStore(&When<&Options::ShowEnableAPSTA>, 1)},
    {"CB_SupportATAPassThrough", FIELD(SupportATAPassthrough), Kind::Check,
     BothStore(&When<&Options::ShowATAPassThrough>, 0)},
    {"CB_IrstCmdEnable", FIELD(EnabledIrstPassthrough), Kind::Check,
     BothStore(&When<&Options::ShowIrstPassthrough>, 0)},
    {"CB_WriteProtect", FIELD(EnableWriteProtect), Kind::Check,
     BothStore(&When<&Options::ShowEnableWriteProtect>, 0)},
    {"CB_BdbScan", FIELD(EnableBdgScan), Kind::Check, BothStore(&When<&Options::ShowEnableBdgScan>, 0)},
    {"EDT_FixModeEraseCntTH", FIELD(FixModeEraseCntTH), Kind::UnsignedDecimal,
     BothKeep(&When<&Options::ShowFixModeEraseCntTH>)},
    {"CB_BypassExtPwrDn", FIELD(BypassExtPwrDn), Kind::Check, BothStore(&When<&Options::ShowBypassExtPwrDn>, 0)},
    // Security keys.
    {"CB_DownloadEfuseKey", FIELD(DownloadEfuseKey), Kind::Check, kEfuseSecurity},
    {"CB_ProgramEfuseKey", FIELD(ProgramEfuseKey), Kind::Check, kEfuseSecurity},
    {"CB_ProgramProductionKey", FIELD(ProgramProductionKey), Kind::Check, kEfuseSecurity},
    // Firmware authentication and copy compare.
    {"CB_EnFWAuthentication", FIELD(EnableFWAuth), Kind::Check},
    {"CheckBox_CCCleanCopyCompare", FIELD(ClearCopyCompare), Kind::Check},
    {"ComboBox_CCPattern", FIELD(Pattern), Kind::Index},
    {"RadioButton_CCRangeByPercent", FIELD(RangeType), Kind::CopyCompareRange},
    {"TrackBar_CCRangeByPercent", FIELD(Percentage), Kind::Position},
    {"TrackBar_CCRangeByMB", FIELD(MB), Kind::Position},
};

#undef FIELD
#undef ELEMENTS

int32_t ReadNumber(size_t offset, size_t width) { return ReadRecordNumber(MPParameter, offset, width); }
void WriteNumber(size_t offset, size_t width, int32_t value) { WriteRecordNumber(MPParameter, offset, width, value); }

template <class T>
T& Control(const toolkit::Form& window, const Binding& binding, int element) {
  return binding.count > 1 ? window.Find<T>(binding.control, element) : window.Find<T>(binding.control);
}

void RunChangeHandler(toolkit::ComboBox& list, toolkit::Component& sender) {
  if (list.OnChange) list.OnChange(sender);
}

int SlcNsPercentagePosition(int32_t value) {
  const int position = (value % 101) / 10;
  return position > 5 ? 6 : position;
}

// The item that showing selects for a position: none for a position beyond the list.
int ShownPosition(const toolkit::ComboBox& list, int position) {
  return position >= 0 && position < list.ItemCount() ? position : -1;
}

// A list stores the operator's choice only: while it stands where showing its field put it, the
// field keeps its value, so that a value the list cannot show (one beyond it, from a station
// whose lists are longer or from a file edited by hand) is saved as it was, never as -1 or as the
// item it was shown as. `fieldPosition` is the position that the field's value stands for.
bool Chosen(const toolkit::ComboBox& list, int fieldPosition) {
  return list.ItemIndex() != ShownPosition(list, fieldPosition);
}

void ShowRow(ParameterPage& form, const toolkit::Form& window, const Binding& b, int element,
             toolkit::Component& sender) {
  const size_t offset = b.offset + static_cast<size_t>(element) * b.width;
  switch (b.kind) {
    case Kind::Check:
      Control<toolkit::CheckBox>(window, b, element).SetChecked(ReadNumber(offset, b.width) != 0);
      break;
    case Kind::Index:
      Control<toolkit::ComboBox>(window, b, element).SetItemIndex(ReadNumber(offset, b.width));
      break;
    case Kind::Text:
    case Kind::FullText:
      Control<toolkit::Edit>(window, b, element).SetText(ReadRecordText(MPParameter, offset, b.width));
      break;
    case Kind::Decimal:
    case Kind::UnsignedDecimal:
      Control<toolkit::Edit>(window, b, element).SetText(platform::Format("%d", ReadNumber(offset, b.width)));
      break;
    case Kind::Position:
      Control<toolkit::TrackBar>(window, b, element).SetPosition(ReadNumber(offset, b.width));
      break;
    case Kind::PageOnly:
      break;
    case Kind::FlashList:
      form.CMB_FlashList.ClearItems();
      form.CMB_FlashList.AddItem(ReadRecordText(MPParameter, offset, b.width));
      form.CMB_FlashList.SetItemIndex(0);
      break;
    case Kind::SerialLength:
      form.ComboBox_SNLength.SetItemIndex(ReadNumber(offset, b.width));
      RunChangeHandler(form.ComboBox_SNLength, sender);
      break;
    case Kind::CapacityMethod:
      form.ComboBox_CapacityMethod.SetItemIndex(ReadNumber(offset, b.width));
      form.UpdateDiskSizeList();
      break;
    case Kind::SlcNsPercentage:
      form.CMB_SlcNsPercentage.SetItemIndex(SlcNsPercentagePosition(ReadNumber(offset, b.width)));
      break;
    case Kind::FormatFileSystem: {
      const int32_t fileSystem = ReadNumber(offset, b.width);
      (fileSystem == 0 ? form.RB_FAT32 : fileSystem == 1 ? form.RB_NTFS : form.RB_exFAT).SetChecked(true);
      break;
    }
    case Kind::CopyCompareRange:
      (ReadNumber(offset, b.width) != 0 ? form.RadioButton_CCRangeByMB : form.RadioButton_CCRangeByPercent)
          .SetChecked(true);
      break;
  }
}

void StoreRow(const ParameterPage& form, const toolkit::Form& window, const Binding& b, int element) {
  const size_t offset = b.offset + static_cast<size_t>(element) * b.width;
  switch (b.kind) {
    case Kind::Check:
    case Kind::PageOnly:
      WriteNumber(offset, b.width, Control<toolkit::CheckBox>(window, b, element).Checked() ? 1 : 0);
      break;
    case Kind::Index:
    case Kind::CapacityMethod: {
      const toolkit::ComboBox& list = Control<toolkit::ComboBox>(window, b, element);
      if (Chosen(list, ReadNumber(offset, b.width))) WriteNumber(offset, b.width, list.ItemIndex());
      break;
    }
    case Kind::Text:
      WriteRecordText(MPParameter, offset, b.width, Control<toolkit::Edit>(window, b, element).Text());
      break;
    case Kind::FullText:
      WriteRecordText(MPParameter, offset, b.width, Control<toolkit::Edit>(window, b, element).Text(), false);
      break;
    case Kind::Decimal: {
      const std::string text = Control<toolkit::Edit>(window, b, element).Text();
      WriteNumber(offset, b.width, ParseDecimalString(text, text.size()));
      break;
    }
    case Kind::UnsignedDecimal:
      WriteNumber(offset, b.width,
                  static_cast<int32_t>(ParseUnsignedDecimal(Control<toolkit::Edit>(window, b, element).Text(), 4)));
      break;
    case Kind::Position:
      WriteNumber(offset, b.width, Control<toolkit::TrackBar>(window, b, element).Position());
      break;
    case Kind::FlashList:
      WriteRecordText(MPParameter, offset, b.width, form.CMB_FlashList.Text());
      break;
    case Kind::SerialLength:
      // The length stays one the page offers, even with no length selected.
      MPParameter.SerialLength = SerialLengthOfListIndex(form.ComboBox_SNLength.ItemIndex());
      MPParameter.SNINDEX = MPParameter.SerialLength - kMinSerialLength;
      break;
    case Kind::SlcNsPercentage: {
      if (!Chosen(form.CMB_SlcNsPercentage, SlcNsPercentagePosition(ReadNumber(offset, b.width)))) break;
      const int32_t percentage = form.CMB_SlcNsPercentage.ItemIndex() * 10;
      WriteNumber(offset, b.width, percentage > 50 ? 100 : percentage);
      break;
    }
    case Kind::FormatFileSystem:
      WriteNumber(offset, b.width, form.RB_FAT32.Checked() ? 0 : form.RB_NTFS.Checked() ? 1 : 2);
      break;
    case Kind::CopyCompareRange:
      WriteNumber(offset, b.width, form.RadioButton_CCRangeByPercent.Checked() ? 0 : 1);
      break;
  }
}

}  // namespace

void ParameterPage::UpdateParameterPageUI(toolkit::Component& Sender) {
  CB_PsidSet.SetChecked(MPParameter.PSIDCheck != 0);
  EDT_PsidSet.SetText(MPParameter.PSIDInfo);
  EDT_MsidSet.SetText(MPParameter.MSIDInfo);
  CB_PsidFromFile.SetChecked(MPParameter.PSIDFromFile != 0);
  CheckBox_LoadConfigFrom.SetChecked(SystemIniSetting.IsLoadConfigFrom != 0);
  Edit_ConfigPath.SetText(platform::FieldText(SystemIniSetting.ConfigFromPath));
  // The controls whose handlers set other controls or the power-off flag start as on a fresh
  // page, the boxes cleared and the serial-number mask empty, so that what the handlers do
  // follows this record alone: a control left as the configuration shown before had it runs no
  // handler when this record sets it the same, and a box that its row clears runs its clearing
  // side ("Only Download SPI" cleared ticks "Pretest" and "Download ISP"). Every control those
  // handlers set is shown from the record by its own row below.
  for (toolkit::CheckBox* governing : {&CB_DownloadSPI, &CB_RDT, &CheckBox_DownloadRXMPISP}) {
    governing->SetChecked(false);
  }
  EDT_SNMask.Clear();
  for (const Binding& binding : kBindings) {
    if (binding.gate.open != nullptr && binding.gate.bothSides && !binding.gate.open(SystemIniSetting)) continue;
    for (int element = 0; element < binding.count; ++element) ShowRow(*this, window_, binding, element, Sender);
  }
}

void ParameterPage::UpdateParameterFromPageUI() {
  // The auto-date box keeps EnableAutoDateMask current while the page is edited; the stored
  // serial numbers then carry today's date, which the mask's change handler writes into them.
  if (MPParameter.EnableAutoDateMask != 0 && EDT_SNMask.OnChange) EDT_SNMask.OnChange(EDT_SNMask);
  for (const Binding& binding : kBindings) {
    const Gate& gate = binding.gate;
    if (gate.open != nullptr && !gate.open(SystemIniSetting)) {
      if (!gate.untouched) WriteNumber(binding.offset, binding.width, gate.value);
      continue;
    }
    for (int element = 0; element < binding.count; ++element) StoreRow(*this, window_, binding, element);
  }
}
