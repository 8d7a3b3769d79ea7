// The parameter page's lists, filled once when the main window is created, and the capacity
// controls, which follow the chosen capacity method.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/ParameterLists.h"
#include "config/ParameterPage.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/FlashDatabase.h"
#include "platform/FixedText.h"
#include "toolkit/Application.h"

namespace {

// Clearing first means a refill replaces the items rather than appending duplicates. The selection
// comes last because it is a position among the items just added.
void Fill(toolkit::ComboBox& list, std::span<const std::string_view> items, int32_t selected) {
  list.ClearItems();
  for (std::string_view item : items) list.AddItem(item);
  list.SetItemIndex(selected);
}

// A ParameterList carries its own starting position, so callers of this overload pass none.
void Fill(toolkit::ComboBox& list, const ParameterList& items) { Fill(list, items.items, items.defaultIndex); }

void Fill(toolkit::ComboBox& list, const std::vector<std::string>& items, int32_t selected) {
  list.ClearItems();
  list.SetItems(items);
  list.SetItemIndex(selected);
}

// The sizes depend on both the capacity method and the ShowMoreIDEMA option. Every refill ends on
// the first size, so a caller that wants the stored size must select it afterwards.
void FillDiskSizes(toolkit::ComboBox& list, int32_t capacityMethod) {
  list.ClearItems();
  for (const DiskSizeItem& size : DiskSizeList(capacityMethod, SystemIniSetting.ShowMoreIDEMA != 0)) {
    list.AddItem(size.text);
  }
  list.SetItemIndex(0);
}

}  // namespace

// SystemIniSetting has to be loaded before this runs, since its options decide which items several
// lists receive. The lists must in turn be filled before UpdateParameterPageUI shows a record,
// because the record holds positions in them, not texts.
void ParameterPage::ParameterPageInit() {
  SolidStateDiskSettingInit();
  PretestSettingInit();
  CIDSettingInit();
  CopyCompareSettingInit();
  // Sized from the record's own field and zeroed, so the text is empty if nothing is written into
  // it.
  char sectionName[sizeof(FlashRecord::SectionName)] = {};
  ReadFlashDbSectionName(sectionName);
  Edit_DataBaseVer.SetText(platform::FieldText(sectionName));
}

void ParameterPage::SolidStateDiskSettingInit() {
  const __SYSTEM_INI& options = SystemIniSetting;
  Fill(CMB_UpdateSN, kUpdateSnItems, 0);
  Fill(ComboBox_SNLength, SerialLengthItems(), 0);
  Fill(ComboBox_CapacityMethod, CapacityMethodList(options.ShowSLCModeSize != 0));
  // The page starts with the default method's sizes; showing a record rebuilds the list for that
  // record's method.
  LoadDiskSizeListAuto();
  Fill(ComboBox_InternalIntv, kInterleaveList);
  Fill(ComboBox_ExternalIntv, kInterleaveList);
  Fill(ComboBox_SpareRatio, SpareRatioList(options.Brevik != 0));
  Fill(ComboBox_PCIeSpeed, kPcieSpeedList);
  Fill(ComboBox_PCIeLane, kPcieLaneList);
}

void ParameterPage::PretestSettingInit() {
  Fill(ComboBox_PretestOption, PretestOptionList(SystemIniSetting.EnProductionMode != 0));
  Fill(ComboBox_FormFactor, kFormFactorList);
  Fill(ComboBox_FlashClock, kFlashClockList);
  Fill(ComboBox_ScanBadCount, kScanBadCountList);
}

