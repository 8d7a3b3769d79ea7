#pragma once
// The settings password, which unlocks the parameter page and the light-switch page. While
// [FUNCTION] ENABLENEWPSD is set it is [FUNCTION] NEWPASSWORDSTR of System.ini; otherwise it is
// DefaultPassword, a setting of the installation kept outside System.ini, in the program
// folder's Password.ini under [PASSWORD].
//
// A stored password may be a salted hash, "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt and
// PBKDF2-HMAC-SHA-256 value in hexadecimal), which is compared by hash. NEWPASSWORDSTR may also
// hold the password itself, compared as it stands; DefaultPassword counts only as a hash, so
// an installation without one accepts no default password. No password is ever logged.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kPasswordSection = "PASSWORD";
inline constexpr std::string_view kDefaultPasswordKey = "DefaultPassword";
inline constexpr uint32_t kPasswordHashIterations = 100000;
// The most iterations a stored hash may ask for, so that a damaged value cannot stall the station.
inline constexpr uint32_t kMaxPasswordHashIterations = 10000000;

// The program folder's Password.ini.
std::string SettingsPasswordPath();

// The stored form of a password, with a fresh random salt.
std::string MakePasswordHash(std::string_view password, uint32_t iterations = kPasswordHashIterations);

// True when the stored value is written in the hashed form (whether or not it is well formed).
bool IsPasswordHash(std::string_view stored);

// The typed text against a stored value: by hash when the value is hashed (a malformed hash
// matches nothing), else as equal texts, case-sensitively.
bool PasswordMatches(std::string_view stored, std::string_view typed);

// The typed text against the settings password that the station options choose.
bool SettingsPasswordAccepted(std::string_view typed);
