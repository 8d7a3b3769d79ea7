#include "engine/Sha256Digest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Sha256.h"
#include "tests/support/TestEnvironment.h"

namespace {

std::string DigestText(std::span<const uint8_t> data) {
  std::array<uint8_t, kSha256DigestSize> digest{};
  Sha256Digest(data, digest);
  return platform::HexText(digest);
}

// Messages of "a" around the end of the last block: the 0x80 byte and the length fit in it
// (55), the length needs one more block (56, 63), or both do (64); 65 starts a second block.
TEST(Sha256DigestTest, LengthsAroundTheFinalBlock) {
  struct Case {
    size_t length;
    const char* digest;
  };
  const Case cases[] = {
      {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> message(c.length, 'a');
    EXPECT_EQ(DigestText(message), c.digest) << c.length << " bytes";
  }
  const std::string abc = "abc";
  EXPECT_EQ(DigestText(std::span(reinterpret_cast<const uint8_t*>(abc.data()), abc.size())),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The digest of generated data of a few megabytes, and of a length that is no multiple of a
// block, equals what sha256sum computes of the same file.
TEST(Sha256DigestTest, MegabytesAgreeWithSha256sum) {
  test_support::TemporaryFolder folder;
  std::vector<uint8_t> data(3 * 1024 * 1024 + 37);
  uint32_t state = 0x12345678;
  for (uint8_t& byte : data) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  const std::string path = folder / "data.bin";
  ASSERT_TRUE(platform::WriteFileBytes(path, data));
  std::FILE* pipe = ::popen(("sha256sum '" + path + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  ASSERT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(DigestText(data), std::string(line, 64));
}

}  // namespace
