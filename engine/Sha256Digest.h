#pragma once
// The SHA-256 digest of a run's images and packages, in the form the ISP finishing, the
// worker's ISP download and the Linux tool's packages take it.

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr size_t kSha256DigestSize = 32;

// The digest of the data; byte 0 is the first byte of the SHA-256 output.
void Sha256Digest(std::span<const uint8_t> data, std::span<uint8_t, kSha256DigestSize> digest);
