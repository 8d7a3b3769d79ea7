/*
 * Checks how a settings password is stored, compared and chosen. The first tests pass strings
 * straight to the hashing and matching functions. The last one sets the password options in the
 * global SystemIniSetting, lays out a Password.ini and lets SettingsPasswordAccepted find the
 * password that counts. Hashes are made during the run and differ each time, so the tests check
 * them by matching and by their form, not against fixed text.
 */
#include "config/SettingsPassword.h"

#include <gtest/gtest.h>

#include <string>

#include "config/SystemIni.h"
#include "platform/Files.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Few iterations keep the tests fast; the form is the same.
constexpr uint32_t kTestIterations = 10;

TEST(SettingsPasswordTest, StoredValuesAreComparedByHashOrAsTheyStand) {
  const std::string hashed = MakePasswordHash("Qv", kTestIterations);
  struct Case {
    std::string stored;
    std::string typed;
    bool matches;
  };
  // The malformed rows each break one part of the form prefix, iterations, salt, hash: an
  // iteration count of 0, a salt that is not hexadecimal, a hash of 62 digits where 64 are needed,
  // or parts left out.
  const Case cases[] = {
      {hashed, "Qv", true},
      {hashed, "qv", false},  // letter case counts
      {hashed, "Xv", false},  // a difference in the first byte alone
      {hashed, "Qv ", false},
      {hashed, "", false},
      {hashed, hashed, false},  // the stored form is no password
      {"Qv", "Qv", true},       // a plain value, as older System.ini files hold it
      {"Qv", "QV", false},
      {"Qv", "Xv", false},
      {"", "", true},
      {"", "x", false},
      // Malformed hashes match nothing, not even their own text.
      {"pbkdf2-sha256$", "", false},
      {"pbkdf2-sha256$", "pbkdf2-sha256$", false},
      {"pbkdf2-sha256$0$00$" + std::string(64, '0'), "", false},
      {"pbkdf2-sha256$10$zz$" + std::string(64, '0'), "", false},
      {"pbkdf2-sha256$10$00$" + std::string(62, '0'), "", false},
      {"pbkdf2-sha256$99999999$00$" + std::string(64, '0'), "", false},  // more iterations than allowed
      {"pbkdf2-sha256$10$00", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PasswordMatches(c.stored, c.typed), c.matches) << "'" << c.stored << "' against '" << c.typed << "'";
  }
}

TEST(SettingsPasswordTest, EachHashHasItsOwnSaltAndNoTraceOfThePassword) {
  const std::string first = MakePasswordHash("secret-pw", kTestIterations);
  const std::string second = MakePasswordHash("secret-pw", kTestIterations);
  EXPECT_TRUE(IsPasswordHash(first));
  EXPECT_TRUE(first.starts_with("pbkdf2-sha256$10$"));
  // The prefix with its count takes 17 characters, the salt 32, the separator 1 and the hash 64,
  // which makes 114.
  EXPECT_EQ(first.size(), std::string("pbkdf2-sha256$10$").size() + 32 + 1 + 64);
  // The same password gives two texts, so stored hashes cannot be compared with each other;
  // PasswordMatches has to be asked, as below.
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find("secret"), std::string::npos);
  EXPECT_TRUE(PasswordMatches(first, "secret-pw"));
  EXPECT_TRUE(PasswordMatches(second, "secret-pw"));
  EXPECT_FALSE(IsPasswordHash("secret-pw"));
}

class SettingsPasswordSourceTest : public test_support::StationFolderTest {
 protected:
  // The settings are global, so the password options set here would otherwise carry over into
  // later tests.
  ~SettingsPasswordSourceTest() override { SystemIniSetting = __SYSTEM_INI{}; }
};

// ENABLENEWPSD chooses NEWPASSWORDSTR (hashed or plain) over the installation's
// DefaultPassword, which counts only in its hashed form.
TEST_F(SettingsPasswordSourceTest, TheOptionsChooseThePassword) {
  // The two sources hold different passwords, so the entry that is accepted tells which source was
  // used.
  const std::string defaultHash = MakePasswordHash("Df", kTestIterations);
  const std::string newHash = MakePasswordHash("Nw", kTestIterations);
  struct Case {
    const char* what;
    int32_t enableNew;
    std::string newPassword;
    const char* passwordFile;  // null: no Password.ini
    std::string typed;
    bool accepted;
  };
  const std::string defaultFile = "[PASSWORD]\r\nDefaultPassword=" + defaultHash + "\r\n";
  // An empty entry is accepted in one case: the new password is on and is itself empty. With it
  // off, a missing Password.ini or key accepts nothing, not even an empty entry.
  const Case cases[] = {
      {"default password", 0, "Nw", defaultFile.c_str(), "Df", true},
      {"new password while it is off", 0, "Nw", defaultFile.c_str(), "Nw", false},
      {"empty entry with a default password", 0, "", defaultFile.c_str(), "", false},
      {"no Password.ini", 0, "", nullptr, "", false},
      {"no DefaultPassword key", 0, "", "[PASSWORD]\r\n", "", false},
      {"plain DefaultPassword", 0, "", "[PASSWORD]\r\nDefaultPassword=Df\r\n", "Df", false},
      {"plain new password", 1, "Nw", defaultFile.c_str(), "Nw", true},
      {"default password while the new one is on", 1, "Nw", defaultFile.c_str(), "Df", false},
      {"hashed new password", 1, newHash, defaultFile.c_str(), "Nw", true},
      {"hashed new password, wrong entry", 1, newHash, defaultFile.c_str(), "nw", false},
      {"empty new password, empty entry", 1, "", nullptr, "", true},
      {"empty new password, some entry", 1, "", nullptr, "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemIniSetting.ENABLENEWPSD = c.enableNew;
    SystemIniSetting.NEWPASSWORDSTR = c.newPassword;
    if (c.passwordFile != nullptr) {
      WriteFile("Password.ini", c.passwordFile);
    } else {
      // An earlier row has left its Password.ini in the folder.
      platform::DeleteFile(InFolder("Password.ini"));
    }
    EXPECT_EQ(SettingsPasswordAccepted(c.typed), c.accepted);
  }
}

}  // namespace
