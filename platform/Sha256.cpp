/*
 * Wraps libcrypto's digest, HMAC and key derivation calls so that a failure becomes an exception
 * and a returned value is complete. Sha256 holds a context for data that comes in pieces, while
 * the free functions do their work in one call and keep no state. Inputs pass through DataOf
 * before libcrypto sees them, and lengths it takes as int are checked before they are cast.
 */
#include "platform/Sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <limits>
#include <new>

namespace platform {

namespace {

// libcrypto fails only when it cannot allocate or its sizes are exceeded.
void Require(bool done) {
  if (!done) throw std::bad_alloc();
}

// An empty span may carry no pointer, which some of libcrypto's functions refuse.
const uint8_t* DataOf(std::span<const uint8_t> bytes) {
  // Static, because the returned pointer must stay valid after this function returns.
  static constexpr uint8_t kNothing = 0;
  return bytes.empty() ? &kNothing : bytes.data();
}

}  // namespace

void Sha256::ContextDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  // The null test comes first, so a failed allocation never reaches the init call. If this throws,
  // the member context_ is already built and frees its context.
  Require(context_ != nullptr && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1);
}

void Sha256::Update(std::span<const uint8_t> data) {
  Require(EVP_DigestUpdate(context_.get(), DataOf(data), data.size()) == 1);
}

Sha256Digest Sha256::Final() {
  Sha256Digest digest{};
  unsigned int length = 0;
  Require(EVP_DigestFinal_ex(context_.get(), digest.data(), &length) == 1 && length == digest.size());
  return digest;
}

Sha256Digest Sha256Of(std::span<const uint8_t> data) {
  Sha256Digest digest{};
  unsigned int length = 0;
  Require(EVP_Digest(DataOf(data), data.size(), digest.data(), &length, EVP_sha256(), nullptr) == 1);
  return digest;
}

Sha256Digest Sha256Of(std::string_view text) {
  return Sha256Of(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Sha256Digest HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> message) {
  Sha256Digest mac{};
  unsigned int length = 0;
  // The length is tested before the cast, since a key longer than an int can hold would arrive as
  // a wrong length.
  Require(key.size() <= static_cast<size_t>(std::numeric_limits<int>::max()) &&
          HMAC(EVP_sha256(), DataOf(key), static_cast<int>(key.size()), DataOf(message), message.size(), mac.data(),
               &length) != nullptr);
  return mac;
}

std::vector<uint8_t> Pbkdf2HmacSha256(std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                      uint32_t iterations, size_t length) {
  std::vector<uint8_t> derived(length);
  // An empty vector may have no data pointer to write to, so nothing is asked of libcrypto.
  if (length == 0) return derived;
  constexpr size_t kLargest = static_cast<size_t>(std::numeric_limits<int>::max());
  Require(password.size() <= kLargest && salt.size() <= kLargest && length <= kLargest &&
          iterations <= static_cast<uint32_t>(std::numeric_limits<int>::max()));
  // An iteration count of 0 is raised to 1.
  Require(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(DataOf(password)), static_cast<int>(password.size()),
                            DataOf(salt), static_cast<int>(salt.size()), static_cast<int>(std::max<uint32_t>(iterations, 1)),
                            EVP_sha256(), static_cast<int>(length), derived.data()) == 1);
  return derived;
}

std::string HexText(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) {
    // High half first: the byte 0x3C gives "3c".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

bool EqualInConstantTime(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  // Both spans must be equally long before the compare, which reads a.size() bytes from each. A
  // difference in length therefore returns at once.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace platform
