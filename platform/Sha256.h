#pragma once
// SHA-256 (FIPS 180-4), HMAC-SHA-256 (RFC 2104) and PBKDF2 with HMAC-SHA-256 (RFC 8018), for
// digests of images and packages and for stored password hashes; computed by libcrypto.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct evp_md_ctx_st;

namespace platform {

using Sha256Digest = std::array<uint8_t, 32>;

// A digest computed piece by piece: Update as often as needed, then Final once.
class Sha256 {
 public:
  Sha256();
  void Update(std::span<const uint8_t> data);
  void Update(std::string_view text) {
    Update(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // The digest of everything given so far; the object is spent afterwards.
  Sha256Digest Final();

 private:
  struct ContextDeleter {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
};

Sha256Digest Sha256Of(std::span<const uint8_t> data);
Sha256Digest Sha256Of(std::string_view text);

Sha256Digest HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> message);

// The derived key of the given length; iterations of at least 1.
std::vector<uint8_t> Pbkdf2HmacSha256(std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                      uint32_t iterations, size_t length);

// Lower-case hexadecimal digits, two a byte.
std::string HexText(std::span<const uint8_t> bytes);

// True when the bytes are equal; the time taken does not depend on where they differ.
bool EqualInConstantTime(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace platform
