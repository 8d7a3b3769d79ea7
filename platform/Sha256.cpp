#include "platform/Sha256.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr uint32_t RotateRight(uint32_t value, int bits) { return value >> bits | value << (32 - bits); }

uint32_t LoadBigEndian(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

void StoreBigEndian(uint32_t value, uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// HMAC with the key's inner and outer pads hashed once, so that each further message costs
// only its own blocks (PBKDF2 runs thousands of them).
class HmacSha256Key {
 public:
  explicit HmacSha256Key(std::span<const uint8_t> key) {
    std::array<uint8_t, Sha256::kBlockSize> block{};
    if (key.size() > block.size()) {
      const Sha256Digest digest = Sha256Of(key);
      std::copy(digest.begin(), digest.end(), block.begin());
    } else {
      std::copy(key.begin(), key.end(), block.begin());
    }
    std::array<uint8_t, Sha256::kBlockSize> pad{};
    for (size_t i = 0; i < block.size(); ++i) pad[i] = block[i] ^ 0x36;
    inner_.Update(pad);
    for (size_t i = 0; i < block.size(); ++i) pad[i] = block[i] ^ 0x5c;
    outer_.Update(pad);
  }

  Sha256Digest Mac(std::span<const uint8_t> first, std::span<const uint8_t> second = {}) const {
    Sha256 inner = inner_;
    inner.Update(first);
    inner.Update(second);
    const Sha256Digest innerDigest = inner.Final();
    Sha256 outer = outer_;
    outer.Update(innerDigest);
    return outer.Final();
  }

 private:
  Sha256 inner_;
  Sha256 outer_;
};

}  // namespace

Sha256::Sha256() : state_(kInitialState) {}

void Sha256::Update(std::span<const uint8_t> data) {
  if (data.empty()) return;
  length_ += data.size();
  size_t at = 0;
  if (buffered_ > 0) {
    const size_t taken = std::min(data.size(), kBlockSize - buffered_);
    std::memcpy(buffer_.data() + buffered_, data.data(), taken);
    buffered_ += taken;
    at = taken;
    if (buffered_ < kBlockSize) return;
    Compress(buffer_.data());
    buffered_ = 0;
  }
  for (; data.size() - at >= kBlockSize; at += kBlockSize) Compress(data.data() + at);
  if (at < data.size()) {
    buffered_ = data.size() - at;
    std::memcpy(buffer_.data(), data.data() + at, buffered_);
  }
}

Sha256Digest Sha256::Final() {
  // The message, one 1 bit, zeros up to 8 bytes before a block's end, the bit length.
  const uint64_t bitLength = length_ * 8;
  std::array<uint8_t, kBlockSize + 8> padding{};
  padding[0] = 0x80;
  const size_t zeros = (buffered_ < 56 ? 56 : 120) - buffered_;
  for (int i = 0; i < 8; ++i) padding[zeros + i] = static_cast<uint8_t>(bitLength >> (56 - 8 * i));
  Update(std::span(padding.data(), zeros + 8));
  Sha256Digest digest;
  for (size_t i = 0; i < state_.size(); ++i) StoreBigEndian(state_[i], digest.data() + 4 * i);
  return digest;
}

void Sha256::Compress(const uint8_t* block) {
  std::array<uint32_t, 64> w;
  for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
    const uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = s0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

Sha256Digest Sha256Of(std::span<const uint8_t> data) {
  Sha256 hash;
  hash.Update(data);
  return hash.Final();
}

Sha256Digest Sha256Of(std::string_view text) {
  Sha256 hash;
  hash.Update(text);
  return hash.Final();
}

Sha256Digest HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> message) {
  return HmacSha256Key(key).Mac(message);
}

std::vector<uint8_t> Pbkdf2HmacSha256(std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                      uint32_t iterations, size_t length) {
  const HmacSha256Key key(password);
  std::vector<uint8_t> derived;
  derived.reserve(length);
  for (uint32_t blockIndex = 1; derived.size() < length; ++blockIndex) {
    uint8_t index[4];
    StoreBigEndian(blockIndex, index);
    Sha256Digest u = key.Mac(salt, index);
    Sha256Digest t = u;
    for (uint32_t i = 1; i < iterations; ++i) {
      u = key.Mac(u);
      for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
    }
    const size_t taken = std::min(t.size(), length - derived.size());
    derived.insert(derived.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(taken));
  }
  return derived;
}

std::string HexText(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

bool EqualInConstantTime(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return false;
  uint8_t difference = 0;
  for (size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

}  // namespace platform
