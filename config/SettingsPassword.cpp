/*
 * Checks a typed settings password against the stored one and builds the salted PBKDF2 text in
 * which a password can be stored. That text carries its own iteration count and salt, so parsing
 * it yields what is needed to repeat the derivation for the typed text. SettingsPasswordAccepted
 * chooses the source of the stored value, and PasswordMatches chooses between hash and plain
 * comparison by the prefix.
 */
#include "config/SettingsPassword.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Random.h"
#include "platform/Sha256.h"

namespace {

// The trailing '$' belongs to the prefix, so the text after it starts directly with the iteration
// count.
constexpr std::string_view kHashPrefix = "pbkdf2-sha256$";
constexpr size_t kSaltSize = 16;
constexpr size_t kHashSize = 32;
constexpr size_t kMaxSaltSize = 64;

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Reads two digits per byte, high digit first: "1f" gives 1 << 4 | 15 = 31. Empty text, an odd
// length or a character that is no hexadecimal digit gives no value.
std::optional<std::vector<uint8_t>> ParseHex(std::string_view text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return bytes;
}

struct PasswordHash {
  uint32_t iterations;
  std::vector<uint8_t> salt;
  std::vector<uint8_t> hash;
};

// "<iterations>$<salt>$<hash>" after the prefix.
std::optional<PasswordHash> ParsePasswordHash(std::string_view stored) {
  if (!IsPasswordHash(stored)) return std::nullopt;
  std::string_view rest = stored.substr(kHashPrefix.size());
  const size_t first = rest.find('$');
  // A missing first '$' passes npos on to second, so the single test below covers both separators.
  const size_t second = first == std::string_view::npos ? first : rest.find('$', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view count = rest.substr(0, first);
  // Eight digits reach at most 99999999, so the uint32_t arithmetic below cannot overflow before
  // the iteration limit is checked.
  if (count.empty() || count.size() > 8) return std::nullopt;
  uint32_t iterations = 0;
  for (char c : count) {
    if (c < '0' || c > '9') return std::nullopt;
    iterations = iterations * 10 + static_cast<uint32_t>(c - '0');
  }
  // For "1000$0a0b$..." first is 4 and second is 9, so the salt is the 4 characters from position
  // 5. A further '$' would fall into the hash text and fail as hexadecimal.
  auto salt = ParseHex(rest.substr(first + 1, second - first - 1));
  auto hash = ParseHex(rest.substr(second + 1));
  // The hash must have exactly kHashSize bytes, because PasswordMatches derives as many bytes as
  // the stored hash holds.
  if (iterations == 0 || iterations > kMaxPasswordHashIterations || !salt || salt->size() > kMaxSaltSize || !hash ||
      hash->size() != kHashSize) {
    return std::nullopt;
  }
  return PasswordHash{iterations, std::move(*salt), std::move(*hash)};
}

}  // namespace

std::string SettingsPasswordPath() { return GetExeFolder() + "Password.ini"; }

std::string MakePasswordHash(std::string_view password, uint32_t iterations) {
  std::array<uint8_t, kSaltSize> salt;
  // The new salt makes two calls with the same password give different texts, so a password is
  // checked with PasswordMatches and not by comparing two results.
  platform::RandomBytes(salt);
  const std::vector<uint8_t> hash = platform::Pbkdf2HmacSha256(AsBytes(password), salt, iterations, kHashSize);
  return std::string(kHashPrefix) + std::to_string(iterations) + "$" + platform::HexText(salt) + "$" +
         platform::HexText(hash);
}

bool IsPasswordHash(std::string_view stored) { return stored.starts_with(kHashPrefix); }

bool PasswordMatches(std::string_view stored, std::string_view typed) {
  if (!IsPasswordHash(stored)) return stored == typed;
  const std::optional<PasswordHash> hash = ParsePasswordHash(stored);
  // A damaged hash is refused here and does not fall back to the plain comparison above.
  if (!hash) return false;
  // Uses the stored iteration count, so hashes made with another count still match after
  // kPasswordHashIterations changes.
  const std::vector<uint8_t> derived =
      platform::Pbkdf2HmacSha256(AsBytes(typed), hash->salt, hash->iterations, hash->hash.size());
  return platform::EqualInConstantTime(derived, hash->hash);
}

bool SettingsPasswordAccepted(std::string_view typed) {
  // While the option is set, Password.ini is not consulted, even when the typed text does not
  // match.
  if (SystemIniSetting.ENABLENEWPSD != 0) return PasswordMatches(SystemIniSetting.NEWPASSWORDSTR, typed);
  const std::string path = SettingsPasswordPath();
  const std::string stored = platform::FileExists(path)
                                 ? platform::IniFile(path).ReadString(kPasswordSection, kDefaultPasswordKey, "")
                                 : std::string();
  // Needed ahead of PasswordMatches, which would compare a value without the prefix as plain text.
  if (!ParsePasswordHash(stored)) {
    platform::OutputDebugString("[RUReze] Password.ini holds no password hash as DefaultPassword");
    return false;
  }
  return PasswordMatches(stored, typed);
}
