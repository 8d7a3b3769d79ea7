/*
 * Runs CheckParameterSettingValid over the global record MPParameter and the options in
 * SystemIniSetting. A refused setting must return false and tell its message, while an accepted
 * one returns true without a message. Smart temperature text that is no number takes a third way
 * out and throws.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/ParameterPage.h"
#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "platform/Convert.h"
#include "platform/FixedText.h"
#include "tests/config/MainWindowPagesTest.h"

namespace {

class ParameterSettingCheckTest : public test_support::MainWindowPagesTest {};

TEST_F(ParameterSettingCheckTest, RefusedValuesAreToldAndAcceptedOnesPass) {
  // The flash rule looks at both the part number and the clock: the Hynix part passes at 4 and is
  // refused at 5. Letter case counts, since hynix_lower_case passes at 7. Sandisk_Samsung holds
  // two maker names, yet only the Sandisk message is told.
  struct Case {
    const char* part;
    int32_t clock;
    int32_t showSmartTemperature;
    int32_t halvard;
    const char* smartValue;
    const char* refusal;  // null: accepted
  } cases[] = {
      {"H27Q_Hynix_TLC", 5, 0, 0, "", "Hynix flash cannot support Flash Clock > 325Mhz, please select other setting!"},
      {"H27Q_Hynix_TLC", 4, 0, 0, "", nullptr},
      {"Toshiba_BiCS3", 7, 0, 0, "", "Toshiba flash cannot support Flash Clock > 325Mhz, please select other setting!"},
      {"Toshiba_bics4_TLC", 5, 0, 0, "", nullptr},
      {"Sandisk_Samsung", 6, 0, 0, "", "Sandisk flash cannot support Flash Clock > 325Mhz, please select other setting!"},
      {"Samsung_V5", 5, 0, 0, "", "Samsung flash cannot support Flash Clock > 325Mhz, please select other setting!"},
      {"Micron_B27A", 7, 0, 0, "", nullptr},
      {"hynix_lower_case", 7, 0, 0, "", nullptr},
      {"Micron_B27A", 0, 1, 0, "150", "Smart Temperature Value Must be 0~100, Please Modify Setting!"},
      {"Micron_B27A", 0, 1, 0, "-1", "Smart Temperature Value Must be 0~100, Please Modify Setting!"},
      {"Micron_B27A", 0, 1, 0, "100", nullptr},
      {"Micron_B27A", 0, 1, 0, "0", nullptr},
      {"Micron_B27A", 0, 1, 1, "150", nullptr},  // the Halvard mode has no such limit
      {"Micron_B27A", 0, 0, 0, "abc", nullptr},  // not checked without the option
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + " clock " + std::to_string(c.clock) + " smart " + c.smartValue);
    // Clearing the record keeps one row's fields out of the next. SystemIniSetting is not cleared,
    // so both of its options are assigned in every row.
    MPParameter.Clear();
    platform::CopyToField(MPParameter.FlashPartNum, c.part);
    MPParameter.FlashClock = c.clock;
    platform::CopyToField(MPParameter.SmartTemperatureValue, c.smartValue);
    SystemIniSetting.ShowSmartTemperature = c.showSmartTemperature;
    SystemIniSetting.Halvard = c.halvard;
    bool accepted = false;
    // OkEachMessage returns the messages, so the lambda has to carry the check's own result out
    // through accepted.
    const auto told = OkEachMessage(c.refusal != nullptr ? 1 : 0, [&] { accepted = CheckParameterSettingValid(); });
    EXPECT_EQ(accepted, c.refusal == nullptr);
    // Calling front() on an empty vector is undefined, hence the test for a message before its
    // text is compared.
    if (c.refusal != nullptr && !told.empty()) {
      EXPECT_EQ(told.front(), c.refusal);
    }
  }
}

TEST_F(ParameterSettingCheckTest, SmartTemperatureThatIsNoNumberFailsTheSave) {
  SystemIniSetting.ShowSmartTemperature = 1;
  // The same "abc" passes in the table above while the option is off. "12x" shows that leading
  // digits are not enough.
  for (const char* value : {"", "abc", "12x"}) {
    platform::CopyToField(MPParameter.SmartTemperatureValue, value);
    EXPECT_THROW(CheckParameterSettingValid(), platform::ConvertError) << value;
  }
}

}  // namespace
