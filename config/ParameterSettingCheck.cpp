// The checks before a configuration is saved: flash parts that cannot run the fastest flash
// clocks, and the range of the fixed SMART temperature.

#include <string_view>

#include "config/ParameterPage.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/MessageFunctions.h"
#include "platform/Convert.h"
#include "platform/FixedText.h"

namespace {

// Flash clock positions from "325 Mhz(DDR-650)" on.
constexpr int32_t kFirstFastFlashClock = 5;

// The refusal for a part that cannot run a fast clock, first matching maker first; null when the
// part can.
const char* FastClockRefusal(std::string_view part) {
  auto has = [part](std::string_view text) { return part.find(text) != std::string_view::npos; };
  if (has("Toshiba") && !has("bics4")) {
    return "Toshiba flash cannot support Flash Clock > 325Mhz, please select other setting!";
  }
  if (has("Hynix")) return "Hynix flash cannot support Flash Clock > 325Mhz, please select other setting!";
  if (has("Sandisk")) return "Sandisk flash cannot support Flash Clock > 325Mhz, please select other setting!";
  if (has("Samsung")) return "Samsung flash cannot support Flash Clock > 325Mhz, please select other setting!";
  return nullptr;
}

}  // namespace

bool CheckParameterSettingValid() {
  if (MPParameter.FlashClock >= kFirstFastFlashClock) {
    if (const char* refusal = FastClockRefusal(platform::FieldText(MPParameter.FlashPartNum))) {
      ShowWarningMessage(refusal);
      return false;
    }
  }
  if (SystemIniSetting.ShowSmartTemperature != 0 && SystemIniSetting.Halvard == 0) {
    // A value that is no whole number raises ConvertError, which ends the save with its message.
    const int32_t degrees = platform::StrToInt(platform::FieldText(MPParameter.SmartTemperatureValue));
    if (degrees < 0 || degrees > 100) {
      ShowWarningMessage("Smart Temperature Value Must be 0~100, Please Modify Setting!");
      return false;
    }
  }
  return true;
}