void ParameterPage::CIDSettingInit() {
  Fill(ComboBox_ASPMSupport, kAspmSupportList);
  Fill(ComboBox_PS0SysClock, kPs0SysClockList);
  Fill(ComboBox_PS0LDPCClock, kPs0ClockList);
  Fill(ComboBox_PS0FlashClock, kPs0ClockList);
  // The Halvard mode without Brevik names the three thresholds by what they guard.
  const bool halvardWithoutBrevik = SystemIniSetting.Halvard != 0 && SystemIniSetting.Brevik == 0;
  // Captions are replaced in this mode only; otherwise the labels keep those they already have.
  if (halvardWithoutBrevik) {
    Label_MT1.SetCaption("Nand Lvl 3");
    Label_MT2.SetCaption("Nand Lvl SD");
    Label_MT3.SetCaption("ASIC Lvl 3");
  }
  // The same flag picks the captions and the upper ends, so each threshold's range matches its
  // label.
  const TemperatureListEnds ends = TemperatureListUpperEnds(halvardWithoutBrevik);
  Fill(ComboBox_MT1, TemperatureItems(ends.mt1), 0);
  Fill(ComboBox_MT2, TemperatureItems(ends.mt2), 0);
  Fill(ComboBox_MT3, TemperatureItems(ends.mt3), 0);
  Fill(ComboBox_ASIC_Level_SD, TemperatureItems(ends.asicLevelSd), 0);
  Fill(ComboBox_NPSS, kNpssList);
  Fill(ComboBox_SmartTemperature, kSmartTemperatureList);
  Fill(ComboBox_OEMSecurity, kOemSecurityList);
}

void ParameterPage::CopyCompareSettingInit() { Fill(ComboBox_CCPattern, kCopyComparePatternList); }

void ParameterPage::LoadDiskSizeListAuto() { FillDiskSizes(ComboBox_DiskSize, kCapacityDefault); }
void ParameterPage::LoadDiskSizeListIdema() { FillDiskSizes(ComboBox_DiskSize, kCapacityIdema); }
void ParameterPage::LoadDiskSizeListFixed() { FillDiskSizes(ComboBox_DiskSize, kCapacitySlcMode); }

// The selection is taken from MPParameter, not from the list, so a size picked on the page but not
// yet stored is lost when the method changes. Both manual methods, and no method selected, get the
// default sizes.
void ParameterPage::UpdateDiskSizeList() {
  toolkit::ComboBox& list = ComboBox_DiskSize;
  const int32_t method = ComboBox_CapacityMethod.ItemIndex();
  const int32_t stored = MPParameter.DiskSizeIndex;
  if (method == kCapacityIdema) {
    LoadDiskSizeListIdema();
    list.SetItemIndex(stored);  // a stored size beyond this list selects nothing
    return;
  }
  if (method == kCapacitySlcMode) {
    LoadDiskSizeListFixed();
  } else {
    LoadDiskSizeListAuto();
  }
  // With 6 items a stored 5 is selected; with 5 items it lies beyond the end and the first size is
  // selected instead.
  list.SetItemIndex(list.ItemCount() > stored ? stored : 0);
}

// Starts from the state for a listed size, then swaps the list for the edit field if the method is
// manual. The labels are set last, as they copy the state of their controls.
void ParameterPage::SetCapacityCondition() {
  const int32_t method = ComboBox_CapacityMethod.ItemIndex();
  ComboBox_DiskSize.SetEnabled(true);
  Edit_ManualCapacitySectors.SetEnabled(false);
  if (method == kCapacityManual || method == kCapacityManualIdema) {
    ComboBox_DiskSize.SetEnabled(false);
    Label_DiskSize.SetEnabled(false);
    Edit_ManualCapacitySectors.SetEnabled(true);
    // The unit of the typed capacity depends on the method: sectors for kCapacityManual, GB for
    // kCapacityManualIdema.
    Label_Sectors.SetCaption(method == kCapacityManual ? "sectors" : "GB");
  }
  Label_DiskSize.SetEnabled(ComboBox_DiskSize.Enabled());
  Label_SetCapacityManual.SetEnabled(Edit_ManualCapacitySectors.Enabled());
  Label_Sectors.SetEnabled(Edit_ManualCapacitySectors.Enabled());
  // Pending events are handled before this returns, so other handlers can run inside this call.
  toolkit::Application::Instance().ProcessMessages();
}

void ParameterPage::ComboBox_CapacityMethodChange(toolkit::Component&) {
  UpdateDiskSizeList();
  SetCapacityCondition();
}
