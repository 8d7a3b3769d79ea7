/*
 * Hashes the whole span in one call and copies the result into the caller's buffer.
 */
#include "engine/Sha256Digest.h"

#include <algorithm>

#include "platform/Sha256.h"

void Sha256Digest(std::span<const uint8_t> data, std::span<uint8_t, kSha256DigestSize> digest) {
  const platform::Sha256Digest value = platform::Sha256Of(data);
  std::copy(value.begin(), value.end(), digest.begin());
}
