/*
 * Checks SHA-256, the HMAC and PBKDF2 built on it, and a comparison of byte strings. The one-shot
 * Sha256Of is first held to known digests; it then serves as the reference for the incremental
 * path, where Update may be called many times before one Final. Digests are compared as lower-case
 * hex text from HexText, so a failure shows both values in readable form. The tests share no state
 * and can run in any order.
 */
#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::HexText;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// FIPS 180-4 examples and the padding boundaries around 55, 56 and 64 bytes.
TEST(Sha256Test, DigestsOfTheStandardMessages) {
  struct Case {
    std::string message;
    const char* digest;
  };
  // The 56-byte message needs a second block for its padding alone: 56 bytes, one marker byte and
  // the 8-byte length make 65, one more than a block holds.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // Twenty characters are enough to tell the cases apart and keep the message of a million
    // letters out of a failure report.
    SCOPED_TRACE(c.message.substr(0, 20));
    EXPECT_EQ(HexText(platform::Sha256Of(c.message)), c.digest);
  }
}

// The digest does not depend on how the message is cut into pieces.
TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole) {
  std::string message;
  // The cast keeps the low byte, so i = 37 gives 259 and is stored as 3. As 7 is odd, the bytes
  // repeat only after 256 steps and neighbouring blocks differ.
  for (int i = 0; i < 300; ++i) message += static_cast<char>(i * 7);
  // With 9 bytes of padding, 55 and 119 fill one and two blocks exactly, while 56 and 120 spill
  // into another block.
  for (size_t length : {0u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
    const std::string whole = message.substr(0, length);
    const std::string expected = HexText(platform::Sha256Of(whole));
    for (size_t cut : {1u, 3u, 63u, 64u, 65u}) {
      platform::Sha256 hash;
      // The last substr is cut short at the end of the text: 65 bytes in pieces of 64 give 64 and
      // 1. For length 0 the loop makes no Update call, so Final has to work on a fresh object.
      for (size_t at = 0; at < whole.size(); at += cut) hash.Update(std::string_view(whole).substr(at, cut));
      EXPECT_EQ(HexText(hash.Final()), expected) << "length " << length << ", pieces of " << cut;
    }
  }
}

// RFC 4231 test cases 1, 2 and 6 (a key longer than a block is hashed first).
TEST(Sha256Test, HmacOfTheStandardCases) {
  struct Case {
    std::vector<uint8_t> key;
    std::string message;
    const char* mac;
  };
  const Case cases[] = {
      {std::vector<uint8_t>(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {Bytes("Jefe"), "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::vector<uint8_t>(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexText(platform::HmacSha256(c.key, Bytes(c.message))), c.mac) << c.message;
  }
}

// RFC 7914 section 11: two blocks of output, one and 80000 iterations.
TEST(Sha256Test, Pbkdf2OfTheStandardCases) {
  EXPECT_EQ(HexText(platform::Pbkdf2HmacSha256(Bytes("passwd"), Bytes("salt"), 1, 64)),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
  EXPECT_EQ(HexText(platform::Pbkdf2HmacSha256(Bytes("Password"), Bytes("NaCl"), 80000, 64)),
            "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
            "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
  // A length that ends inside a block takes the block's first bytes.
  EXPECT_EQ(HexText(platform::Pbkdf2HmacSha256(Bytes("passwd"), Bytes("salt"), 1, 40)),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645");
}

// Every byte counts, wherever the first or the only difference lies.
TEST(Sha256Test, ConstantTimeComparison) {
  const std::vector<uint8_t> a = Bytes("abcd");
  EXPECT_TRUE(platform::EqualInConstantTime(a, Bytes("abcd")));
  // "xxxd" agrees in the last byte only, so a comparison that kept just the latest result would
  // wrongly accept it.
  for (const char* other : {"Abcd", "xbcd", "abXd", "abce", "Xbcd", "xxxd"}) {
    EXPECT_FALSE(platform::EqualInConstantTime(a, Bytes(other))) << other;
  }
  // A shared prefix does not make strings of different length equal, whichever of the two is
  // longer.
  EXPECT_FALSE(platform::EqualInConstantTime(a, Bytes("abc")));
  EXPECT_FALSE(platform::EqualInConstantTime(a, Bytes("abcde")));
  EXPECT_TRUE(platform::EqualInConstantTime({}, {}));
}

}  // namespace
